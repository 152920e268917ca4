// The orders of the interface table: the default ranking that puts the loss of now first, and
// the order of a column whose heading was clicked.
#pragma once

#include <string>
#include <vector>

#include "stats/interface_row.h"

// The table's columns, left to right.
enum class TableColumn : int {
    Name = 0,
    TxQueueLen,
    RxDropRate,
    TxDropRate,
    RxMissedRate,
    FifoErrorRate,
    QdiscDropRate,
    QdiscBacklog,
    QdiscDrops,
    Count
};
constexpr int kTableColumns = static_cast<int>(TableColumn::Count);

// The order the table is in: the default ranking, or a column's figures, highest first.
constexpr int kDefaultOrder = -1;

// The default ranking: more drops over the samples the history holds first, then the larger
// cumulative count since boot, then the name, so that equal rows keep one order.
bool ranks_above(const InterfaceRow& a, const InterfaceRow& b);

// The order of `column` (kDefaultOrder or a TableColumn): that column's figure, highest first
// equal figures (and the name column, which has no order of its own) in the default ranking.
bool sorts_above(const InterfaceRow& a, const InterfaceRow& b, int column);

// Sorts rows into an order; any other column number gives the default ranking.
void order_rows(std::vector<InterfaceRow>& rows, int column);

// The order after a click on the heading of `column`: that column's order, or the default
// again for a second click on the same heading and for a click on the first heading.
int order_after_click(int current, int column);

// A heading as shown: the title, marked " v" while the table is in its column's order.
std::string heading_text(const char* title, int column, int current);
