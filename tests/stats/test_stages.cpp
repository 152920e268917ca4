// Tests of the stage readers on text and fixture trees, the stage figures and lines, and the
// verdict.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "stats/stage_watch.h"
#include "stats/stages.h"
#include "stats/verdict.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

// One softnet line of `columns` columns: processed, dropped, squeezed, then zeros, with
// received_rps 0x10, flow_limit 0x11, backlog 0x12, the cpu number, input 0x13, process 0x14,
// and zeros past those.
std::string softnet_line(int columns, uint64_t dropped, uint64_t squeezed, int cpu) {
    // The fixed columns that the tests read all differ, so a value taken from the wrong position
    // shows up as a wrong number. The array has 16 entries, so columns must not go above 16.
    const uint64_t col[16] = {
        0x100, dropped, squeezed, 0, 0, 0, 0, 0, 0, 0x10, 0x11, 0x12, static_cast<uint64_t>(cpu),
        0x13,  0x14,    0};
    std::string line;
    for (int i = 0; i < columns; ++i) {
        // A 64-bit value takes at most 16 hex digits, so with the leading space and the terminator
        // 18 bytes are enough.
        char word[24];
        std::snprintf(word, sizeof word, "%s%08llx", i ? " " : "",
                      static_cast<unsigned long long>(col[i]));
        line += word;
    }
    return line + "\n";
}

// The same three lines are written in four widths. With 11 columns the third line can only be
// numbered by position and becomes CPU 2; from 13 columns on its number column says 3.
TEST(SoftnetCpus, EveryLayoutByPosition) {
    struct Case {
        int columns;
        bool backlog, number;
    };
    // 11: kernels before 5.10; 13: 5.10 to 6.x (Debian 12); 15: later; 16: a column yet to come.
    for (const Case c : {Case{11, false, false}, Case{13, true, true}, Case{15, true, true},
                         Case{16, true, true}}) {
        SCOPED_TRACE(c.columns);
        // CPU 2 offline: the kernel skips its line, so only the number column tells 3 from 2.
        const std::string text = softnet_line(c.columns, 5, 6, 0) +
                                 softnet_line(c.columns, 7, 8, 1) +
                                 softnet_line(c.columns, 0x3c5, 9, 3);
        const std::vector<SoftnetCpu> cpus = parse_softnet_cpus(text);
        // Asserted rather than expected, since cpus[2] is read next.
        ASSERT_EQ(cpus.size(), 3u);
        const SoftnetCpu& last = cpus[2];
        EXPECT_EQ(last.cpu, c.number ? 3 : 2);
        EXPECT_EQ(last.processed, 0x100u);
        // The letter in 0x3c5 matters: a reader taking the column as decimal would stop after the
        // 3.
        EXPECT_EQ(last.dropped, 0x3c5u);
        EXPECT_EQ(last.time_squeezed, 9u);
        EXPECT_EQ(last.received_rps, 0x10u);
        EXPECT_EQ(last.flow_limit_count, 0x11u);
        EXPECT_EQ(last.has_backlog(), c.backlog);
        EXPECT_EQ(last.backlog_len, c.backlog ? 0x12u : 0u);
        // The two queue lengths are the 14th and 15th columns, so a line of 13 has a backlog but
        // must leave both at 0.
        EXPECT_EQ(last.input_qlen, c.columns >= 15 ? 0x13u : 0u);
        EXPECT_EQ(last.process_qlen, c.columns >= 15 ? 0x14u : 0u);
    }
}

