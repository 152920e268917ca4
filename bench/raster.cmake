# Rasteriser benchmarks: a cached box against a bare read-back and put, and building a box
# image against filling one. Starts its own Xvfb.
if(benchmark_FOUND)
  add_executable(bench_raster bench_raster.cpp)
  target_link_libraries(bench_raster PRIVATE draw xvfb_server benchmark::benchmark X11::X11)
endif()
