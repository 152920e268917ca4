// Tests of the counter readers on fixture trees: sysfs layouts, bad counter files, tc commands,
// softnet files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "stats/counters.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::read_file;
using testsupport::TempDir;

// Relative to the fixture root and ending in a slash, so that names can be appended directly; the
// test of long paths counts its length.
const std::string kNet = "sys/class/net/";

// Lays out the sysfs files of one interface. The two fifo counts are written apart but come back
// as one sum, fifo_errors.
void write_interface(const TempDir& dir, const std::string& name, uint64_t tx_queue_len,
                     uint64_t rx_dropped, uint64_t tx_dropped, uint64_t missed, uint64_t rx_fifo,
                     uint64_t tx_fifo) {
    const std::string d = kNet + name + "/";
    dir.write(d + "tx_queue_len", std::to_string(tx_queue_len) + "\n");
    dir.write(d + "statistics/rx_dropped", std::to_string(rx_dropped) + "\n");
    dir.write(d + "statistics/tx_dropped", std::to_string(tx_dropped) + "\n");
    dir.write(d + "statistics/rx_missed_errors", std::to_string(missed) + "\n");
    dir.write(d + "statistics/rx_fifo_errors", std::to_string(rx_fifo) + "\n");
    dir.write(d + "statistics/tx_fifo_errors", std::to_string(tx_fifo) + "\n");
}

// read_interfaces, the interfaces only.
int read_stats(std::vector<InterfaceStats>& table, const std::string& root) {
    InterfaceReading reading;
    const int n = read_interfaces(reading, root);
    // The table is replaced even when the reading failed, so callers must look at the returned
    // count first.
    table = reading.interfaces;
    return n;
}

// Records are looked up by name because directory order isn't fixed. The pointer goes into the
// caller's table and is good only until that table changes; an absent name gives nullptr.
const InterfaceStats* find(const InterfaceStats* table, int n, const std::string& name) {
    for (int i = 0; i < n; ++i)
        if (name == table[i].name) return &table[i];
    return nullptr;
}

// Fixture interface names are chosen so that no host device (seen by the real tc) matches them.
TEST(ReadInterfaceStats, ReadsEveryCounterOfEveryInterface) {
    TempDir dir;
    write_interface(dir, "fxa0", 1000, 11, 12, 13, 14, 15);
    // The largest 64-bit value next to an rx_fifo of 0: the sum must come out whole, neither
    // clipped nor wrapped.
    write_interface(dir, "fxb1", 500, 0, 1, 0, 0, 18446744073709551615ULL);
    // Entries starting with a dot are no interfaces, so the count below stays 2.
    dir.write(kNet + ".hidden/tx_queue_len", "9\n");
    std::vector<InterfaceStats> table;
    int n = read_stats(table, dir.path());
    ASSERT_EQ(n, 2);
    const InterfaceStats* a = find(table.data(), n, "fxa0");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->tx_queue_len, 1000u);
    EXPECT_EQ(a->rx_dropped, 11u);
    EXPECT_EQ(a->tx_dropped, 12u);
    EXPECT_EQ(a->rx_missed_errors, 13u);
    // The receive and transmit fifo errors together: 14 + 15.
    EXPECT_EQ(a->fifo_errors, 29u);
    EXPECT_EQ(a->qdisc_backlog, 0u);
    EXPECT_EQ(a->qdisc_drops, 0u);
    const InterfaceStats* b = find(table.data(), n, "fxb1");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->fifo_errors, UINT64_MAX);
}

TEST(ReadInterfaceStats, RootWithOrWithoutTrailingSlash) {
    TempDir dir;
    write_interface(dir, "fxa0", 7, 1, 2, 3, 4, 5);
    std::vector<InterfaceStats> table;
    ASSERT_EQ(read_interface_counters(table, dir.path() + "/"), 1);
    EXPECT_EQ(table[0].tx_queue_len, 7u);
    // The same table again: the result is 1 and not 2, since a reading replaces the old records
    // instead of adding to them.
    ASSERT_EQ(read_interface_counters(table, dir.path()), 1);
    EXPECT_EQ(table[0].fifo_errors, 9u);
}