// Five lines go in and two come out. The empty line, the one of two columns and the one that
// starts with no hex number are skipped; the fourth is cut at "zz" and keeps its first three
// columns, which is enough.
TEST(SoftnetCpus, OddLinesAreSkippedOrCut) {
    const std::vector<SoftnetCpu> cpus =
        parse_softnet_cpus("\n00000001 00000002\nnot hex at all\n0000000a 0000000b 0000000c "
                           "zz 00000005\nffffffffffffffff 1 2");
    ASSERT_EQ(cpus.size(), 2u);
    EXPECT_EQ(cpus[0].columns, 3);
    EXPECT_EQ(cpus[0].dropped, 0xbu);
    // Without a number column a CPU is numbered by the lines accepted before it, so the skipped
    // lines use up no number.
    EXPECT_EQ(cpus[0].cpu, 0);
    // Sixteen f digits fill all 64 bits and must come through whole, neither cut to 32 bits nor
    // refused.
    EXPECT_EQ(cpus[1].processed, UINT64_MAX);
    EXPECT_EQ(cpus[1].cpu, 1);
    EXPECT_TRUE(parse_softnet_cpus("").empty());
}

TEST(NetCounters, TablesByHeaderNames) {
    NetCounters c;
    // Columns in an order no kernel uses, a header without values, a negative MaxConn, a value
    // line of another table and a short value line.
    parse_table_pairs("Tcp: MaxConn ActiveOpens\nTcp: -1 7\n"
                      "Udp: SndbufErrors InDatagrams RcvbufErrors\nUdp: 3 10 2000\n"
                      "IcmpMsg: InType3\nIpExt: 5\n"
                      "TcpExt: TCPBacklogDrop ListenDrops ListenOverflows\nTcpExt: 4 61\n",
                      c);
    // A key is the table's prefix joined to the column's name, and the value is the one at the
    // same position in the next line: RcvbufErrors is third, so 2000.
    EXPECT_EQ(c.get("UdpRcvbufErrors"), 2000u);
    EXPECT_EQ(c.get("UdpSndbufErrors"), 3u);
    EXPECT_EQ(c.get("TcpActiveOpens"), 7u);
    EXPECT_EQ(c.get("TcpExtTCPBacklogDrop"), 4u);
    EXPECT_EQ(c.get("TcpExtListenDrops"), 61u);
    // The starting 99 is a marker: the check after the three failed lookups shows that find leaves
    // its output alone when the name is absent.
    uint64_t v = 99;
    // -1 does not fit an unsigned counter, so that pair is left out, while ActiveOpens from the
    // same line is still read.
    EXPECT_FALSE(c.find("TcpMaxConn", v));
    // TcpExt has three names but two values here, so the last name gets no entry instead of a
    // zero.
    EXPECT_FALSE(c.find("TcpExtListenOverflows", v));
    EXPECT_FALSE(c.find("IcmpMsgInType3", v));
    EXPECT_EQ(v, 99u);

    // This goes into the same c, where each line holds its full name and one value, with blanks or
    // a tab between them.
    parse_name_values("Udp6InDatagrams                 \t4\nUdp6RcvbufErrors\t17\nbad line here\n",
                      c);
    EXPECT_EQ(c.get("Udp6RcvbufErrors"), 17u);
}

TEST(Conntrack, PerCpuRowsSummedByName) {
    ConntrackReading r;
    ASSERT_TRUE(parse_conntrack_stat(
        "entries  clashres found new invalid ignore delete chainlength insert insert_failed drop "
        "early_drop icmp_error  expect_new expect_create expect_delete search_restart\n"
        "00000010  0 0 0 0 0 0 0 0 00000001 0000000a 00000002 0  0 0 0 0\n"
        "00000010  0 0 0 0 0 0 0 0 00000003 000000f0 00000000 0  0 0 0 0\n"
        "short row 1\n",
        r));
    // The rows are hexadecimal, one per CPU: 0x0a + 0xf0 = 0xfa. Likewise insert_failed is 1 + 3 =
    // 4. The short row adds nothing.
    EXPECT_EQ(r.drop, 0xfau);
    EXPECT_EQ(r.early_drop, 2u);
    EXPECT_EQ(r.insert_failed, 4u);
    // A header without the wanted columns makes the parse fail, although its row is well formed.
    EXPECT_FALSE(parse_conntrack_stat("entries found\n1 2\n", r));
}

