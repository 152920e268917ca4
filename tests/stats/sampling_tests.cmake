# Tests of the sampling maths, the watch and the text report.
add_executable(test_sampling test_sampling.cpp test_sampling_identity.cpp test_report.cpp)
target_link_libraries(test_sampling PRIVATE stats GTest::gtest_main)
gtest_discover_tests(test_sampling DISCOVERY_TIMEOUT 30)

