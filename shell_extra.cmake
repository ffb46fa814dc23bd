# The process starter is a library of its own so that other modules (the
# opening of produced workbooks) can start desktop programs the same way
# without depending on the whole start-up.
add_library(orlix_process_starter process_starter.cpp)
target_include_directories(orlix_process_starter PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_sources(orlix_shell PRIVATE window_launcher.cpp)
target_link_libraries(orlix_shell PUBLIC orlix_process_starter)
target_link_libraries(orlix_shell PUBLIC orlix_assets)
