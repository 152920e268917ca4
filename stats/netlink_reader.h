// The kernel's link and qdisc tables over rtnetlink, one dump each: what `ip -s link` and
// `tc -s qdisc show` read, without a child process and without privileges.
#pragma once

#include <vector>

#include "stats/counters.h"
#include "stats/qdisc_figures.h"

// Dumps every interface of the current network namespace (RTM_GETLINK) into `out`, in the
// kernel's order, qdisc fields 0. Returns 0, or -1 with errno set when the socket cannot be
// had or the kernel refuses or breaks off the dump (`out` is then empty). One socket is opened on
// first use and kept; after a failure the next call opens a new one. Main thread only.
int dump_links(std::vector<InterfaceStats>& out);

// Dumps every qdisc (RTM_GETQDISC) into `out` the same way.
int dump_qdiscs(std::vector<QdiscRecord>& out);

// Closes the kept socket (tests that change namespace or what the process may open).
void close_netlink();

// The function that opens the socket, for tests that have the kernel refuse it in this process
// alone (a child such as tc keeps its own); nullptr restores libmnl's. It returns nullptr with
// errno set for a socket refused.
struct mnl_socket;
void set_netlink_opener(mnl_socket* (*opener)());
