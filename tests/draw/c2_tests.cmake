# Shape rasteriser: image maths without a display, and drawing on private Xvfb servers.
add_executable(test_box_image test_box_image.cpp)
target_link_libraries(test_box_image PRIVATE draw GTest::gtest_main)
gtest_discover_tests(test_box_image DISCOVERY_TIMEOUT 30)

add_executable(test_rasterizer test_rasterizer.cpp)
target_link_libraries(test_rasterizer PRIVATE draw test_support GTest::gtest_main X11::X11)
gtest_discover_tests(test_rasterizer PROPERTIES LABELS gui DISCOVERY_TIMEOUT 30)

add_executable(test_raster_enabled test_raster_enabled.cpp)
target_link_libraries(test_raster_enabled PRIVATE draw GTest::gtest_main)
gtest_discover_tests(test_raster_enabled DISCOVERY_TIMEOUT 30)

add_executable(test_repaint test_repaint.cpp)
target_link_libraries(test_repaint PRIVATE draw x_canvas GTest::gtest_main X11::X11)
gtest_discover_tests(test_repaint PROPERTIES LABELS gui DISCOVERY_TIMEOUT 30)
