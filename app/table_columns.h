// The interface table's columns: their titles and the characters their usual figures take,
// which is what the layout gives each column at least.
#pragma once

struct TableColumn {
    const char* title;
    int figure_chars;
};

// Interface names take up to 15 characters; the layout gives the first column 10 at least and
// the list shortens longer names with two dots. Rates show as "123456.7", counts up to eight
// digits before they are shortened.
inline constexpr TableColumn kTableColumns[] = {
    {"INTERFACE", 10}, {"TXQLEN", 5},     {"RX-DROP/s", 8},     {"TX-DROP/s", 8},
    {"RX-MISS/s", 8},  {"FIFO-ERR/s", 8}, {"QDISC-BACKLOG", 8}, {"QDISC-DROPS", 8},
};
