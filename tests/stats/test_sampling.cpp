// Tests of the per-sample maths: matching, clamped increases, R and D, ranking, selection,
// the "Top:" limit, peak, total and the bounded histories, all on made-up readings.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stats/monitor_view.h"
#include "stats/report.h"
#include "stats/watch.h"
#include "tests/support/sample_reading.h"

namespace {

// Feeds pairs of made-up readings to compute_sample and checks the rates, increases and ranked
// rows that come back, then what apply_sample adds to a MonitorState. A Reading lists name, rx,
// tx, missed, FIFO, qdisc drops and backlog, and counters left out are 0. The two hold functions
// change the fresh table in place, so they have to run before the sample is computed. row_named
// finds a row wherever ranking put it; its pointer leads into the figures' own rows, or is null
// when the name is absent.
const InterfaceRow* row_named(const SampleFigures& f, const std::string& name) {
    for (const InterfaceRow& r : f.rows)
        if (r.name == name) return &r;
    return nullptr;
}

// wlan0 adds 3 + 1 + 2 + 3 = 9 and eth0 adds 1, which makes the 10. Pairing by position would
// compare wlan0's 8 with eth0's 10.
TEST(ComputeSample, MatchesInterfacesByNameWhateverTheirOrder) {
    Reading prev{{"eth0", 10, 20, 0, 0}, {"wlan0", 5, 0, 0, 0}};
    Reading fresh{{"wlan0", 8, 1, 2, 3}, {"eth0", 11, 20, 0, 0}};
    SampleFigures f = sample(prev, fresh);
    ASSERT_EQ(f.rows.size(), 2u);
    const InterfaceRow* w = row_named(f, "wlan0");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->rx_drop_rate, 3.0);
    EXPECT_EQ(w->tx_drop_rate, 1.0);
    EXPECT_EQ(w->rx_missed_rate, 2.0);
    EXPECT_EQ(w->fifo_error_rate, 3.0);
    EXPECT_EQ(row_named(f, "eth0")->rx_drop_rate, 1.0);
    EXPECT_EQ(f.drop_rate, 10.0);
    EXPECT_EQ(f.drop_increase, 10u);
}

// The fresh names differ from eth0 in case, by a trailing blank and by a shorter length. Any of
// them matched by mistake would show a rate of 50.
TEST(ComputeSample, NamesMatchByteForByte) {
    Reading prev{{"eth0", 100}};
    Reading fresh{{"ETH0", 150}, {"eth0 ", 150}, {"eth", 150}};
    SampleFigures f = sample(prev, fresh);
    for (const InterfaceRow& r : f.rows)
        EXPECT_EQ(r.rx_drop_rate, 0.0) << r.name;
    EXPECT_EQ(f.drop_increase, 0u);
}

// Against the first record the increase is 15 - 10 = 5; against the second, 90, it would be
// clamped to 0.
TEST(ComputeSample, DuplicateNameInPreviousReadingUsesTheFirst) {
    Reading prev{{"eth0", 10}, {"eth0", 90}};
    Reading fresh{{"eth0", 15}};
    SampleFigures f = sample(prev, fresh);
    EXPECT_EQ(f.rows[0].rx_drop_rate, 5.0);
    EXPECT_EQ(f.drop_increase, 5u);
}

// veth9 has no earlier value to compare with, so its 500 + 400 + 3 + 2 + 7 = 912 appear as its
// total but not as new drops. The 2 comes from eth0 alone.
TEST(ComputeSample, NewInterfaceHasRatesZeroAndAddsNothingToTotal) {
    Reading prev{{"eth0", 10}};
    Reading fresh{{"eth0", 12}, {"veth9", 500, 400, 3, 2, 7}};
    SampleFigures f = sample(prev, fresh);
    const InterfaceRow* v = row_named(f, "veth9");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->rx_drop_rate + v->tx_drop_rate + v->rx_missed_rate + v->fifo_error_rate, 0.0);
    EXPECT_EQ(v->drop_total, 912u);
    EXPECT_EQ(f.drop_increase, 2u);
    EXPECT_EQ(f.drop_rate, 2.0);
}