TEST(ReadInterfaceStats, MissingFilesAndDirectoriesReadZero) {
    TempDir dir;
    dir.write(kNet + "fxnostat/tx_queue_len", "1000\n");
    dir.write(kNet + "fxhalf/statistics/tx_fifo_errors", "6\n");
    dir.write(kNet + "fxhalf/statistics/rx_dropped", "2\n");
    ASSERT_EQ(mkdir(dir.file(kNet + "fxempty").c_str(), 0755), 0);
    // Even a plain file counts as an interface here; nothing can be opened beneath it, so its
    // counters are 0.
    dir.write(kNet + "fxfile", "not a directory\n");
    std::vector<InterfaceStats> table;
    int n = read_interface_counters(table, dir.path());
    ASSERT_EQ(n, 4);
    const InterfaceStats* nostat = find(table.data(), n, "fxnostat");
    ASSERT_NE(nostat, nullptr);
    EXPECT_EQ(nostat->tx_queue_len, 1000u);
    // One sum checks four counters at once, as it is 0 when each of them is.
    EXPECT_EQ(nostat->rx_dropped + nostat->tx_dropped + nostat->rx_missed_errors +
                  nostat->fifo_errors,
              0u);
    const InterfaceStats* half = find(table.data(), n, "fxhalf");
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->tx_queue_len, 0u);
    EXPECT_EQ(half->rx_dropped, 2u);
    EXPECT_EQ(half->fifo_errors, 6u);
    for (const char* name : {"fxempty", "fxfile"}) {
        const InterfaceStats* r = find(table.data(), n, name);
        ASSERT_NE(r, nullptr) << name;
        EXPECT_EQ(r->tx_queue_len + r->rx_dropped + r->tx_dropped + r->fifo_errors, 0u) << name;
    }
}

TEST(ReadInterfaceStats, BadCounterFilesReadZero) {
    // Besides empty and non-numeric text, signs are refused, even in "-0". The two long numbers
    // overflow: the first is UINT64_MAX + 1, the second ten times UINT64_MAX.
    const char* bad[] = {
        "",     "\n", "abc\n", "-5\n", "-0\n", "18446744073709551616\n", "184467440737095516150\n",
        " \t\n"};
    for (const char* text : bad) {
        TempDir dir;
        write_interface(dir, "fxa0", 1, 2, 3, 4, 5, 6);
        // The bad text replaces one counter of each kind; the others still read.
        dir.write(kNet + "fxa0/statistics/tx_dropped", text);
        dir.write(kNet + "fxa0/statistics/rx_fifo_errors", text);
        std::vector<InterfaceStats> table;
        ASSERT_EQ(read_interface_counters(table, dir.path()), 1);
        EXPECT_EQ(table[0].tx_dropped, 0u) << '"' << text << '"';
        // The unreadable receive count adds 0 and the transmit count of 6 remains, so one bad file
        // doesn't spoil the sum.
        EXPECT_EQ(table[0].fifo_errors, 6u) << '"' << text << '"';
        EXPECT_EQ(table[0].rx_dropped, 2u);
        EXPECT_EQ(table[0].rx_missed_errors, 4u);
    }
}

TEST(ReadInterfaceStats, LongNamesAreCut) {
    TempDir dir;
    const std::string name(70, 'q');
    write_interface(dir, name, 5, 6, 7, 8, 0, 0);
    std::vector<InterfaceStats> table;
    ASSERT_EQ(read_interface_counters(table, dir.path()), 1);
    // 63 of the 70 characters are kept.
    EXPECT_EQ(std::string(table[0].name), name.substr(0, 63));
    EXPECT_EQ(table[0].rx_missed_errors, 8u); // read from the full 70-byte directory

    // Its qdisc figures never reach the cut record.
    const std::string tc = dir.file("tc.txt");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // cat reads it.
    std::ofstream(tc) << "qdisc pfifo 0: dev " << name
                      << " root\n Sent 0 bytes 0 pkt (dropped 5, x)\n";
    // The output carries the 70-character name and the record only its first 63, so the two don't
    // match and the 5 drops go nowhere.
    read_qdisc_stats(table.data(), 1, ("cat " + tc).c_str());
    EXPECT_EQ(table[0].qdisc_drops, 0u);
}