// A tree as the kernel of Debian 12 shows it, without IPv6 and, unless asked, without
// connection tracking.
void write_tree(const TempDir& dir, uint64_t cpu1_dropped, uint64_t rcvbuf, bool conntrack) {
    dir.write("proc/net/softnet_stat",
              softnet_line(13, 0, 0, 0) + softnet_line(13, cpu1_dropped, 0, 1));
    dir.write("proc/net/snmp", "Udp: InDatagrams RcvbufErrors SndbufErrors\nUdp: 1 " +
                                   std::to_string(rcvbuf) + " 0\n");
    dir.write("proc/net/netstat", "TcpExt: ListenOverflows ListenDrops TCPBacklogDrop\n"
                                  "TcpExt: 60 61 0\n");
    // Returning here only leaves the connection tracking files unwritten; it does not remove those
    // of an earlier call. A test that wants them absent has to write the tree without them first.
    if (!conntrack) return;
    dir.write("proc/net/stat/nf_conntrack", "entries drop early_drop insert_failed\n"
                                            "00000002 00000005 00000000 00000001\n");
    dir.write("proc/sys/net/netfilter/nf_conntrack_count", "200\n");
    dir.write("proc/sys/net/netfilter/nf_conntrack_max", "262144\n");
}

TEST(Stages, FixtureTreesAndTheirLines) {
    TempDir dir;
    write_tree(dir, 100, 10, false);
    const StageReading first = read_stages(dir.path());
    EXPECT_TRUE(first.softnet_ok);
    EXPECT_TRUE(first.udp_ok);
    EXPECT_TRUE(first.tcp_ok);
    EXPECT_FALSE(first.conntrack.loaded);
    // The same tree is written over, so the two readings differ as two moments of one host would.
    write_tree(dir, 2030, 4010, true);
    const StageReading second = read_stages(dir.path());
    ASSERT_TRUE(second.conntrack.loaded);

    // Over 2 s, CPU 1 went from 100 to 2030 drops, 1930 / 2 = 965/s, and the UDP errors from 10 to
    // 4010, 4000 / 2 = 2000/s.
    const StageFigures f = compute_stages(first, second, 2.0);
    // The lines print decimal, so the hex columns 0x11 and 0x12 appear as flow_limit=17 and
    // backlog=18. Use is 200 of 262144, below one percent, hence 0%.
    EXPECT_EQ(stage_lines(f),
              (std::vector<std::string>{
                  "softnet cpu: cpu=1 dropped=2030 (+965/s) time_squeezed=0 (+0/s) flow_limit=17 "
                  "(+0/s) backlog=18",
                  "udp receive buffer: errors=4010 (+2000/s)",
                  "udp send buffer: errors=0 (+0/s)",
                  "tcp listen: overflows=60 (+0/s) drops=61 (+0/s)",
                  "tcp backlog: dropped=0 (+0/s)",
                  // Loaded only now: its counts so far are not this sample's.
                  "conntrack: drop=5 (+0/s) early_drop=0 (+0/s) insert_failed=1 (+0/s) use=0%",
              }));
    // The first reading of a watch has no increases.
    EXPECT_EQ(compute_stages(second, second, 1.0, false).udp_rcvbuf.increase, 0u);

    // With no files at all, each stage must say that its source is missing instead of showing
    // zeros that would read as no loss.
    TempDir empty;
    EXPECT_EQ(stage_lines(compute_stages(first, read_stages(empty.path()), 1.0)),
              (std::vector<std::string>{
                  "softnet cpu: /proc/net/softnet_stat not available",
                  "udp receive buffer: /proc/net/snmp not available",
                  "udp send buffer: /proc/net/snmp not available",
                  "tcp listen: /proc/net/netstat not available",
                  "tcp backlog: /proc/net/netstat not available",
                  "conntrack: not loaded",
              }));
}