TEST(ComputeSample, EmptySnapshotGivesZeroRatesAndNoIncrease) {
    Reading prev{};
    Reading fresh{{"eth0", 12, 3}};
    SampleFigures f = sample(prev, fresh);
    EXPECT_EQ(f.drop_rate, 0.0);
    EXPECT_EQ(f.drop_increase, 0u);
    EXPECT_EQ(f.rows[0].drop_total, 15u);
}

// Rows come from the fresh reading, so gone0 has none, and its 1000 old drops are not taken off
// the sum either.
TEST(ComputeSample, VanishedInterfaceLeavesNoRowAndNoIncrease) {
    Reading prev{{"eth0", 10}, {"gone0", 1000}};
    Reading fresh{{"eth0", 10}};
    SampleFigures f = sample(prev, fresh);
    ASSERT_EQ(f.rows.size(), 1u);
    EXPECT_EQ(f.rows[0].name, "eth0");
    EXPECT_EQ(f.drop_increase, 0u);
}

// Each row: previous and fresh counters of one interface, then the expected rates, R and D.
struct DecreaseCase {
    const char* what;
    Counters prev, fresh;
    // r is checked against device_rate, which leaves the qdisc drops out, while d includes them:
    // with all five counters up, r is 1 + 2 + 3 + 4 = 10 and d is 15.
    double rx_rate, tx_rate, r;
    uint64_t d;
};

// Each counter is clamped at 0 by itself before the sum. When rx falls by 100 and tx rises by 30,
// the result is 30; clamping the difference of the sums would give 0 and hide the tx drops.
TEST(ComputeSample, ACounterThatGoesBackAddsNothingAndHidesNoOtherCountersDrops) {
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    const DecreaseCase cases[] = {
        {"rx down alone", {"eth0", 100, 5}, {"eth0", 40, 5}, 0, 0, 0, 0},
        {"rx down, tx up 100", {"eth0", 100, 5}, {"eth0", 40, 105}, 0, 100, 100, 100},
        {"everything reset", {"eth0", 100, 50, 9, 9, 9}, {"eth0", 1, 1, 0, 0, 0}, 0, 0, 0, 0},
        {"tx up by less than rx fell", {"eth0", 100, 0}, {"eth0", 0, 30}, 0, 30, 30, 30},
        // A root qdisc replaced: its drops restart at 0 while rx drops go on.
        {"qdisc back to 0, rx up 50",
         {"eth0", 1000, 0, 0, 0, 4074},
         {"eth0", 1050, 0, 0, 0, 0},
         50,
         0,
         50,
         50},
        {"qdisc back and rising again",
         {"eth0", 0, 0, 0, 0, 4074},
         {"eth0", 0, 0, 0, 0, 12},
         0,
         0,
         0,
         0},
        {"each of the five up", {"eth0", 1, 2, 3, 4, 5}, {"eth0", 2, 4, 6, 8, 10}, 1, 2, 10, 15},
        {"missed and FIFO down, qdisc up",
         {"eth0", 0, 0, 70, 80, 10},
         {"eth0", 0, 0, 7, 8, 30},
         0,
         0,
         0,
         20},
        // The sum of the counters wraps to a smaller value while tx rises.
        {"sum wraps, tx up 10", {"eth0", max, 0}, {"eth0", max, 10}, 0, 10, 10, 10},
    };
    for (const DecreaseCase& c : cases) {
        SampleFigures f = sample(Reading{c.prev}, Reading{c.fresh});
        SCOPED_TRACE(c.what);
        EXPECT_EQ(f.rows[0].rx_drop_rate, c.rx_rate);
        EXPECT_EQ(f.rows[0].tx_drop_rate, c.tx_rate);
        EXPECT_EQ(f.device_rate, c.r);
        // Readings a second apart: R counts the very drops that D does, qdisc ones included.
        EXPECT_EQ(f.drop_rate, static_cast<double>(c.d));
        EXPECT_EQ(f.drop_increase, c.d);
        // The increase of a single pair of records has to agree with the one inside the sample, as
        // both are the same D.
        EXPECT_EQ(drop_increase_of(Reading{c.prev}.table[0], Reading{c.fresh}.table[0]), c.d);
    }
}

