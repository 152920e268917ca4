# Tests of the sampling maths, the watch, the text report and the table's orders.
add_executable(test_sampling test_sampling.cpp test_sampling_identity.cpp test_report.cpp
               test_ranking.cpp)
target_link_libraries(test_sampling PRIVATE stats GTest::gtest_main)
gtest_discover_tests(test_sampling DISCOVERY_TIMEOUT 30)

# The report writer on outputs that stall, fail or go away.
add_executable(test_report_writer test_report_writer.cpp)
target_link_libraries(test_report_writer PRIVATE stats test_support GTest::gtest_main)
gtest_discover_tests(test_report_writer DISCOVERY_TIMEOUT 30)