TEST(Stages, ConntrackUseAndTheCpuShown) {
    ConntrackReading ct;
    ct.loaded = ct.size_known = true;
    ct.max = 262144;
    // The percentage is rounded down: 2621 of 262144 is 0.9998% and gives 0, 2622 is 1.0002% and
    // gives 1. A count above the maximum is not capped, so 300000 gives 114.
    for (const auto& [count, percent] : std::vector<std::pair<uint64_t, uint64_t>>{
             {0, 0}, {2621, 0}, {2622, 1}, {262143, 99}, {262144, 100}, {300000, 114}}) {
        ct.count = count;
        EXPECT_EQ(conntrack_use_percent(ct), percent) << count;
    }

    // Drops beat squeezes, squeezes beat old drops, old drops pick the CPU when all are quiet.
    auto reading = [](std::vector<std::pair<uint64_t, uint64_t>> per_cpu) {
        StageReading r;
        r.softnet_ok = true;
        // Each pair is a CPU's drops and squeezes, and its place in the list becomes the CPU
        // number.
        for (std::size_t i = 0; i < per_cpu.size(); ++i) {
            SoftnetCpu c;
            c.cpu = static_cast<int>(i);
            c.dropped = per_cpu[i].first;
            c.time_squeezed = per_cpu[i].second;
            r.cpus.push_back(c);
        }
        return r;
    };
    struct Case {
        std::vector<std::pair<uint64_t, uint64_t>> before, after;
        int cpu;
    };
    // In the first case one new drop on CPU 1 outweighs 50 squeezes on CPU 0. In the third nothing
    // moved, so the larger old total, 9 against 5, picks CPU 0. When all is zero the first CPU is
    // shown.
    for (const Case& c : std::vector<Case>{
             {{{0, 0}, {0, 0}, {0, 0}}, {{0, 50}, {1, 0}, {0, 0}}, 1},
             {{{0, 0}, {0, 0}, {0, 0}}, {{0, 50}, {0, 0}, {0, 70}}, 2},
             {{{9, 0}, {0, 0}, {5, 0}}, {{9, 0}, {0, 0}, {5, 0}}, 0},
             {{{0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {0, 0}}, 0},
             // A counter that went down adds nothing.
             {{{0, 0}, {100, 0}}, {{0, 0}, {3, 0}}, 1},
         }) {
        const StageFigures f = compute_stages(reading(c.before), reading(c.after), 1.0);
        EXPECT_EQ(f.cpu.cpu, c.cpu);
    }
}

// The packets are a count over the sample, not a rate; verdict_text divides by the seconds. The
// place is empty for stages that are not tied to one CPU or interface.
StageLoss loss(LossStage stage, std::string place, double packets) {
    return {stage, std::move(place), packets};
}

TEST(Verdict, NamesTheStageLosingMost) {
    struct Case {
        std::vector<VerdictSample> samples;
        std::string verdict;
    };
    // Rates below 10 keep one decimal, as in 38 / 4 = 9.5, and larger ones are rounded, as in 12.4
    // to 12. The span is rounded too: 1 + 1 + 1.5 s is shown as 4 s. A loss entry of 0 packets
    // counts as no loss.
    const std::vector<Case> cases = {
        {{}, "verdict: no loss in the last 0 s"},
        {{{1.0, {}}, {1.0, {}}, {1.5, {loss(LossStage::Softnet, "cpu 2", 0)}}},
         "verdict: no loss in the last 4 s"},
        {{{1.0, {loss(LossStage::Softnet, "cpu 1", 965)}}},
         "verdict: losing 965/s at softnet, cpu 1: the CPU's backlog is full; spread the load "
         "(RPS/RSS) or raise net.core.netdev_max_backlog"},
        // Summed over the samples and divided by all their seconds.
        {{{1.0, {loss(LossStage::UdpReceive, "", 3000)}},
          {2.0, {loss(LossStage::UdpReceive, "", 3000), loss(LossStage::Softnet, "cpu 0", 5000)}}},
         "verdict: losing 2000/s at udp receive buffer: a receiver reads too slowly for its "
         "traffic; read faster or raise its SO_RCVBUF (net.core.rmem_max)"},
        // Places of one stage are apart: two CPUs of 600 lose less than one listener of 1000.
        {{{1.0,
           {loss(LossStage::Softnet, "cpu 0", 600), loss(LossStage::Softnet, "cpu 1", 600),
            loss(LossStage::TcpListen, "", 1000)}}},
         "verdict: losing 1000/s at tcp listen: a server accepts too slowly; accept faster or "
         "raise its listen backlog and net.core.somaxconn"},
        // Equal losses: the stage a packet meets first.
        {{{2.0, {loss(LossStage::Qdisc, "veth1", 1), loss(LossStage::Ring, "eth0", 1)}}},
         "verdict: losing 0.5/s at the receive ring, eth0: the card's ring is full before the "
         "driver empties it; larger rings (ethtool -G), interrupt moderation, more queues"},
        {{{4.0, {loss(LossStage::Conntrack, "", 38)}}},
         "verdict: losing 9.5/s at conntrack: the connection tracking table is full; raise "
         "net.netfilter.nf_conntrack_max or shorten its timeouts"},
        // An interface's control bytes are shown as the report shows them.
        {{{1.0, {loss(LossStage::TxDrop, "e\x1bx", 12.4)}}},
         "verdict: losing 12/s at tx drop, e?x: the driver refused the packet or the device is "
         "down; the link itself"},
    };
    for (const Case& c : cases) {
        // A new queue per case keeps one case's losses out of the next one's sums.
        std::deque<VerdictSample> recent;
        for (const VerdictSample& s : c.samples)
            push_verdict_sample(recent, s);
        EXPECT_EQ(verdict_text(recent), c.verdict);
    }
}

TEST(Verdict, LooksBackOverTheLastFewSamplesOnly) {
    std::deque<VerdictSample> recent;
    // The only loss goes in first, so the kVerdictSamples quiet samples that follow push out
    // exactly this one.
    push_verdict_sample(recent, {1.0, {loss(LossStage::UdpSend, "", 100)}});
    for (std::size_t i = 0; i < kVerdictSamples; ++i)
        push_verdict_sample(recent, {1.0, {}});
    EXPECT_EQ(recent.size(), kVerdictSamples);
    EXPECT_EQ(verdict_text(recent), "verdict: no loss in the last 5 s");
}

TEST(Verdict, StageLossesOfTheFigures) {
    StageFigures f;
    // Each pair is a CPU and its new drops, and each becomes a loss with its own place.
    f.cpu_drops = {{1, 965}, {3, 2}};
    f.udp_ok = f.tcp_ok = f.conntrack_loaded = true;
    f.udp_rcvbuf.increase = 7;
    f.listen_overflows.increase = 60;
    // The kernel counts an overflow among the listen drops as well, so the stage reports 61 and
    // not 60 + 61.
    f.listen_drops.increase = 61;
    f.conntrack_drop.increase = 4;
    // Early drops are left out of the conntrack loss: the expected 5 is 4 drops + 1 failed insert,
    // without these 100.
    f.conntrack_early_drop.increase = 100;
    f.conntrack_insert_failed.increase = 1;
    std::vector<std::string> seen;
    for (const StageLoss& l : stage_losses(f))
        seen.push_back(std::string(loss_stage_name(l.stage)) + "|" + l.place + "|" +
                       std::to_string(static_cast<int>(l.packets)));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"softnet|cpu 1|965", "softnet|cpu 3|2", "conntrack||5",
                                        "tcp listen||61", "udp receive buffer||7"}));
    // A stage whose file is not there loses nothing.
    f.udp_ok = f.tcp_ok = f.conntrack_loaded = false;
    EXPECT_EQ(stage_losses(f).size(), 2u);
}

} // namespace

