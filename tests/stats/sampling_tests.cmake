# Tests of the sampling maths, the watch, the text report and the table's orders.
add_executable(test_sampling test_sampling.cpp test_sampling_identity.cpp test_report.cpp
               test_ranking.cpp)
target_link_libraries(test_sampling PRIVATE stats GTest::gtest_main)
gtest_discover_tests(test_sampling DISCOVERY_TIMEOUT 30)

