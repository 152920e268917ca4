# libFuzzer target on the graph's numeric rules; its unit is compiled in for coverage.
add_executable(fuzz_graph ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_graph.cpp
  ${PROJECT_SOURCE_DIR}/widgets/graph_model.cpp)
target_include_directories(fuzz_graph PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(fuzz_graph PRIVATE -g -fsanitize=fuzzer,address,undefined
                       -fno-sanitize-recover=all)
target_link_options(fuzz_graph PRIVATE -fsanitize=fuzzer,address,undefined)