namespace {

// One watch is carried through five samples. The last argument, 3, limits each history, while the
// verdict looks back over more samples, so the two forget a loss at different times.
TEST(StageWatch, VerdictAndHistoriesAcrossSamples) {
    StageWatch watch;
    StageReading r;
    r.udp_ok = r.tcp_ok = true;
    // The first reading has nothing to be compared with, so it adds its second to the verdict's
    // span but no loss.
    sample_stages(watch, r, 1.0, {}, 3);
    EXPECT_EQ(watch.verdict, "verdict: no loss in the last 1 s");
    r.listen_overflows = 40; // the first increase after the watch's first reading
    r.listen_drops = 41;
    sample_stages(watch, r, 2.0, {loss(LossStage::Qdisc, "vA", 10)}, 3);
    // Over 2 s the 41 drops make 20.5/s, shown as 21.
    EXPECT_EQ(watch.lines[3], "tcp listen: overflows=40 (+20/s) drops=41 (+21/s)");
    // The verdict divides by the whole span instead: 41 drops over 1 + 2 s is 13.7, shown as 14.
    // The 10 qdisc drops come to less.
    EXPECT_EQ(watch.verdict.substr(0, 37), "verdict: losing 14/s at tcp listen: a");
    // The same reading again means no increase, and three such samples fill the history and push
    // the loss out of it.
    for (int i = 0; i < 3; ++i)
        sample_stages(watch, r, 1.0, {}, 3);
    const StageHistory& listen = watch.histories[static_cast<int>(GraphStage::TcpListen)];
    EXPECT_STREQ(listen.name, "tcp listen/s");
    EXPECT_EQ(listen.values, (std::vector<double>{0.0, 0.0, 0.0}));
    // Nothing left in the history is above zero, so the graph is quiet although the verdict below
    // still names the stage.
    EXPECT_FALSE(stage_dropped(listen));
    // Five samples back: 41 drops over 6 s still lead 10 qdisc drops.
    EXPECT_EQ(watch.verdict.substr(0, 38), "verdict: losing 6.8/s at tcp listen: a");
    // The reset has to clear the previous reading along with the histories, or the next sample
    // would be compared with a reading from before it.
    reset_stage_watch(watch);
    EXPECT_FALSE(watch.have_previous);
    EXPECT_TRUE(watch.histories[0].values.empty());
}

} // namespace

