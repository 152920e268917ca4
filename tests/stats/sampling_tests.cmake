# Tests of the sampling maths, the watch, the text report and the end-to-end runs of the binary
# on real counters in network namespaces.
add_executable(test_sampling test_sampling.cpp test_report.cpp)
target_link_libraries(test_sampling PRIVATE stats GTest::gtest_main)
gtest_discover_tests(test_sampling DISCOVERY_TIMEOUT 30)

# The report writer on outputs that stall, fail or go away.
add_executable(test_report_writer test_report_writer.cpp)
target_link_libraries(test_report_writer PRIVATE stats test_support GTest::gtest_main)
gtest_discover_tests(test_report_writer DISCOVERY_TIMEOUT 30)

# The real binary inside network namespaces (root, real tc and kernel counters, private Xvfb).
add_executable(e2e_udp_burst e2e_udp_burst.cpp)
add_executable(test_e2e_netns e2e_netns.cpp)
target_link_libraries(test_e2e_netns PRIVATE test_support GTest::gtest_main)
target_compile_definitions(test_e2e_netns PRIVATE E2E_UDP_BURST="$<TARGET_FILE:e2e_udp_burst>")
add_dependencies(test_e2e_netns e2e_udp_burst)
gtest_discover_tests(test_e2e_netns PROPERTIES LABELS netns DISCOVERY_TIMEOUT 30)
