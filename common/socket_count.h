// Counts of the host's TCP and UDP sockets, read from the kernel's socket tables.
#pragma once

#include <string>
#include <vector>

// {tcp, udp} as decimal strings: the lines after the header line of proc/net/tcp and tcp6,
// and of proc/net/udp and udp6, under `root`. A table that cannot be read counts as empty.
std::vector<std::string> count_sockets(const std::string& root = "/");
