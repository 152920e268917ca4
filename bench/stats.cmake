# Benchmark of one sample's reading at 5, 65 and 128 interfaces: sysfs counters beside a netlink
# dump, tc beside tc run directly, the parse beside one pass over the bytes.
add_executable(bench_read bench_read.cpp)
target_link_libraries(bench_read PRIVATE stats)
