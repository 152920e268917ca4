# fuzz_options: the common option parser fed argument vectors made from arbitrary bytes.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # The parser's units are compiled into the target so that they carry coverage instrumentation.
  add_executable(fuzz_options
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_options.cpp
    ${PROJECT_SOURCE_DIR}/common/options.cpp
    ${PROJECT_SOURCE_DIR}/common/theme.cpp
    ${PROJECT_SOURCE_DIR}/common/rounded_style.cpp
    ${PROJECT_SOURCE_DIR}/common/render_mode.cpp)
  target_include_directories(fuzz_options PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(fuzz_options PRIVATE -g -fsanitize=fuzzer,address,undefined
                         -fno-sanitize-recover=all)
  target_link_options(fuzz_options PRIVATE -fsanitize=fuzzer,address,undefined)
else()
  message(WARNING "fuzz_options needs clang; not built")
endif()
