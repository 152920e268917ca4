# Colour cache, fonts and text, drawing primitives: pure maths without a display, drawing and
# caches on private Xvfb servers (label gui); and the gallery program for looking at them.
add_executable(test_draw_maths test_draw_maths.cpp)
target_link_libraries(test_draw_maths PRIVATE draw GTest::gtest_main)
gtest_discover_tests(test_draw_maths DISCOVERY_TIMEOUT 30
  PROPERTIES ENVIRONMENT "FENNEL_NO_CACHE=;FENNEL_ROUNDED=")

add_executable(test_draw_x
  test_color_cache.cpp
  test_fonts.cpp
  test_primitives.cpp
  text_width_counter.cpp)
target_link_libraries(test_draw_x PRIVATE draw x_canvas GTest::gtest_main ${CMAKE_DL_LIBS})
gtest_discover_tests(test_draw_x DISCOVERY_TIMEOUT 30
  PROPERTIES LABELS gui ENVIRONMENT "FENNEL_NO_CACHE=;FENNEL_ROUNDED=")

add_executable(panelkit_gallery gallery.cpp)
target_link_libraries(panelkit_gallery PRIVATE draw X11::X11)
