# PNG writer benchmark: write_png against libpng at its fastest settings in the same run.
# libpng is a benchmark-only dependency; the program itself never links it.
find_package(PNG QUIET)
if(PNG_FOUND)
  add_executable(bench_png bench_png.cpp)
  target_link_libraries(bench_png PRIVATE common_core PNG::PNG)
else()
  message(STATUS "libpng not found: bench_png not built")
endif()
