# Counter readers: pure parsers, fixture trees, and real kernel counters in network namespaces.
add_executable(test_counters test_counters_parse.cpp test_counters_fixture.cpp test_stages.cpp
               test_command_output.cpp)
target_link_libraries(test_counters PRIVATE stats test_support GTest::gtest_main)
gtest_discover_tests(test_counters DISCOVERY_TIMEOUT 30)

# Run by the netns tests through `ip netns exec`: a UDP burst sender and a reader.
add_executable(netns_tool netns_tool.cpp)
target_link_libraries(netns_tool PRIVATE stats)

add_executable(test_counters_netns test_counters_netns.cpp netns_pair.cpp)
target_link_libraries(test_counters_netns PRIVATE test_support GTest::gtest_main)
target_compile_definitions(test_counters_netns PRIVATE NETNS_TOOL="$<TARGET_FILE:netns_tool>")
add_dependencies(test_counters_netns netns_tool)
gtest_discover_tests(test_counters_netns PROPERTIES LABELS netns DISCOVERY_TIMEOUT 30)

# The rtnetlink parsers on messages made by hand, the per-qdisc rules, finding an interface.
add_executable(test_netlink test_netlink_parse.cpp test_qdisc_figures.cpp
               test_interface_index.cpp)
target_link_libraries(test_netlink PRIVATE stats PkgConfig::LIBMNL GTest::gtest_main)
gtest_discover_tests(test_netlink DISCOVERY_TIMEOUT 30)
