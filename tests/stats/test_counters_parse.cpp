// Tests of the pure parsers behind the counter readers: counter files, tc output, softnet lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stats/number_parse.h"
#include "stats/softnet_parse.h"
#include "stats/tc_parse.h"

namespace {

// Feeds literal text to the parsers of counter files, tc output and softnet lines and compares
// what comes back with worked-out figures. Most tests are tables of cases: a loop parses each text
// and names the failing case in the message. The number and size parsers report success and write
// through a reference, so their loops check both. The tc cases run through parse, which builds
// records with make_table, hands the whole text to parse_tc_text and returns backlog and drops per
// record. One test instead drives tc_parse_piece line by line, to watch the state it keeps between
// calls.
struct CounterCase {
    const char* text;
    bool ok;
    uint64_t value;
};

// Leading blanks and a plus sign are accepted, and text after the digits is ignored. A minus sign
// is refused even before 0, and a number past 2^64-1 is refused rather than wrapped or clamped.
TEST(CounterText, ReadsOneUnsignedNumberOrNothing) {
    const CounterCase cases[] = {
        {"123\n", true, 123},
        {"0\n", true, 0},
        {"  42\n", true, 42},
        {"+7\n", true, 7},
        {"12abc\n", true, 12}, // stops at the first non-digit, as %llu does
        {"0x10\n", true, 0},
        {"18446744073709551615\n", true, UINT64_MAX},
        {"", false, 0},
        {"\n", false, 0},
        {"abc\n", false, 0},
        {"-5\n", false, 0}, // %llu would wrap this to 2^64-5
        {"-0\n", false, 0},
        {"18446744073709551616\n", false, 0}, // 2^64: not representable
        {"99999999999999999999999999\n", false, 0},
    };
    for (const auto& c : cases) {
        // No case expects 777, so after a refused text it proves that the parser left the output
        // variable alone.
        uint64_t v = 777;
        EXPECT_EQ(parse_counter_text(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.ok ? c.value : 777u) << '"' << c.text << '"';
    }
}

// The parser advances the caller's pointer: here it skips the blank, takes 1514 and stops on the
// b, so a caller can go on reading from there.
TEST(NumberParse, MovesPastTheDigitsOnly) {
    const char* text = " 1514b 5p";
    const char* p = text;
    uint64_t v = 0;
    ASSERT_TRUE(parse_decimal_u64(p, v));
    EXPECT_EQ(v, 1514u);
    EXPECT_STREQ(p, "b 5p");

    // The 0x prefix is optional in the hexadecimal parser; 1a is 1*16 + 10 = 26, and Z ends the
    // number.
    const char* h = "0x1aZ";
    ASSERT_TRUE(parse_hex_u64(h, v));
    EXPECT_EQ(v, 26u);
    EXPECT_STREQ(h, "Z");

    // A refused number must leave the pointer at its start, sign included, so that the caller can
    // still see the text that failed.
    const char* bad = "-1a";
    EXPECT_FALSE(parse_hex_u64(bad, v));
    EXPECT_STREQ(bad, "-1a");
    // Seventeen hexadecimal digits give 16^16 = 2^64, one more than a uint64_t holds; the sixteen
    // f digits below are the largest value that fits.
    const char* big = "10000000000000000"; // 2^64 in hexadecimal
    EXPECT_FALSE(parse_hex_u64(big, v));
    const char* max = "ffffffffffffffff";
    ASSERT_TRUE(parse_hex_u64(max, v));
    EXPECT_EQ(v, UINT64_MAX);
}

struct SizeCase {
    const char* text;
    bool ok;
    uint64_t bytes;
};

TEST(TcSize, ReadsUnitPrefixesToTheNearestByte) {
    const SizeCase cases[] = {
        {"1514b 1p", true, 1514},
        {"0b 0p", true, 0},
        {"39Kb 39p", true, 39936},
        {"2Mb 2048p", true, 2097152},
        {"1.5Mb", true, 1572864},
        {"1.5Kb", true, 1536},
        {"0.3Kb", true, 307},     // 307.2
        {"0.9995Kb", true, 1023}, // 1023.488
        {"1.0005Kb", true, 1025}, // 1024.512
        {"3Gb", true, 3221225472ULL},
        {"1.25Gb", true, 1342177280ULL},
        {"39K", true, 39}, // no unit letter b: a plain number, read as before
        {"39kb", true, 39},
        {"18446744073709551615b", true, UINT64_MAX},
        {"17179869183Gb", true, UINT64_MAX - (1ULL << 30) + 1},
        {"17179869184Gb", false, 0}, // 2^64
        {"18446744073709551616b", false, 0},
        {"", false, 0},
        {"b", false, 0},
        {"-5b", false, 0},
        {".5Kb", false, 0},
    };
    for (const auto& c : cases) {
        uint64_t v = 777;
        EXPECT_EQ(parse_tc_size(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.ok ? c.bytes : 777u) << '"' << c.text << '"';
    }
}

// Backlog comes first, so {5210, 193} in a case means 5210 bytes queued and 193 drops.
struct Figures {
    uint64_t backlog;
    uint64_t drops;
};

// The parser adds to the figures already in a record, so each record must start at zero. Using
// memset for this requires InterfaceStats to stay trivially copyable; a std::string member would
// break it.
std::vector<InterfaceStats> make_table(const std::vector<std::string>& names) {
    std::vector<InterfaceStats> table(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        std::memset(&table[i], 0, sizeof(InterfaceStats));
        // snprintf cuts a name that is too long and still ends it with a NUL, so the array holds a
        // valid C string.
        std::snprintf(table[i].name, sizeof(table[i].name), "%s", names[i].c_str());
    }
    return table;
}

// The result has one entry per name, in the order of the names, which lets a case line up its
// expected figures by index. The table lives only for this call, hence the copy.
std::vector<Figures> parse(const std::vector<std::string>& names, const std::string& text) {
    auto table = make_table(names);
    parse_tc_text(text.data(), text.size(), table.data(), static_cast<int>(table.size()));
    std::vector<Figures> out;
    for (const auto& rec : table)
        out.push_back({rec.qdisc_backlog, rec.qdisc_drops});
    return out;
}

// What tc prints for an htb root with a pfifo child after a burst that overflowed the child.
const char* kHtbWithChild =
    "qdisc htb 1: dev vA root refcnt 2 r2q 10 default 0x10 direct_packets_stat 0 direct_qlen "
    "1000\n"
    " Sent 7294 bytes 7 pkt (dropped 193, overlimits 8 requeues 0) \n"
    " backlog 5210b 5p requeues 0\n"
    "qdisc pfifo 10: dev vA parent 1:10 limit 5p\n"
    " Sent 7294 bytes 7 pkt (dropped 193, overlimits 0 requeues 0) \n"
    " backlog 5210b 5p requeues 0\n";

// The expect list needs one entry for each name, including devices that should stay at zero.
struct TcCase {
    const char* what;
    std::vector<std::string> names;
    std::string text;
    std::vector<Figures> expect;
};

// A block counts when its qdisc is the root or its parent is exactly ffff:fff1; any other parent
// means that the figures are already included higher up. With htb over pfifo the answer is 193
// drops, not 386, and the mq root's 9 already holds its children's 4 + 5. On eth0 the root's 1 and
// the ingress qdisc's 20 are separate and make 21.
TEST(TcParse, AddsTopLevelQdiscsOfExactlyMatchingDevices) {
    // Damaged input costs only the figure it damages: after a negative or oversized number the
    // block stays open, and the next readable lines still add 2 bytes and 1 drop. A name listed
    // twice in the table gets the figures in both records.
    const std::vector<TcCase> cases = {
        {"a child's figures are already in its parent's",
         {"lo", "vA"},
         kHtbWithChild,
         {{0, 0}, {5210, 193}}},
        {"mq root sums its per-queue children",
         {"eth0"},
         "qdisc mq 0: dev eth0 root \n"
         " Sent 100 bytes 2 pkt (dropped 9, overlimits 0 requeues 0) \n"
         " backlog 3000b 2p requeues 0\n"
         "qdisc pfifo_fast 0: dev eth0 parent :1 bands 3 priomap 1 2 2 2 1 2 0 0 1 1 1 1 1 1 1 1\n"
         " Sent 50 bytes 1 pkt (dropped 4, overlimits 0 requeues 0) \n"
         " backlog 1000b 1p requeues 0\n"
         "qdisc pfifo_fast 0: dev eth0 parent :2 bands 3 priomap 1 2 2 2 1 2 0 0 1 1 1 1 1 1 1 1\n"
         " Sent 50 bytes 1 pkt (dropped 5, overlimits 0 requeues 0) \n"
         " backlog 2000b 1p requeues 0\n",
         {{3000, 9}}},
        {"ingress and clsact hang on the ingress hook and count beside the root",
         {"eth0", "eth1"},
         "qdisc noqueue 0: dev eth0 root refcnt 2 \n"
         " Sent 0 bytes 0 pkt (dropped 1, overlimits 0 requeues 0) \n"
         " backlog 0b 0p requeues 0\n"
         "qdisc ingress ffff: dev eth0 parent ffff:fff1 ---------------- \n"
         " Sent 0 bytes 0 pkt (dropped 20, overlimits 0 requeues 0) \n"
         " backlog 100b 1p requeues 0\n"
         "qdisc clsact ffff: dev eth1 parent ffff:fff1 \n"
         " Sent 0 bytes 0 pkt (dropped 3, overlimits 0 requeues 0) \n"
         " backlog 0b 0p requeues 0\n",
         {{100, 21}, {0, 3}}},
        {"a parent that only looks like the ingress hook is a parent",
         {"eth0"},
         "qdisc pfifo 2: dev eth0 parent ffff:fff10 limit 5p\n"
         " Sent 0 bytes 0 pkt (dropped 3, overlimits 0 requeues 0) \n",
         {{0, 0}}},
        {"a device named parent is still a root qdisc's device",
         {"parent"},
         "qdisc htb 1: dev parent root refcnt 2\n"
         " Sent 0 bytes 0 pkt (dropped 6, overlimits 0 requeues 0) \n",
         {{0, 6}}},
        {"unit-prefixed backlogs are scaled",
         {"vA"},
         "qdisc htb 1: dev vA root refcnt 2\n backlog 39Kb 39p requeues 0\n"
         "qdisc tbf 2: dev vA parent 1:1 rate 1Kbit\n backlog 39Kb 39p requeues 0\n",
         {{39936, 0}}},
        {"exact names only",
         {"eth", "eth0", "eth01", "eth0"},
         "qdisc pfifo_fast 0: dev eth0 root\n Sent 1 bytes 1 pkt (dropped 2, overlimits 0)\n"
         " backlog 10b 1p\n",
         {{0, 0}, {10, 2}, {0, 0}, {10, 2}}},
        {"devices not in the table are ignored",
         {"eth0"},
         "qdisc pfifo_fast 0: dev wlan0 root\n Sent 1 bytes 1 pkt (dropped 2, overlimits 0)\n",
         {{0, 0}}},
        {"a qdisc line without dev ends the previous block",
         {"eth0"},
         "qdisc pfifo_fast 0: dev eth0 root\n Sent 0 bytes 0 pkt (dropped 2, overlimits 0)\n"
         "qdisc something 0: root\n backlog 500b 5p\n Sent 0 bytes 0 pkt (dropped 7, overlimits "
         "0)\n",
         {{0, 2}}},
        {"lines before any block, unknown words and prefixes other than qdisc are ignored",
         {"eth0"},
         "backlog 5b\n Sent 0 bytes 0 pkt (dropped 3, x)\nclass htb 1:10 dev eth0 root\n backlog "
         "7b\n"
         "Qdisc pfifo 0: dev eth0 root\n Sent 0 bytes 0 pkt (dropped 4,)\nqdiscs pfifo 0: dev eth0 "
         "root\n"
         "frobnicate 12 wibble\n",
         {{0, 0}}},
        {"lines cut short",
         {"eth0"},
         "qdisc pfifo 0: dev \n backlog 5b\n"
         "qdisc pfifo 0: dev eth0 root\n backlog \n Sent 1 bytes (dropped\n"
         " Sent 0 bytes 0 pkt (dropped ,\n backlog Kb\n backlog 4",
         {{4, 0}}},
        {"negative or unrepresentable figures add nothing",
         {"eth0"},
         "qdisc pfifo 0: dev eth0 root\n Sent 0 bytes 0 pkt (dropped -5, x)\n backlog -3b\n"
         " Sent 0 bytes 0 pkt (dropped 18446744073709551616, x)\n backlog 18446744073709551616b\n"
         " backlog 2b 1p\n Sent 0 bytes 0 pkt (dropped 1, x)\n",
         {{2, 1}}},
        {"pie and fq_pie repeat the drop count on their statistics line: counted once",
         {"eth0", "eth1"},
         "qdisc fq_pie 8001: dev eth0 root refcnt 2 limit 10240p flows 1024 target 15ms\n"
         " Sent 1000 bytes 10 pkt (dropped 80, overlimits 0 requeues 0)\n"
         " backlog 1514b 1p requeues 0\n"
         "  pkts_in 20811 overlimit 0 overmemory 0 dropped 80 ecn_mark 0 new_flow_count 1\n"
         "qdisc pie 8002: dev eth1 root refcnt 2 limit 1000p target 15ms tupdate 15ms\n"
         "\tSent 0 bytes 0 pkt (dropped 12, overlimits 0 requeues 0)\n"
         " backlog 0b 0p requeues 0\n"
         "prob 0 delay 0us\n"
         "pkts_in 20811 overlimit 0 dropped 12 maxq 511 ecn_mark 0\n",
         {{1514, 80}, {0, 12}}},
        {"drops stand only on the line of sent bytes",
         {"eth0"},
         "qdisc pfifo 0: dev eth0 root\n (dropped 3, x)\n backlog 2b 1p (dropped 4, x)\n"
         " xSent 1 bytes (dropped 5, x)\n Sent 1 bytes 1 pkt (dropped 6, x)\n",
         {{2, 6}}},
        {"no output", {"eth0"}, "", {{0, 0}}},
    };
    for (const auto& c : cases) {
        auto got = parse(c.names, c.text);
        // The loop indexes both vectors, so a difference in length has to stop the test before it
        // reads past the end of the shorter one.
        ASSERT_EQ(got.size(), c.expect.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].backlog, c.expect[i].backlog) << c.what << ", record " << i;
            EXPECT_EQ(got[i].drops, c.expect[i].drops) << c.what << ", record " << i;
        }
    }
}

// The record holds the first 63 characters of a 70-character device name. A parser that cut the
// device name to fit before comparing would match it and credit this record with another device's
// 5 drops.
TEST(TcParse, DeviceNamesLongerThanARecordNeverMatch) {
    std::string long_name(70, 'n');
    auto got = parse({long_name.substr(0, 63)},
                     "qdisc pfifo 0: dev " + long_name +
                         " root\n Sent 0 bytes 0 pkt (dropped 5, x)\n backlog 9b\n");
    EXPECT_EQ(got[0].drops, 0u);
    EXPECT_EQ(got[0].backlog, 0u);

    std::string max_name(63, 'm'); // the longest name a record holds still matches
    got = parse({max_name},
                "qdisc pfifo 0: dev " + max_name + " root\n Sent 0 bytes 0 pkt (dropped 5, x)\n");
    EXPECT_EQ(got[0].drops, 5u);
}

TEST(TcParse, LongLinesAreProcessedAsPiecesOf1023Bytes) {
    const std::string head = "qdisc pfifo 0: dev eth0 root\n";
    // Exactly one full piece of filler, so whatever is appended to it starts the second piece.
    const std::string pad(1023, 'x');
    // The figure lies wholly in the second piece of a long line: still counted.
    auto got = parse({"eth0", "eth1"}, head + pad + " Sent 0 bytes 0 pkt (dropped 7, x)\n");
    EXPECT_EQ(got[0].drops, 7u);
    // A token split by the piece boundary is seen in neither piece.
    got = parse({"eth0"}, head + std::string(1019, 'x') + "dropped 7\n");
    EXPECT_EQ(got[0].drops, 0u);
    // A second piece that begins with "qdisc " opens a block of its own.
    got = parse({"eth0", "eth1"},
                head + pad + "qdisc pfifo 0: dev eth1 root\n Sent 0 bytes 0 pkt (dropped 3, x)\n");
    // The 3 drops belong to eth1 because the new block closed the one for eth0, even though no
    // newline stood between them.
    EXPECT_EQ(got[0].drops, 0u);
    EXPECT_EQ(got[1].drops, 3u);
    // A line of exactly 1023 bytes plus its newline: the newline alone is a piece of its own.
    std::string exact = " Sent 0 bytes 0 pkt (dropped 4, x)";
    // Blanks fill the line to 1023 bytes without changing its figure.
    exact += std::string(1023 - exact.size(), ' ');
    got = parse({"eth0"}, head + exact + "\n Sent 0 bytes 0 pkt (dropped 1, x)\n");
    // The sum is 4 + 1: the piece that holds only the newline must not close the block, or the
    // second line would be lost.
    EXPECT_EQ(got[0].drops, 5u);
}

// A count of 0 is valid input. The text holds a root qdisc with 193 drops, yet the record behind
// the pointer keeps its zeros.
TEST(TcParse, NoRecordsMeansNothingIsTouched) {
    std::string text = kHtbWithChild;
    InterfaceStats guard{};
    parse_tc_text(text.data(), text.size(), &guard, 0);
    EXPECT_EQ(guard.qdisc_drops, 0u);
    EXPECT_EQ(guard.qdisc_backlog, 0u);
}

// A block spans several calls, so the same state object must be passed for each line, in the order
// of the text. The root line opens a block and the child's line closes it again.
TEST(TcParse, TheStateCarriesAcrossPieces) {
    auto table = make_table({"vA"});
    TcParseState state;
    tc_parse_piece(state, "qdisc htb 1: dev vA root refcnt 2\n", table.data(), 1);
    EXPECT_TRUE(state.in_device);
    EXPECT_STREQ(state.device, "vA");
    tc_parse_piece(state, " backlog 1514b 1p\n", table.data(), 1);
    tc_parse_piece(state, "qdisc pfifo 10: dev vA parent 1:10 limit 5p\n", table.data(), 1);
    EXPECT_FALSE(state.in_device);
    tc_parse_piece(state, " backlog 1514b 1p\n", table.data(), 1);
    // Only the root's backlog was added; counting the child's line as well would give 3028.
    EXPECT_EQ(table[0].qdisc_backlog, 1514u);
}

// The lines field is the number of lines accepted as CPUs, not the number of lines in the text.
struct SoftnetCase {
    const char* what;
    std::string text;
    int lines;
    uint64_t dropped;
    uint64_t squeezed;
};

// A line counts only when its first three columns all read as hexadecimal numbers; otherwise it is
// skipped whole and adds to neither sum. The first column is checked but not summed. Two copies of
// the fifteen-column line give 2 + 2 = 4 dropped and 1 + 1 = 2 squeezed.
TEST(SoftnetParse, SumsSecondAndThirdColumns) {
    const std::string cpu_line =
        "0000a1b2 00000002 00000001 00000000 00000000 00000000 00000000 00000000 00000000 "
        "00000000 00000000 00000000 00000000 00000000 00000000\n";
    const std::vector<SoftnetCase> cases = {
        {"two CPUs", "00000010 00000002 00000001\n00000020 00000003 00000000\n", 2, 5, 1},
        {"hexadecimal values", "1 1a ff\n", 1, 26, 255},
        {"upper case and 0x", "1 0x1A FF\n", 1, 26, 255},
        {"fifteen columns", cpu_line + cpu_line, 2, 4, 2},
        {"no trailing newline", "1 2 3", 1, 2, 3},
        {"empty", "", 0, 0, 0},
        {"blank lines", "\n\n   \n", 0, 0, 0},
        {"fewer than three columns skipped", "1 2\n5\n1 4 4\n", 1, 4, 4},
        {"non-hex text skipped", "zz 1 2\n1 2 xyz\n1 g 2\nprocessed dropped squeezed\n1 1 1\n", 1,
         1, 1},
        {"signs and overflow skipped", "1 -2 3\n1 2 -3\n1 10000000000000000 1\n1 +2 3\n", 1, 2, 3},
        {"columns joined by a comma", "1,2,3\n", 0, 0, 0},
        {"max values", "0 ffffffffffffffff ffffffffffffffff\n", 1, UINT64_MAX, UINT64_MAX},
    };
    for (const auto& c : cases) {
        SoftnetSums sums = parse_softnet_text(c.text.data(), c.text.size());
        EXPECT_EQ(sums.lines, c.lines) << c.what;
        EXPECT_EQ(sums.dropped, c.dropped) << c.what;
        EXPECT_EQ(sums.time_squeezed, c.squeezed) << c.what;
    }
}

// The tail 4 5 6 would pass as a CPU line if judged by itself, so the parser must remember that
// the line it is in has not ended yet. Only the first and last lines count.
TEST(SoftnetParse, TheRestOfALongLineIsNotAnotherCpu) {
    std::string line = "1 2 3";
    line += std::string(kSoftnetPieceMax - line.size(), ' ');
    line += "4 5 6\n"; // begins the second piece of the same line
    std::string text = line + "7 8 9\n";
    SoftnetSums sums = parse_softnet_text(text.data(), text.size());
    EXPECT_EQ(sums.lines, 2);
    EXPECT_EQ(sums.dropped, 2u + 8u);
    EXPECT_EQ(sums.time_squeezed, 3u + 9u);
}

TEST(SoftnetParse, AStrayNulByteHidesOnlyTheRestOfItsOwnLine) {
    // The bytes after a NUL are invisible to a C-string parse, but they still belong to the
    // same line: the next line is a CPU of its own and must be counted.
    const std::string text("1 2 3\0junk\n4 5 6\n\0\n7 8 9\n", 26);
    // The length is passed explicitly because a string built from the bare literal would end at
    // the first NUL. The 26 bytes are the literal's 25 characters and its closing NUL.
    ASSERT_EQ(text.size(), 26u);
    SoftnetSums sums = parse_softnet_text(text.data(), text.size());
    // The lines that hold nothing before their NUL have no columns and are not counted, which
    // leaves three CPUs.
    EXPECT_EQ(sums.lines, 3);
    EXPECT_EQ(sums.dropped, 2u + 5u + 8u);
    EXPECT_EQ(sums.time_squeezed, 3u + 6u + 9u);
}

} // namespace