namespace {

// The index stays 0, so compute_sample matches these records by name.
InterfaceStats record(const char* name, uint64_t missed, uint64_t qdisc_drops) {
    InterfaceStats s{};
    std::snprintf(s.name, sizeof s.name, "%s", name);
    s.rx_missed_errors = missed;
    s.qdisc_drops = qdisc_drops;
    return s;
}

// The interfaces' part of the verdict comes from the sample's rows: qdisc drops count only
// where both readings' qdisc figures were tc's.
TEST(StageWatch, InterfaceLossesOfASample) {
    const InterfaceStats prev[] = {record("eth0", 10, 100), record("vA", 0, 5)};
    const InterfaceStats fresh[] = {record("eth0", 30, 160), record("vA", 0, 9)};
    // One flag per interface, in the order of the readings. It is false for vA, so its rise from 5
    // to 9 must not appear as a qdisc loss.
    const std::vector<bool> known = {true, false};
    const SampleFigures f = compute_sample(prev, 2, fresh, 2, {}, {}, 2.0, &known);
    std::vector<std::string> seen;
    // The losses are packets over the 2 s, not rates: eth0 gives 30 - 10 = 20 missed and 160 - 100
    // = 60 at the qdisc.
    for (const StageLoss& l : interface_losses(f.rows, 2.0))
        seen.push_back(std::string(loss_stage_name(l.stage)) + "|" + l.place + "|" +
                       std::to_string(static_cast<int>(l.packets)));
    EXPECT_EQ(seen, (std::vector<std::string>{"the receive ring|eth0|20", "qdisc|eth0|60"}));
}

} // namespace
