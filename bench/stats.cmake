# Benchmark of one sample's counter reading against the bare openat/read floor of the same files.
add_executable(bench_read bench_read.cpp)
target_link_libraries(bench_read PRIVATE stats)
