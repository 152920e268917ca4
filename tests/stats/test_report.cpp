// Tests of the text report's exact format and of the interface list's row texts.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stats/report.h"

namespace {

// Compares the plain text report and the cells of a table row with literal strings, so a changed
// width, rounding or column order shows up as a failure. row() builds the input, report() sends it
// through print_report and hands back the bytes written, and the tests put kHeader between the
// softnet line and the rows they expect. Names with control bytes go through printable_name,
// list_cells and the report, which must all show the same text.
const std::string kHeader = "INTERFACE        TXQLEN  RX-DROP/s  TX-DROP/s  RX-MISS/s FIFO-ERR/s "
                            "QDISC-BACKLOG  QDISC-DROPS QDISC-DROP/s\n";

InterfaceRow row(const std::string& name, uint64_t txqlen, double rx, double tx, double missed,
                 double fifo, uint64_t backlog, uint64_t qdisc, double qdisc_rate = 0) {
    InterfaceRow r;
    r.name = name;
    r.tx_queue_len = txqlen;
    r.rx_drop_rate = rx;
    r.tx_drop_rate = tx;
    r.rx_missed_rate = missed;
    r.fifo_error_rate = fifo;
    r.qdisc_backlog = backlog;
    r.qdisc_drops = qdisc;
    r.qdisc_drop_rate = qdisc_rate;
    // No parameter sets this total: it is 1 in every row built here, and none of the expected
    // texts shows it.
    r.drop_total = 1;
    return r;
}

// Runs print_report into a temporary file and returns what it wrote.
std::string report(uint64_t dropped, uint64_t dropped_inc, uint64_t squeezed, uint64_t squeezed_inc,
                   bool ok, const std::vector<InterfaceRow>& rows) {
    std::FILE* f = std::tmpfile();
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the next line leaves with an empty string.
    EXPECT_NE(f, nullptr);
    if (!f) return {};
    print_report(f, dropped, dropped_inc, squeezed, squeezed_inc, ok, rows);
    std::string text;
    // A stream opened for update needs a repositioning call between writing and reading; this one
    // also flushes the report and goes back to its first byte.
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

TEST(PrintReport, SoftnetLineHeaderAndRowsInTheGivenOrder) {
    const std::vector<InterfaceRow> rows = {
        row("eth0", 1000, 25.0, 2.5, 0, 0, 25000, 8, 375),
        row("wlan0", 1000, 10.0, 1.0, 0, 0, 10000, 3),
    };
    // The qdisc rate is the last column: the columns before it stay where they were.
    EXPECT_EQ(report(5012, 8, 123, 2, true, rows),
              "softnet backlog: dropped=5012 (+8/s) time_squeezed=123 (+2/s)\n" + kHeader +
                  "eth0               1000       25.0        2.5        0.0        0.0        "
                  "25000            8        375.0\n"
                  "wlan0              1000       10.0        1.0        0.0        0.0        "
                  "10000            3          0.0\n");
}

// An empty list keeps the header and puts one line in place of the rows. With ok false the figures
// 7, 3, 1 and 2 appear nowhere, yet the interface rows are still printed.
TEST(PrintReport, EmptyListAndMissingSoftnet) {
    EXPECT_EQ(report(7, 0, 1, 0, true, {}),
              "softnet backlog: dropped=7 (+0/s) time_squeezed=1 (+0/s)\n" + kHeader +
                  "(no interface has recorded any drops)\n");
    EXPECT_EQ(report(7, 3, 1, 2, false, {row("eth0", 0, 1, 0, 0, 0, 0, 0)}),
              "softnet backlog: /proc/net/softnet_stat not available\n" + kHeader +
                  "eth0                  0        1.0        0.0        0.0        0.0            "
                  "0            0          0.0\n");
}

// Column widths are minimums, so nothing is cut. One decimal is kept: 123456789012.25 lies exactly
// halfway and goes to the even digit, .2, while the double nearest to 0.05 is slightly larger than
// 0.05 and gives 0.1.
TEST(PrintReport, LongNamesAndWideNumbersWidenTheirLine) {
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    const std::string name(63, 'n');
    const std::string text =
        report(max, max, max, max, true,
               {row(name, max, 123456789012.25, 0.05, 0.04, 1e3, max, max, 1e13)});
    EXPECT_EQ(text, "softnet backlog: dropped=18446744073709551615 (+18446744073709551615/s) "
                    "time_squeezed=18446744073709551615 (+18446744073709551615/s)\n" +
                        kHeader + name +
                        " 18446744073709551615 123456789012.2        0.1        0.0     1000.0 "
                        "18446744073709551615 18446744073709551615 10000000000000.0\n");
    // One character more than the 16 of the name column: the rest of the line moves right by one
    // place, with the later widths unchanged.
    const std::string short_one =
        report(0, 0, 0, 0, true, {row("seventeen-chars-x", 5, 0, 0, 0, 0, 0, 0)});
    EXPECT_EQ(short_one.substr(short_one.find(kHeader) + kHeader.size()),
              "seventeen-chars-x      5        0.0        0.0        0.0        0.0            0 "
              "           0          0.0\n");
}

TEST(PrintableName, ControlsAndDirectionMarksShowAsQuestionMarks) {
    struct Case {
        std::string name, shown;
    } const cases[] = {
        {"eth0", "eth0"},
        {"\x1b[31mred", "?[31mred"},
        {std::string("a\0b", 3), "a?b"},
        {"\t\n\r\x1f", "????"},
        {"del\x7f", "del?"},
        {" ~\xa0\xff", " ~\xa0\xff"},         // blanks, tildes and Latin-1 letters stay as they are
        {"a\x80\x9b[2Jb", "a??[2Jb"},         // C1 bytes outside UTF-8: CSI to an 8-bit terminal
        {"a\xc2\x9b[2Jb", "a?[2Jb"},          // U+009B as UTF-8, one character, one "?"
        {"x\xe2\x80\xaeyz", "x?yz"},          // right-to-left override
        {"\xe2\x81\xa6i\xe2\x81\xa9", "?i?"}, // a left-to-right isolate and its end
        {"\xe2\x80\x8f\xd8\x9c", "??"},       // right-to-left and Arabic letter marks
        {"caf\xc3\xa9\xe2\x82\xac", "caf\xc3\xa9\xe2\x82\xac"}, // other UTF-8 is kept
        {"\xc2", "\xc2"}, // a cut-off sequence: its lead byte as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(printable_name(c.name), c.shown);
        const InterfaceRow r = row(c.name, 1, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(list_cells(r)[0], c.shown);
        const std::string text = report(0, 0, 0, 0, true, {r});
        // The row starts right behind the header with its name, so only that many bytes are
        // compared and the padding is left out.
        EXPECT_EQ(text.substr(text.find(kHeader) + kHeader.size(), c.shown.size()), c.shown);
    }
}

// The order differs from the text report: the qdisc rate is cell 6, before backlog and drops,
// where the report prints it last.
TEST(ListCells, NineTextsInTheTablesColumnOrder) {
    // The table shows the qdisc rate beside the other rates.
    EXPECT_EQ(list_cells(row("eth0", 1000, 25.0, 2.5, 0.05, 7, 25000, 8, 375)),
              (std::vector<std::string>{"eth0", "1000", "25.0", "2.5", "0.1", "7.0", "375.0",
                                        "25000", "8"}));
    EXPECT_EQ(std::size(kTableTitles), list_cells(row("x", 0, 0, 0, 0, 0, 0, 0)).size());
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    // The rate given here is the double 2^64, one more than the largest uint64_t, so cell 2 comes
    // out right only if the rate is formatted as a floating-point number.
    const std::vector<std::string> wide =
        list_cells(row("x", max, 1.8446744073709552e19, 0, 0, 0, max, max));
    EXPECT_EQ(wide[1], "18446744073709551615");
    EXPECT_EQ(wide[2], "18446744073709551616.0");
    EXPECT_EQ(wide[8], "18446744073709551615");
}

} // namespace
