# Drawing-core benchmarks: cached colours and text widths against the bare Xlib calls they
# stand in for; starts its own Xvfb.
if(benchmark_FOUND)
  add_executable(bench_draw_text bench_draw_text.cpp)
  target_link_libraries(bench_draw_text PRIVATE draw xvfb_server benchmark::benchmark X11::X11)
endif()