// The 305 are 5 rx drops and 300 qdisc drops; false as the third argument leaves the 5.
TEST(DropIncrease, LeavesTheQdiscDropsOutWhenAsked) {
    const Reading prev{{"eth0", 10, 0, 0, 0, 100}}, fresh{{"eth0", 15, 0, 0, 0, 400}};
    EXPECT_EQ(drop_increase_of(prev.table[0], fresh.table[0]), 305u);
    EXPECT_EQ(drop_increase_of(prev.table[0], fresh.table[0], false), 5u);
}

// Per fresh interface: its qdisc figures after the hold and whether they count as known.
struct Held {
    const char* name;
    uint64_t drops, backlog;
    bool known;
};

// The fresh table has another order than the previous one, so figures must be carried over by
// name. eth1's 70 is held although it was not known before, and it stays marked as unknown:
// holding a figure does not make it known.
TEST(HoldQdiscFigures, AFailedReadKeepsThePreviousFiguresOfEachInterfaceStillThere) {
    const Reading prev{
        {"eth0", 0, 0, 0, 0, 4000, 300}, {"eth1", 0, 0, 0, 0, 70, 0}, {"gone0", 0, 0, 0, 0, 9, 9}};
    // Runs parallel to the previous table: entry i says whether the qdisc figures of record i were
    // known.
    const std::vector<bool> prev_known = {true, false, true};
    struct Case {
        const char* what;
        bool tc_answered;
        std::vector<Held> want;
    } const cases[] = {
        {"tc answered: its own figures, all known",
         true,
         {{"new0", 5, 6, true}, {"eth1", 71, 1, true}, {"eth0", 4100, 200, true}}},
        {"tc failed: held as far as they were known, a new interface unknown at 0",
         false,
         {{"new0", 0, 0, false}, {"eth1", 70, 0, false}, {"eth0", 4000, 300, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // What the readers leave: tc's figures when it answered, 0 when it did not.
        Reading fresh{{"new0", 0, 0, 0, 0, 5, 6},
                      {"eth1", 0, 0, 0, 0, 71, 1},
                      {"eth0", 0, 0, 0, 0, 4100, 200}};
        if (!c.tc_answered)
            for (int i = 0; i < fresh.count; ++i)
                fresh.table[i].qdisc_drops = fresh.table[i].qdisc_backlog = 0;
        // Starts empty; the call has to give it one entry for each fresh interface, in the fresh
        // order. The size is asserted before the loop because indexing past the end would be
        // undefined.
        std::vector<bool> known;
        hold_qdisc_figures(fresh.table.data(), fresh.count, c.tc_answered, prev.table.data(),
                           prev.count, prev_known, known);
        ASSERT_EQ(known.size(), static_cast<size_t>(fresh.count));
        for (int i = 0; i < fresh.count; ++i) {
            SCOPED_TRACE(c.want[i].name);
            EXPECT_STREQ(fresh.table[i].name, c.want[i].name);
            EXPECT_EQ(fresh.table[i].qdisc_drops, c.want[i].drops);
            EXPECT_EQ(fresh.table[i].qdisc_backlog, c.want[i].backlog);
            EXPECT_EQ(known[i], c.want[i].known);
        }
    }
}

TEST(ComputeSample, QdiscDropsOfAPreviousReadingWithoutTcFiguresAddNothing) {
    // The previous reading's tc read failed with nothing to hold: eth0's 4074 drops since the
    // qdisc was created are not new; its 7 rx drops are.
    const Reading prev{{"eth0", 10, 0, 0, 0, 0}, {"eth1", 0, 0, 0, 0, 100}};
    const Reading fresh{{"eth0", 17, 0, 0, 0, 4074}, {"eth1", 0, 0, 0, 0, 130}};
    const std::vector<bool> prev_known = {false, true};
    const SampleFigures f = compute_sample(prev.table.data(), prev.count, fresh.table.data(),
                                           fresh.count, {}, {}, 1.0, &prev_known);
    // eth0 gives 17 - 10 = 7 rx drops, and eth1, whose figure was known, gives 130 - 100 = 30.
    // Counting eth0's qdisc drops from 0 would make it 4111.
    EXPECT_EQ(f.drop_increase, 7u + 30u);
    // Only the increase is held back; the row still shows the full count.
    EXPECT_EQ(row_named(f, "eth0")->qdisc_drops, 4074u);
}

// The backlog grows by 1000 but is a queue's present length, not a count of drops, so it enters
// neither the increase nor the total of 7 + 150 = 157.
TEST(ComputeSample, QdiscDropsCountInTheRateAndThePeakAsInTheTotal) {
    Reading prev{{"eth0", 7, 0, 0, 0, 100, 3000}};
    Reading fresh{{"eth0", 7, 0, 0, 0, 150, 4000}};
    SampleFigures f = sample(prev, fresh);
    EXPECT_EQ(f.device_rate, 0.0);
    EXPECT_EQ(f.qdisc_rate, 50.0);
    EXPECT_EQ(f.drop_rate, 50.0);
    EXPECT_EQ(f.rows[0].qdisc_drop_rate, 50.0);
    EXPECT_EQ(f.rows[0].drop_increase, 50u);
    EXPECT_EQ(f.drop_increase, 50u);
    EXPECT_EQ(f.rows[0].qdisc_drops, 150u);
    EXPECT_EQ(f.rows[0].qdisc_backlog, 4000u);
    EXPECT_EQ(f.rows[0].drop_total, 157u);

    MonitorState state;
    apply_sample(state, f);
    EXPECT_EQ(state.total_drops, 50u);
    // The peak follows drop_rate, qdisc drops included. The histories keep the two parts apart: 0
    // from the device counters, 50 from the qdisc.
    EXPECT_EQ(state.peak_drop_rate, 50.0);
    EXPECT_EQ(state.drop_history, (std::vector<double>{0.0}));
    EXPECT_EQ(state.qdisc_history, (std::vector<double>{50.0}));
    EXPECT_EQ(state.rows[0].recent_drops, 50u);
}

// max + 3 goes past 2^64 and leaves 2. The wrap is accepted for the total, since unsigned addition
// defines it.
TEST(ComputeSample, DropTotalIsSummedModulo2To64) {
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    Reading fresh{{"big0", max, 3}};
    SampleFigures f = sample(Reading{}, fresh);
    EXPECT_EQ(f.rows[0].drop_total, 2u);
}

TEST(ComputeSample, RowsAreRankedByTotalAsUnsignedValues) {
    const uint64_t huge = (uint64_t{1} << 63) + 5; // negative if read as signed
    Reading fresh{{"small", 1}, {"zero"}, {"huge", huge}, {"mid", 500}};
    SampleFigures f = sample(Reading{}, fresh);
    ASSERT_EQ(f.rows.size(), 4u);
    EXPECT_EQ(f.rows[0].name, "huge");
    EXPECT_EQ(f.rows[1].name, "mid");
    EXPECT_EQ(f.rows[2].name, "small");
    EXPECT_EQ(f.rows[3].name, "zero");
    EXPECT_TRUE(compare_rows_by_total(f.rows[0], f.rows[1]));
    // A row must not come before itself: a comparison used for sorting has to be strict, and
    // std::sort has undefined behaviour without that.
    EXPECT_FALSE(compare_rows_by_total(f.rows[1], f.rows[1]));
}

TEST(ComputeSample, LargeTablesAreMatched) {
    constexpr int kSize = 1000;
    Reading prev{}, fresh{};
    prev.table.resize(kSize);
    fresh.table.resize(kSize);
    // The count is kept apart from the table's size and has to be set as well; it is what tells
    // the computation how many records are in use.
    prev.count = fresh.count = kSize;
    for (int i = 0; i < kSize; ++i) {
        std::snprintf(prev.table[i].name, sizeof prev.table[i].name, "if%d", i);
        // The fresh table lists them in reverse order.
        InterfaceStats& f = fresh.table[kSize - 1 - i];
        std::snprintf(f.name, sizeof f.name, "if%d", i);
        prev.table[i].rx_dropped = 10;
        f.rx_dropped = 10 + static_cast<uint64_t>(i);
    }
    SampleFigures f = sample(prev, fresh);
    ASSERT_EQ(f.rows.size(), 1000u);
    // Interface i rises by i, so the sum of 0 to 999 is 499500. A single wrong pairing among the
    // 1000 would also show in if999's place at the top, or in this sum.
    EXPECT_EQ(f.drop_increase, 999u * 1000u / 2u);
    EXPECT_EQ(f.rows[0].name, "if999");
}

// The first previous record with the same 64 name bytes, as a plain search finds it.
int first_match(const InterfaceStats* table, int count, const InterfaceStats& wanted) {
    // strncmp stops at a shared NUL, so bytes behind it play no part, and the bound keeps a name
    // that fills all 64 bytes from being read past its array. Records from count onwards are not
    // searched.
    for (int i = 0; i < count; ++i)
        if (std::strncmp(table[i].name, wanted.name, sizeof wanted.name) == 0) return i;
    return -1;
}

// Random names from a small pool, so that duplicates, shared prefixes, the empty name and names
// filling all 64 bytes without a NUL all occur, on full and partly filled tables.
TEST(ComputeSample, TheNameLookupFindsWhatASearchFromTheStartFinds) {
    // A fixed seed gives the same sequence on each run, so a failing round can be repeated.
    std::mt19937 random(20240611);
    std::vector<std::array<char, 64>> pool;
    for (const char* short_name : {"", "a", "b", "ab", "ba", "eth0", "eth00", "lo"}) {
        std::array<char, 64> n{};
        std::snprintf(n.data(), n.size(), "%s", short_name);
        pool.push_back(n);
    }
    for (char last : {'x', 'y'}) {
        std::array<char, 64> full;
        full.fill('q');
        // The two full names differ in their last byte alone, so a lookup that hashes or compares
        // only 63 bytes would mix them up with each other and with the cut one.
        full[63] = last; // 64 bytes, no NUL
        pool.push_back(full);
        std::array<char, 64> cut = full;
        cut[63] = '\0'; // the same first 63 bytes, then the end
        pool.push_back(cut);
    }
    for (int i = 0; i < 40; ++i) {
        std::array<char, 64> n{};
        std::snprintf(n.data(), n.size(), "veth%d", i);
        pool.push_back(n);
    }
    constexpr int kRoom = 200;
    Reading prev{}, fresh{};
    prev.table.resize(kRoom);
    fresh.table.resize(kRoom);
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        // Gives 0 to 200, both ends included, so empty and completely full tables can occur.
        prev.count = static_cast<int>(random() % (kRoom + 1));
        fresh.count = static_cast<int>(random() % (kRoom + 1));
        // Fills the whole table, also behind count: the stale records there carry real names, and
        // a lookup that ran too far would find them.
        for (int i = 0; i < kRoom; ++i) {
            InterfaceStats& p = prev.table[i];
            std::memcpy(p.name, pool[random() % pool.size()].data(), sizeof p.name);
            // At most 199000, below the fresh value of 1000000, so no increase is clamped and each
            // one points to a single record: a match with record 3 gives 997000.
            p.rx_dropped = static_cast<uint64_t>(i) * 1000; // tells which record was matched
            InterfaceStats& f = fresh.table[i];
            std::memcpy(f.name, pool[random() % pool.size()].data(), sizeof f.name);
            f.rx_dropped = 1000000;
            f.tx_queue_len = static_cast<uint64_t>(i); // tells the fresh record of a row
        }
        const SampleFigures got = sample(prev, fresh);
        ASSERT_EQ(got.rows.size(), static_cast<size_t>(fresh.count));
        uint64_t want_d = 0;
        for (const InterfaceRow& row : got.rows) {
            // Ranking has moved the rows, so the index stored as queue length leads back to the
            // fresh record.
            const InterfaceStats& f = fresh.table[row.tx_queue_len];
            EXPECT_EQ(row.name, std::string(f.name, strnlen(f.name, sizeof f.name)));
            const int m = first_match(prev.table.data(), prev.count, f);
            // No match must give 0, not 1000000; that larger value belongs to a match with record
            // 0.
            const double want = m < 0 ? 0.0 : 1000000.0 - 1000.0 * m;
            EXPECT_EQ(row.rx_drop_rate, want)
                << "round " << round << ", fresh " << row.tx_queue_len;
            if (m >= 0) want_d += 1000000 - 1000 * static_cast<uint64_t>(m);
            compared += m >= 0;
        }
        EXPECT_EQ(got.drop_increase, want_d) << "round " << round;
    }
    // Without this the test would also pass if hardly any name were found in both tables.
    EXPECT_GT(compared, 1000); // matches were actually looked up and found
}

// A reading that is not valid on either side gives 0 for both figures. In the last case dropped
// falls from 10 to 3 and is clamped, while squeezed still counts its 9 - 4 = 5.
TEST(ComputeSample, SoftnetIncreasesNeedBothReadingsAndAreClamped) {
    struct Case {
        SoftnetReading prev, fresh;
        uint64_t dropped, squeezed;
    } const cases[] = {
        {{10, 4, true}, {15, 6, true}, 5, 2},
        {{10, 4, false}, {15, 6, true}, 0, 0},
        {{10, 4, true}, {0, 0, false}, 0, 0},
        {{10, 4, true}, {3, 9, true}, 0, 5},
    };
    for (const Case& c : cases) {
        SampleFigures f = sample(Reading{}, Reading{}, c.prev, c.fresh);
        EXPECT_EQ(f.softnet_dropped_increase, c.dropped);
        EXPECT_EQ(f.softnet_squeezed_increase, c.squeezed);
        // The rate comes from the dropped packets alone; squeezed has no part in it.
        EXPECT_EQ(f.softnet_rate, static_cast<double>(c.dropped));
    }
}

TEST(ComputeSample, RatesAreIncreasesPerSecondBetweenTheReadings) {
    // fx0 rises by 1000 rx, 200 tx, 40 missed and 20 FIFO errors and 300 qdisc drops; the
    // softnet sums by 600 and 60.
    const Reading prev{{"fx0", 100, 10, 0, 0, 5}};
    const Reading fresh{{"fx0", 1100, 210, 40, 20, 305}};
    const SoftnetReading prev_net{1000, 100, true}, fresh_net{1600, 160, true};
    struct Case {
        double seconds;
        double per_second; // what one counted drop weighs in a rate
    } const cases[] = {
        {1.0, 1.0},
        {4.0, 0.25},
        {5.5, 1.0 / 5.5},
        {0.5, 2.0},
        // no usable time between the readings: taken as one second
        {0.0, 1.0},
        {-3.0, 1.0},
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {std::numeric_limits<double>::infinity(), 1.0},
    };
    // The factors such as 1 / 5.5 have no exact binary value, so rates are compared with
    // EXPECT_DOUBLE_EQ, which allows a few units in the last place. Whole counts are compared
    // exactly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const SampleFigures f = compute_sample(prev.table.data(), prev.count, fresh.table.data(),
                                               fresh.count, prev_net, fresh_net, c.seconds);
        ASSERT_EQ(f.rows.size(), 1u);
        EXPECT_DOUBLE_EQ(f.rows[0].rx_drop_rate, 1000 * c.per_second);
        EXPECT_DOUBLE_EQ(f.rows[0].tx_drop_rate, 200 * c.per_second);
        EXPECT_DOUBLE_EQ(f.rows[0].rx_missed_rate, 40 * c.per_second);
        EXPECT_DOUBLE_EQ(f.rows[0].fifo_error_rate, 20 * c.per_second);
        EXPECT_DOUBLE_EQ(f.rows[0].qdisc_drop_rate, 300 * c.per_second);
        EXPECT_DOUBLE_EQ(f.device_rate, 1260 * c.per_second);
        // The device part is 1000 + 200 + 40 + 20 = 1260, and the 300 qdisc drops make it 1560.
        // Over 4 seconds that is a rate of 390.
        EXPECT_DOUBLE_EQ(f.drop_rate, 1560 * c.per_second);
        EXPECT_DOUBLE_EQ(f.softnet_rate, 600 * c.per_second);
        // Whole increases and cumulative figures are not divided.
        EXPECT_EQ(f.drop_increase, 1560u);
        EXPECT_EQ(f.softnet_dropped_increase, 600u);
        EXPECT_EQ(f.softnet_squeezed_increase, 60u);
        EXPECT_EQ(f.rows[0].qdisc_drops, 305u);
        EXPECT_EQ(f.rows[0].drop_total, 1675u);
    }
}

