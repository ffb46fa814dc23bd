# orlix_library(NAME <target> SRCS <files...> DEPS <targets...> [PRIVATE_DEPS <targets...>])
#
# One call per module library, with its sources and dependencies written out,
# so a reader sees in the module's CMakeLists.txt exactly what it is made of and
# what it may use. Every module includes from the repository root
# ("internal/db/statement.h"). A call without sources makes a header-only
# (interface) library.
function(orlix_library)
  cmake_parse_arguments(LIB "" "NAME" "SRCS;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT LIB_NAME)
    message(FATAL_ERROR "orlix_library: NAME is required")
  endif()
  if(LIB_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orlix_library(${LIB_NAME}): unknown arguments ${LIB_UNPARSED_ARGUMENTS}")
  endif()
  if(LIB_SRCS)
    add_library(${LIB_NAME} ${LIB_SRCS})
    target_include_directories(${LIB_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${LIB_NAME} PUBLIC ${LIB_DEPS} PRIVATE ${LIB_PRIVATE_DEPS})
  else()
    if(LIB_PRIVATE_DEPS)
      message(FATAL_ERROR "orlix_library(${LIB_NAME}): a header-only library has no private dependencies")
    endif()
    add_library(${LIB_NAME} INTERFACE)
    target_include_directories(${LIB_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${LIB_NAME} INTERFACE ${LIB_DEPS})
  endif()
endfunction()