TEST(ReadInterfaceStats, CounterPathsLongerThan511BytesReadZero) {
    TempDir dir;
    // Pick a root so that ROOT/sys/class/net/NAME is 489 bytes long: "tx_queue_len" and
    // "statistics/rx_dropped" still fit in 511 bytes, "statistics/rx_missed_errors" does not.
    const std::string name = "fxlong";
    // 489 less 14 for "sys/class/net/" and 6 for the name leaves a root of 469 bytes. A slash and
    // "statistics/rx_dropped" add 22 and reach exactly 511; with "statistics/rx_missed_errors" it
    // would be 517.
    const size_t root_len = 489 - kNet.size() - name.size();
    ASSERT_LT(dir.path().size() + 10, root_len);
    // The 1 is the slash between the temporary directory and the padding.
    const size_t rel_len = root_len - dir.path().size() - 1;
    std::string rel;
    // The padding is split into directories of at most 99 characters, because a single path
    // component may not exceed 255 bytes on Linux.
    while (rel.size() < rel_len) {
        size_t left = rel_len - rel.size();
        size_t part = left > 100 ? 99 : left - 1;
        // With 101 left, 99 characters and a slash would leave 1, too little for a name and its
        // slash. Taking 97 leaves 3, which the next round fills with "pp/".
        if (left > 100 && left - 100 < 2) part = 97; // never leave a bare "/"
        rel += std::string(part, 'p') + "/";
    }
    const std::string root = dir.path() + "/" + rel;
    ASSERT_EQ(root.size() + kNet.size() + name.size(), 489u);
    auto put = [&](const std::string& file, const std::string& text) {
        dir.write(rel + kNet + name + "/" + file, text);
    };
    put("tx_queue_len", "1\n");
    put("statistics/rx_dropped", "2\n");
    put("statistics/tx_dropped", "3\n");
    put("statistics/rx_missed_errors", "4\n");
    put("statistics/rx_fifo_errors", "5\n");
    put("statistics/tx_fifo_errors", "6\n");
    std::vector<InterfaceStats> table;
    ASSERT_EQ(read_interface_counters(table, root), 1);
    EXPECT_EQ(table[0].tx_queue_len, 1u);
    EXPECT_EQ(table[0].rx_dropped, 2u);
    EXPECT_EQ(table[0].tx_dropped, 3u);
    EXPECT_EQ(table[0].rx_missed_errors, 0u);
    // Both fifo paths come to 515 bytes, so neither the 5 nor the 6 is read.
    EXPECT_EQ(table[0].fifo_errors, 0u);
}

TEST(ReadInterfaceStats, EveryInterfaceIsRead) {
    TempDir dir;
    std::set<std::string> made;
    for (int i = 0; i < 300; ++i) {
        std::string name = "fx" + std::to_string(i);
        // The queue length repeats the number in the name, so each record can be checked against
        // the interface it claims to be.
        write_interface(dir, name, static_cast<uint64_t>(i), 1, 0, 0, 0, 0);
        dir.write(kNet + name + "/ifindex", std::to_string(i + 7) + "\n");
        made.insert(name);
    }
    std::vector<InterfaceStats> table;
    for (int round = 0; round < 2; ++round) { // the second time through the kept files
        ASSERT_EQ(read_stats(table, dir.path()), 300);
        std::set<std::string> seen;
        for (const InterfaceStats& rec : table) {
            EXPECT_TRUE(made.count(rec.name)) << rec.name;
            // Skips the "fx": the record of "fx12" must have queue length 12 and, below, ifindex
            // 19.
            EXPECT_EQ(rec.tx_queue_len, std::stoull(rec.name + 2));
            EXPECT_EQ(rec.ifindex, static_cast<int32_t>(rec.tx_queue_len + 7));
            seen.insert(rec.name);
        }
        // 300 records with 300 different names also rule out an interface that is read twice while
        // another is missed.
        EXPECT_EQ(seen, made);
    }
}