// 3 / 1.003 is about 2.99, which cutting off would turn into 2. An interval of 0 counts as one
// second, so 7 stays 7 and nothing is divided by 0.
TEST(PerSecond, RoundsTheIncreasePerSecondToTheNearest) {
    EXPECT_EQ(per_second(5500, 5.5), 1000u);
    EXPECT_EQ(per_second(3, 1.003), 3u);
    EXPECT_EQ(per_second(5, 2.0), 3u); // 2.5 rounds away from zero
    EXPECT_EQ(per_second(7, 0.0), 7u);
    EXPECT_EQ(per_second(0, 4.0), 0u);
}

TEST(SelectRows, FiltersZeroTotalsUnlessShowAllAndStopsAtTheLimit) {
    std::vector<InterfaceRow> ranked(5);
    // In falling order, as ranking leaves them, so the rows that pass the filter are the first
    // two.
    const uint64_t totals[] = {90, 50, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        ranked[i].name = "r" + std::to_string(i);
        ranked[i].drop_total = totals[i];
    }
    EXPECT_EQ(select_rows(ranked, 20, false).size(), 2u);
    EXPECT_EQ(select_rows(ranked, 20, true).size(), 5u);
    EXPECT_EQ(select_rows(ranked, 3, true).size(), 3u);
    ASSERT_EQ(select_rows(ranked, 1, false).size(), 1u);
    EXPECT_EQ(select_rows(ranked, 1, false)[0].name, "r0");
    // Only rows with a total of 0 are left, so without show-all the selection is empty however
    // large the limit is.
    std::vector<InterfaceRow> quiet(ranked.begin() + 2, ranked.end());
    EXPECT_TRUE(select_rows(quiet, 20, false).empty());
}

