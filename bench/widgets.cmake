# Widget benchmarks: each widget class drawn once, flat and styled, beside a floor of bare
# Xlib requests or of the bare image read-back and put of its boxes. Starts its own Xvfb.
if(benchmark_FOUND)
  add_executable(bench_widgets bench_widgets.cpp)
  target_link_libraries(bench_widgets PRIVATE widgets xvfb_server benchmark::benchmark X11::X11)
endif()
