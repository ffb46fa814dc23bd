# orlix_embed(<target> <name> <base-dir> <file>...)
# Builds the files (paths relative to <base-dir>) into a static library with an
# assembler .incbin each, which costs a fraction of a second where generated
# byte arrays cost tens of seconds. The library exposes
#   const orlix::EmbeddedDir& orlix::embedded::<name>();
# declared in the generated header "embedded/<name>.h".
function(orlix_embed target name base)
  set(files ${ARGN})
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/embed_${name})
  set(asm "")
  set(decls "")
  set(entries "")
  set(deps "")
  set(i 0)
  foreach(rel IN LISTS files)
    set(abs ${base}/${rel})
    set(sym orlix_embed_${name}_${i})
    string(APPEND asm "    .section .rodata.${sym},\"a\"\n    .global ${sym}_start\n    .global ${sym}_end\n    .balign 16\n${sym}_start:\n    .incbin \"${abs}\"\n${sym}_end:\n    .byte 0\n")
    string(APPEND decls "extern \"C\" const char ${sym}_start[];\nextern \"C\" const char ${sym}_end[];\n")
    string(APPEND entries "    {\"${rel}\", std::string_view(${sym}_start, static_cast<size_t>(${sym}_end - ${sym}_start))},\n")
    list(APPEND deps ${abs})
    math(EXPR i "${i} + 1")
  endforeach()
  string(APPEND asm "    .section .note.GNU-stack,\"\",@progbits\n")
  file(CONFIGURE OUTPUT ${gen}/${name}.S CONTENT "${asm}")
  file(CONFIGURE OUTPUT ${gen}/embedded/${name}.h CONTENT
"#pragma once\n#include \"internal/core/embed.h\"\nnamespace orlix::embedded {\nconst EmbeddedDir& ${name}();\n}\n")
  if(i EQUAL 0)
    set(table "static const EmbeddedFile* const files = nullptr;\n")
    set(dir "static const EmbeddedDir dir{std::span<const EmbeddedFile>()};")
  else()
    set(table "static const EmbeddedFile files[] = {\n${entries}};\n")
    set(dir "static const EmbeddedDir dir{std::span<const EmbeddedFile>(files)};")
  endif()
  file(CONFIGURE OUTPUT ${gen}/${name}.cpp CONTENT
"#include \"embedded/${name}.h\"\n${decls}namespace orlix::embedded {\nconst EmbeddedDir& ${name}() {\n    ${table}    ${dir}\n    return dir;\n}\n}\n")
  set_source_files_properties(${gen}/${name}.S PROPERTIES OBJECT_DEPENDS "${deps}")
  add_library(${target} STATIC ${gen}/${name}.S ${gen}/${name}.cpp)
  target_include_directories(${target} PUBLIC ${gen})
  target_link_libraries(${target} PUBLIC orlix_core)
endfunction()

# orlix_embed_glob(<target> <name> <base-dir> <glob>...): the same over the files
# matching the globs (relative to <base-dir>); adding a file re-runs CMake.
function(orlix_embed_glob target name base)
  set(all "")
  foreach(pattern IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${base} ${base}/${pattern})
    list(APPEND all ${found})
  endforeach()
  list(REMOVE_DUPLICATES all)
  list(SORT all)
  orlix_embed(${target} ${name} ${base} ${all})
endfunction()