// Leading white space and one sign are accepted, and reading stops at the first other character.
// Text without a number counts as 0 and is raised to 1; digits beyond the integer range must end
// at 128 or 1 instead of wrapping.
TEST(TopLimit, ReadsLikeAtolAndClamps) {
    struct Case {
        const char* text;
        int limit;
    } const cases[] = {
        {"", 1},
        {"abc", 1},
        {"500", 128},
        {"-3", 1},
        {" 7x", 7},
        {"20", 20},
        {"128", 128},
        {"129", 128},
        {"0", 1},
        {"+5", 5},
        {"\t\n 12", 12},
        {"- 5", 1},
        {"--5", 1},
        {"3 4", 3},
        {"99999999999999999999999999999999999999", 128},
        {"-99999999999999999999999999999999999999", 1},
        {"00000000000000000000000000000000000042", 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_top_limit(c.text), c.limit) << '"' << c.text << '"';

    // The view is shared by the whole program, so the text is put back afterwards for later tests.
    // The check in between is an EXPECT, which lets the restoring line run even if it fails.
    MonitorView& view = monitor_view();
    const std::string saved = view.top_text;
    view.top_text = " 7x";
    EXPECT_EQ(top_limit(), 7);
    view.top_text = saved;
}

TEST(ApplySample, PeakRisesOnlyOnAGreaterRateAndTotalAccumulates) {
    MonitorState state;
    SampleFigures f;
    f.device_rate = f.drop_rate = 4.0;
    f.drop_increase = 3;
    apply_sample(state, f);
    EXPECT_EQ(state.peak_drop_rate, 4.0);
    f.drop_rate = 4.0; // equal: unchanged
    f.drop_increase = 2;
    apply_sample(state, f);
    f.device_rate = f.drop_rate = 1.0;
    // drop_increase is still 2 from the step before, so the total is 3 + 2 + 2 = 7, while the
    // lower rate leaves the peak at 4.
    apply_sample(state, f);
    EXPECT_EQ(state.peak_drop_rate, 4.0);
    EXPECT_EQ(state.total_drops, 7u);
    EXPECT_EQ(state.sample_count, 3);
    // The history takes device_rate, one entry per sample, whether or not the peak moved. The
    // softnet history grows in step with it, even with a rate of 0.
    EXPECT_EQ(state.drop_history, (std::vector<double>{4.0, 4.0, 1.0}));
    EXPECT_EQ(state.softnet_history.size(), 3u);
}

// The increases are printed as passed in, and all four figures keep their 20 digits at the largest
// value. An invalid reading replaces the whole text, so its 12 and 3 do not appear.
TEST(SoftnetStatus, FormatsTheFiguresOrSaysNotAvailable) {
    EXPECT_EQ(softnet_status_text({12, 3, true}, 2, 1),
              "softnet backlog: dropped=12 (+2/s) time_squeezed=3 (+1/s)");
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    EXPECT_EQ(softnet_status_text({max, max, true}, max, max),
              "softnet backlog: dropped=18446744073709551615 (+18446744073709551615/s) "
              "time_squeezed=18446744073709551615 (+18446744073709551615/s)");
    EXPECT_EQ(softnet_status_text({12, 3, false}, 0, 0),
              "softnet backlog: /proc/net/softnet_stat not available");
}

} // namespace

