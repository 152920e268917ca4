# CSV event log, PNG encoder and writer, window capture, sampler thread and the binary's
# --logging and --screenshot runs.
add_library(test_png_decode STATIC test_png_decode.cpp)
target_link_libraries(test_png_decode PUBLIC test_support)

add_executable(test_common_png test_png.cpp)
target_link_libraries(test_common_png PRIVATE common_core test_png_decode GTest::gtest_main)
gtest_discover_tests(test_common_png DISCOVERY_TIMEOUT 30)

add_executable(test_common_event_log test_event_log.cpp)
target_link_libraries(test_common_event_log PRIVATE common_core test_support GTest::gtest_main)
gtest_discover_tests(test_common_event_log DISCOVERY_TIMEOUT 30)

# Window capture on private Xvfb servers.
add_executable(test_common_capture test_capture.cpp)
target_link_libraries(test_common_capture PRIVATE common_x test_png_decode GTest::gtest_main)
gtest_discover_tests(test_common_capture PROPERTIES LABELS gui DISCOVERY_TIMEOUT 30)

add_executable(test_common_sampler_schedule test_sampler_schedule.cpp)
target_link_libraries(test_common_sampler_schedule PRIVATE common_core GTest::gtest_main)
gtest_discover_tests(test_common_sampler_schedule DISCOVERY_TIMEOUT 30)

# The binary's --logging and --screenshot runs; the test's own X client comes from the
# window tests.
add_executable(test_common_sampler test_sampler.cpp ${PROJECT_SOURCE_DIR}/tests/app/x_client.cpp)
target_link_libraries(test_common_sampler PRIVATE test_png_decode X11::X11 GTest::gtest_main)
gtest_discover_tests(test_common_sampler PROPERTIES LABELS gui DISCOVERY_TIMEOUT 30)
