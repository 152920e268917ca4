# Common command line, theme catalogue, rounded style and render-mode setting.
add_executable(test_common_options test_options.cpp)
target_link_libraries(test_common_options PRIVATE common_core test_support GTest::gtest_main)
gtest_discover_tests(test_common_options DISCOVERY_TIMEOUT 30)

add_executable(test_common_theme test_theme.cpp)
target_link_libraries(test_common_theme PRIVATE common_core test_support GTest::gtest_main)
gtest_discover_tests(test_common_theme DISCOVERY_TIMEOUT 30)

# The scale of the screen's text and the font chosen for it.
add_executable(test_common_text_scale test_text_scale.cpp)
target_link_libraries(test_common_text_scale PRIVATE common_core GTest::gtest_main)
gtest_discover_tests(test_common_text_scale DISCOVERY_TIMEOUT 30)