TEST(ReadInterfaceStats, EmptyAndMissingDirectory) {
    TempDir dir;
    std::vector<InterfaceStats> table;
    // No directory to list is a failure, -1; a directory without entries is a good reading of 0
    // interfaces.
    EXPECT_EQ(read_stats(table, dir.path()), -1);
    ASSERT_EQ(mkdir(dir.file("sys").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("sys/class").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("sys/class/net").c_str(), 0755), 0);
    EXPECT_EQ(read_stats(table, dir.path()), 0);
}

TEST(ReadQdiscStats, FeedsTheCommandOutputToTheParser) {
    TempDir dir;
    write_interface(dir, "vA", 1000, 0, 0, 0, 0, 0);
    write_interface(dir, "vB", 1000, 0, 0, 0, 0, 0);
    // The htb root and the pfifo below it show the same 193 drops and 39Kb, because the root's
    // figures include those of its child. Adding both would give 386.
    dir.write("tc.txt", "qdisc htb 1: dev vA root refcnt 2 r2q 10 default 0x10\n"
                        " Sent 7294 bytes 7 pkt (dropped 193, overlimits 8 requeues 0) \n"
                        " backlog 39Kb 39p requeues 0\n"
                        "qdisc pfifo 10: dev vA parent 1:10 limit 5p\n"
                        " Sent 7294 bytes 7 pkt (dropped 193, overlimits 0 requeues 0) \n"
                        " backlog 39Kb 39p requeues 0\n"
                        "qdisc noqueue 0: dev vB root refcnt 2\n"
                        " Sent 0 bytes 0 pkt (dropped 0, overlimits 0 requeues 0) \n"
                        " backlog 0b 0p requeues 0\n");
    std::vector<InterfaceStats> table;
    int n = read_interface_counters(table, dir.path());
    ASSERT_EQ(n, 2);
    read_qdisc_stats(table.data(), n, ("cat " + dir.file("tc.txt")).c_str());
    const InterfaceStats* a = find(table.data(), n, "vA");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->qdisc_drops, 193u);
    // The prefix counts in 1024s: 39 * 1024 = 39936.
    EXPECT_EQ(a->qdisc_backlog, 39936u);
    EXPECT_EQ(find(table.data(), n, "vB")->qdisc_drops, 0u);
}

