// The orders of the interface table.
#include "stats/ranking.h"

#include <algorithm>

namespace {

// A column's figure as a number; the name column has none (it compares by name).
double figure(const InterfaceRow& r, TableColumn column) {
    switch (column) {
    case TableColumn::TxQueueLen:
        return static_cast<double>(r.tx_queue_len);
    case TableColumn::RxDropRate:
        return r.rx_drop_rate;
    case TableColumn::TxDropRate:
        return r.tx_drop_rate;
    case TableColumn::RxMissedRate:
        return r.rx_missed_rate;
    case TableColumn::FifoErrorRate:
        return r.fifo_error_rate;
    case TableColumn::QdiscDropRate:
        return r.qdisc_drop_rate;
    case TableColumn::QdiscBacklog:
        return static_cast<double>(r.qdisc_backlog);
    case TableColumn::QdiscDrops:
        return static_cast<double>(r.qdisc_drops);
    default:
        return 0.0;
    }
}

// Accepts 1 to kTableColumns - 1, which turns away kDefaultOrder (-1), the name column (0) and
// numbers past the table. sorts_above relies on this before it casts the number to a TableColumn.
bool sortable(int column) {
    return column > static_cast<int>(TableColumn::Name) && column < kTableColumns;
}

} // namespace

bool ranks_above(const InterfaceRow& a, const InterfaceRow& b) {
    // A row with 3 recent drops and 10 in total goes above one with none recent and 5000 in total.
    if (a.recent_drops != b.recent_drops) return a.recent_drops > b.recent_drops;
    if (a.drop_total != b.drop_total) return a.drop_total > b.drop_total;
    // Names ascend while the counts descend. Equal rows give false both ways, as a sort's
    // comparison must.
    return a.name < b.name;
}

bool sorts_above(const InterfaceRow& a, const InterfaceRow& b, int column) {
    if (sortable(column)) {
        const auto c = static_cast<TableColumn>(column);
        // Counters compare as integers: doubles would merge neighbours beyond 2^53.
        if (c == TableColumn::QdiscBacklog && a.qdisc_backlog != b.qdisc_backlog)
            return a.qdisc_backlog > b.qdisc_backlog;
        if (c == TableColumn::QdiscDrops && a.qdisc_drops != b.qdisc_drops)
            return a.qdisc_drops > b.qdisc_drops;
        if (c == TableColumn::TxQueueLen && a.tx_queue_len != b.tx_queue_len)
            return a.tx_queue_len > b.tx_queue_len;
        // Reached by the rate columns, and by a counter column only when its two integers are
        // equal; their doubles are then equal too, and the default ranking decides.
        const double fa = figure(a, c), fb = figure(b, c);
        if (fa != fb) return fa > fb;
    }
    return ranks_above(a, b);
}

void order_rows(std::vector<InterfaceRow>& rows, int column) {
    // Stable, so that rows equal in every key (the same name twice) keep the reader's order.
    std::stable_sort(rows.begin(), rows.end(),
                     [column](const InterfaceRow& a, const InterfaceRow& b) {
                         return sorts_above(a, b, column);
                     });
}

int order_after_click(int current, int column) {
    // With column 3 current, a click on 3 gives -1, a click on 5 gives 5 and a click on 0 gives
    // -1.
    if (!sortable(column) || column == current) return kDefaultOrder;
    return column;
}

std::string heading_text(const char* title, int column, int current) {
    // A std::string must not be built from a null pointer, so a null title reads as empty text.
    std::string text = title ? title : "";
    // The sortable test keeps the name heading unmarked even when `current` is 0, because the rows
    // are then in the default ranking.
    if (sortable(column) && column == current) text += " v";
    return text;
}
