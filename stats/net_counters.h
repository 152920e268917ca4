// The stack's counter tables: /proc/net/snmp, /proc/net/netstat and /proc/net/snmp6, found by
// the names the kernel prints, never by position (kernels add columns between releases).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Counters by the names `nstat` gives them: the table's prefix and the column name joined
// ("UdpRcvbufErrors", "TcpExtListenOverflows"), or the name as snmp6 prints it
// ("Udp6RcvbufErrors").
struct NetCounters {
    std::vector<std::pair<std::string, uint64_t>> values; // in file order

    // The first counter of that name; false, `value` untouched, when there is none.
    bool find(std::string_view name, uint64_t& value) const;
    // The counter, 0 when there is none.
    uint64_t get(std::string_view name) const;
};

// snmp and netstat: pairs of lines, "Prefix: Name Name ..." then "Prefix: value value ...".
// A value line whose prefix differs from its header's, or a value that is not an unsigned
// decimal number (Tcp's MaxConn is -1), adds nothing for that column; a value line with fewer
// values than names adds what it has.
void parse_table_pairs(std::string_view text, NetCounters& out);

// snmp6: one "Name value" per line.
void parse_name_values(std::string_view text, NetCounters& out);

// Which of the three files could be read.
struct NetCounterFiles {
    bool snmp = false;
    bool netstat = false;
    bool snmp6 = false;
};

// Reads the three files under ROOT into one table (IPv6 off: no snmp6, which is not an error).
NetCounterFiles read_net_counters(NetCounters& out, const std::string& root = "/");