TEST(ReadQdiscStats, AFailingOrSilentCommandAddsNothingAndOnlyAFailureSaysSo) {
    // Well-formed figures that would give 5 drops if they were taken, so a 0 in the cases below
    // proves that they were thrown away.
    const std::string figures = "printf 'qdisc pfifo 0: dev vA root\\n Sent 0 bytes 0 pkt "
                                "(dropped 5, x)\\n'";
    struct Case {
        std::string command;
        int result; // 0: tc answered (or there is none), -1: the read failed
    } const cases[] = {
        {"true", 0},
        // The shell's "not found": no answer, whatever the reason.
        {"exec /nonexistent/tc -s qdisc show 2>/dev/null", -1},
        {figures + "; exit 127", -1},
        {"exit 3", -1},
        // Output cut short by an error or a crash is not taken, not even in part.
        {figures + "; exit 1", -1},
        {figures + "; kill -SEGV $$", -1},
        // Killed mid-output, as the out-of-memory killer does: the figures so far are not all.
        {figures + "; kill -KILL $$", -1},
        {figures + "; kill -TERM $$", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        TempDir dir;
        write_interface(dir, "vA", 1000, 1, 0, 0, 0, 0);
        std::vector<InterfaceStats> table;
        ASSERT_EQ(read_interface_counters(table, dir.path()), 1);
        EXPECT_EQ(read_qdisc_stats(table.data(), 1, c.command.c_str()), c.result);
        // Figures may reach the table only once the command is known to have succeeded; filling it
        // in while reading would leave 5 here.
        EXPECT_EQ(table[0].qdisc_drops, 0u);
        EXPECT_EQ(table[0].qdisc_backlog, 0u);
        // The device counter from the earlier reading has to survive a failed command.
        EXPECT_EQ(table[0].rx_dropped, 1u);
    }
}

TEST(ReadQdiscStats, CommandsThatDoNotEndAreKilledAndCountAsNoFigures) {
    // Each command notes the pids of its processes in the file named by $P.
    const std::string figures = "printf 'qdisc pfifo 0: dev vA root\\n Sent 0 bytes 0 pkt "
                                "(dropped 5, x)\\n backlog 7b 1p\\n'";
    struct Case {
        const char* what;
        std::string command;
        // True when the command exits by itself and nothing holds its output open any longer. A
        // detached child with its output closed doesn't spoil the figures but must still be ended.
        // The loops on wc wait until each such child has noted its pid, so that none goes
        // unchecked.
        bool counted;
    } const cases[] = {
        {"hangs before printing", "echo $$ >> \"$P\"; exec sleep 30", false},
        {"hangs after printing", "echo $$ >> \"$P\"; " + figures + "; exec sleep 30", false},
        {"never stops printing",
         "echo $$ >> \"$P\"; " + figures + "; exec yes ' Sent 0 bytes 0 pkt (dropped 1, x)'",
         false},
        {"a background child keeps the pipe open",
         "echo $$ >> \"$P\"; sleep 30 & echo $! >> \"$P\"; " + figures, false},
        {"ends its output but stays", "echo $$ >> \"$P\"; " + figures + "; exec sleep 30 >&-",
         false},
        // A child that leaves the process group escapes the group kill; none may stay behind,
        // whether it holds the pipe or not, nor what it starts in turn.
        {"leaves a child in a session of its own",
         "echo $$ >> \"$P\"; setsid sh -c 'echo $$ >> \"$P\"; exec sleep 30' >&- & " + figures +
             "; while [ $(wc -l < \"$P\") -lt 2 ]; do :; done",
         true},
        {"leaves a session that holds the pipe",
         "echo $$ >> \"$P\"; setsid sh -c 'echo $$ >> \"$P\"; exec sleep 30' & " + figures, false},
        {"leaves a session that forks again",
         "echo $$ >> \"$P\"; setsid sh -c 'sleep 30 >&- & echo $! >> \"$P\"; echo $$ >> "
         "\"$P\"; exec sleep 30' >&- & " +
             figures + "; while [ $(wc -l < \"$P\") -lt 3 ]; do :; done",
         true},
        {"ends", "echo $$ >> \"$P\"; " + figures, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_interface(dir, "vA", 1000, 0, 0, 0, 0, 0);
        std::vector<InterfaceStats> table;
        ASSERT_EQ(read_interface_counters(table, dir.path()), 1);
        const std::string pids = dir.file("pids");
        // Exported, because the nested shells started through setsid need the path as well.
        const std::string command = "export P='" + pids + "'; " + c.command;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(read_qdisc_stats(table.data(), 1, command.c_str()), c.counted ? 0 : -1);
        // Well below the 30 seconds of the sleeps, so waiting for one of them to finish would
        // show.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(table[0].qdisc_drops, c.counted ? 5u : 0u);
        EXPECT_EQ(table[0].qdisc_backlog, c.counted ? 7u : 0u);
        std::istringstream listed(read_file(pids));
        int count = 0;
        // Every noted process must be gone, the detached ones included, and not just the shell
        // that was started directly.
        for (pid_t pid; listed >> pid; ++count)
            EXPECT_TRUE(testsupport::wait_until_ended(pid)) << "pid " << pid << " still runs";
        // Without a noted pid the loop above would have checked nothing and still passed.
        EXPECT_GE(count, 1);
    }
}

TEST(ReadSoftnetStat, SumsEveryCpuLine) {
    TempDir dir;
    std::string text;
    uint64_t want_dropped = 0, want_squeezed = 0;
    for (unsigned cpu = 0; cpu < 96; ++cpu) {
        char line[256];
        // The values contain hex letters, so reading them as decimal fails: for cpu 1 they are
        // 100b dropped and f squeezed.
        unsigned dropped = cpu * 0x1001 + 0xa, squeezed = cpu * 0xf;
        // 15 columns of 8 digits with their spaces and the newline take 135 characters, well
        // within the buffer. The reader needs the second and third columns; the others hold values
        // that must not slip into the sums.
        std::snprintf(line, sizeof(line),
                      "%08x %08x %08x 00000000 00000000 00000000 00000000 00000000 00000000 "
                      "00000000 00000000 00000000 %08x 00000000 00000000\n",
                      cpu * 0xdeadu, dropped, squeezed, cpu);
        text += line;
        want_dropped += dropped;
        want_squeezed += squeezed;
    }
    dir.write("proc/net/softnet_stat", text);
    // Starting from 1 shows that the totals are set and not added to what the caller had.
    uint64_t dropped = 1, squeezed = 1;
    ASSERT_EQ(read_softnet_stat(dropped, squeezed, dir.path()), 0);
    EXPECT_EQ(dropped, want_dropped);
    EXPECT_EQ(squeezed, want_squeezed);
}

TEST(ReadSoftnetStat, MissingOrUnparseableFile) {
    TempDir dir;
    uint64_t dropped = 41, squeezed = 42;
    EXPECT_EQ(read_softnet_stat(dropped, squeezed, dir.path()), -1);
    EXPECT_EQ(dropped, 41u); // untouched when the file cannot be opened
    EXPECT_EQ(squeezed, 42u);

    // None of these has a line with three hex numbers. "1 2" followed by "3" must not be joined
    // across the line end, and a minus sign isn't accepted.
    for (const char* text : {"", "1 2\n3\n", "x y z\n", "1 -2 3\n"}) {
        dir.write("proc/net/softnet_stat", text);
        dropped = 41;
        squeezed = 42;
        EXPECT_EQ(read_softnet_stat(dropped, squeezed, dir.path()), -1) << '"' << text << '"';
        // Unlike a file that can't be opened, one that opens but holds no usable line leaves zeros
        // behind.
        EXPECT_EQ(dropped, 0u);
        EXPECT_EQ(squeezed, 0u);
    }

    // One usable line is enough for success; the bad one before it is passed over.
    dir.write("proc/net/softnet_stat", "bad line\n00000001 00000002 00000003\n");
    EXPECT_EQ(read_softnet_stat(dropped, squeezed, dir.path()), 0);
    EXPECT_EQ(dropped, 2u);
    EXPECT_EQ(squeezed, 3u);
}

TEST(ReadSoftnetStat, AStrayNulByteDoesNotSwallowTheNextCpu) {
    TempDir dir;
    // The length is given because the text holds NUL bytes, at which a plain C string would end.
    // 26 takes in the literal's closing NUL too, so the text also ends in a stray one.
    dir.write("proc/net/softnet_stat", std::string("1 2 3\0junk\n4 5 6\n\0\n7 8 9\n", 26));
    uint64_t dropped = 0, squeezed = 0;
    ASSERT_EQ(read_softnet_stat(dropped, squeezed, dir.path()), 0);
    // All three lines count: the junk after the first NUL is dropped with its own line, and the
    // line holding only a NUL adds nothing.
    EXPECT_EQ(dropped, 2u + 5u + 8u);
    EXPECT_EQ(squeezed, 3u + 6u + 9u);
}

TEST(ReadSoftnetStat, RealFileParses) {
    // Without a root the reader takes the running kernel's own file. Its figures differ from host
    // to host, so only the result is checked.
    uint64_t dropped = 0, squeezed = 0;
    EXPECT_EQ(read_softnet_stat(dropped, squeezed), 0);
}

} // namespace
