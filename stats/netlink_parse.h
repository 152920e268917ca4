// Parsers of the rtnetlink messages a link dump and a qdisc dump answer with. Pure: they take
// a message as bytes and fill a record, so tests feed them messages made by hand.
#pragma once

#include <linux/netlink.h>

#include "stats/counters.h"
#include "stats/qdisc_figures.h"

// An RTM_NEWLINK message: the name, index, transmit queue length and the device counters from
// the 64-bit link statistics (the 32-bit ones when a kernel gives no others). Qdisc fields 0.
// False for another message type, a message too short for its header, or one without a name.
bool parse_link_message(const nlmsghdr* message, InterfaceStats& out);

// An RTM_NEWQDISC message: where the qdisc hangs, its kind, and backlog and drops from its
// queue statistics (the older combined statistics when there are no others). False for another
// message type, a message too short for its header, or one without a kind.
bool parse_qdisc_message(const nlmsghdr* message, QdiscRecord& out);
