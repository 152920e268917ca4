# CSV event log, PNG encoder and writer, the shared schedule and the stop signals.
add_executable(test_common_png test_png.cpp)
target_link_libraries(test_common_png PRIVATE common_core test_png_decode GTest::gtest_main)
gtest_discover_tests(test_common_png DISCOVERY_TIMEOUT 30)

add_executable(test_common_event_log test_event_log.cpp)
target_link_libraries(test_common_event_log PRIVATE common_core test_support GTest::gtest_main)
gtest_discover_tests(test_common_event_log DISCOVERY_TIMEOUT 30)

# The shared schedule arithmetic and the stop-signal handler.
add_executable(test_common_schedule test_schedule.cpp)
target_link_libraries(test_common_schedule PRIVATE common_core GTest::gtest_main)
gtest_discover_tests(test_common_schedule DISCOVERY_TIMEOUT 30)

