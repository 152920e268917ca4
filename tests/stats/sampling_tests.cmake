# Tests of the sampling maths, the text report, the control actions and the end-to-end runs of
# the binary on real counters in network namespaces.
add_executable(test_sampling test_sampling.cpp test_report.cpp)
target_link_libraries(test_sampling PRIVATE stats GTest::gtest_main)
gtest_discover_tests(test_sampling DISCOVERY_TIMEOUT 30)

add_executable(test_actions test_actions.cpp)
target_link_libraries(test_actions PRIVATE app_actions test_support GTest::gtest_main)
gtest_discover_tests(test_actions DISCOVERY_TIMEOUT 30)
