# Benchmarks of the sampling maths: time per sample on 128 interfaces, and flat memory over
# 100,000 samples.
if(benchmark_FOUND)
  add_executable(bench_sampling_maths ${CMAKE_CURRENT_SOURCE_DIR}/sampling_maths.cpp)
  target_link_libraries(bench_sampling_maths PRIVATE stats benchmark::benchmark)
endif()
add_executable(bench_sampling_memory ${CMAKE_CURRENT_SOURCE_DIR}/sampling_memory.cpp)
target_link_libraries(bench_sampling_memory PRIVATE app_actions)