// A device counter that could not be read holds its last good value and adds nothing; with no
// good value known it adds nothing either, and the next good read compares with the last good
// one, not with 0.
TEST(HoldUnreadCounters, AFailedReadInventsNothing) {
    // After the hold, a set bit means that no good value is known. It is cleared when the last
    // good value was put in, and it stays set when the previous reading had none.
    struct Case {
        const char* what;
        uint64_t prev_rx;
        uint8_t prev_unread;
        uint64_t fresh_rx; // what the reader left (0 when it could not read)
        uint8_t fresh_unread;
        uint64_t held_rx;
        uint8_t held_unread;
        uint64_t increase;
    } const cases[] = {
        {"both read", 1000, 0, 1100, 0, 1100, 0, 100},
        {"fresh unread: the last good value, nothing added", 1000, 0, 0, kUnreadRxDropped, 1000, 0,
         0},
        {"both unread: still unknown, nothing added", 0, kUnreadRxDropped, 0, kUnreadRxDropped, 0,
         kUnreadRxDropped, 0},
        {"read again after an unknown one: nothing added yet", 0, kUnreadRxDropped, 1500, 0, 1500,
         0, 0},
        {"another counter unread: this one still counts", 1000, 0, 1100, kUnreadTxDropped, 1100, 0,
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reading prev{{"eth0", c.prev_rx, 0, 0, 0, 0, 0}};
        // The mark has to reach compute_sample with the previous record: without it, the step from
        // an unknown 0 to 1500 would count as 1500 new drops.
        prev.table[0].unread = c.prev_unread;
        Reading fresh{{"eth0", c.fresh_rx, 0, 0, 0, 0, 0}};
        fresh.table[0].unread = c.fresh_unread;
        // Works in place on the fresh table and must come before compute_sample, which would
        // otherwise see the 0 of an unread counter instead of the held 1000.
        hold_unread_counters(fresh.table.data(), fresh.count, prev.table.data(), prev.count);
        EXPECT_EQ(fresh.table[0].rx_dropped, c.held_rx);
        // Masked to the rx bit, because one case has the tx bit set and that one is not under test
        // here.
        EXPECT_EQ(fresh.table[0].unread & kUnreadRxDropped, c.held_unread);
        const SampleFigures f = compute_sample(prev.table.data(), prev.count, fresh.table.data(),
                                               fresh.count, SoftnetReading{}, SoftnetReading{});
        EXPECT_EQ(f.drop_increase, c.increase);
        ASSERT_EQ(f.rows.size(), 1u);
        // No interval is passed, and the default must stand for one second, so the rate equals the
        // increase.
        EXPECT_DOUBLE_EQ(f.rows[0].rx_drop_rate, static_cast<double>(c.increase));
    }
}
