# libFuzzer targets on the counter parsers: tc output, softnet_stat text, the stage tables,
# rtnetlink answers.
set(SLUICEMON_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)

add_executable(fuzz_tc fuzz_tc.cpp
  ${PROJECT_SOURCE_DIR}/stats/tc_parse.cpp
  ${PROJECT_SOURCE_DIR}/stats/number_parse.cpp)
add_executable(fuzz_softnet fuzz_softnet.cpp
  ${PROJECT_SOURCE_DIR}/stats/softnet_parse.cpp
  ${PROJECT_SOURCE_DIR}/stats/number_parse.cpp)
add_executable(fuzz_stages fuzz_stages.cpp
  ${PROJECT_SOURCE_DIR}/stats/softnet_cpus.cpp
  ${PROJECT_SOURCE_DIR}/stats/net_counters.cpp
  ${PROJECT_SOURCE_DIR}/stats/conntrack_stat.cpp
  ${PROJECT_SOURCE_DIR}/stats/proc_text.cpp
  ${PROJECT_SOURCE_DIR}/stats/number_parse.cpp)
add_executable(fuzz_netlink fuzz_netlink.cpp
  ${PROJECT_SOURCE_DIR}/stats/netlink_parse.cpp
  ${PROJECT_SOURCE_DIR}/stats/qdisc_figures.cpp)
target_link_libraries(fuzz_netlink PRIVATE PkgConfig::LIBMNL) # found by stats/
foreach(target fuzz_tc fuzz_softnet fuzz_stages fuzz_netlink)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${SLUICEMON_FUZZ_FLAGS})
  target_link_options(${target} PRIVATE ${SLUICEMON_FUZZ_FLAGS})
endforeach()
