# Benchmarks of the whole window: full repaints against the bare image round trips of their
# boxes, Expose from the backing pixmap, a motion storm and the idle CPU of the real program.
add_executable(bench_window bench_window.cpp)
target_link_libraries(bench_window PRIVATE app_local_window app_layout xvfb_server X11::X11)
add_dependencies(bench_window sluicemon)
