// The interface table's columns: the characters their usual figures take, which with the
// heading and its sort mark is what the layout gives each column at least.
#pragma once

#include <vector>

#include "app/layout.h"
#include "stats/ranking.h"
#include "stats/report.h"

// In the order of the headings (kTableTitles). Interface names take up to 15 characters; the
// layout gives the first column 10 at least and the list shortens longer names with two dots.
// Rates show as "123456.7", counts up to eight digits before they are shortened.
inline constexpr int kColumnFigureChars[kTableColumns] = {10, 5, 8, 8, 8, 8, 8, 8, 8};
static_assert(std::size(kTableTitles) == kTableColumns);

// What each column must show whole: its heading and its usual figures. The sort mark is not
// counted, so that the nine columns still fit the least window the manual gives (640 wide at
// 96 dpi); any column wider than its least has room for the mark.
inline std::vector<ColumnNeed> table_column_needs() {
    std::vector<ColumnNeed> out;
    for (int c = 0; c < kTableColumns; ++c)
        out.push_back(column_need(kTableTitles[c], kColumnFigureChars[c]));
    return out;
}
