// Per-sample maths over two counter readings: increases, rates, ranking, the histories and the
// MonitorState they fold into. No reading, printing or process-wide state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "stats/counters.h"
#include "stats/interface_history.h"
#include "stats/interface_row.h"
#include "stats/qdisc_figures.h"

// The program's single sampling state; main thread only.
struct MonitorState {
    bool watching = false;
    bool live = false;
    int32_t sample_count = 0;
    double peak_drop_rate = 0.0;
    uint64_t total_drops = 0;
    std::vector<InterfaceStats> snapshot; // the previous reading, every interface of it
    // Per snapshot record: its qdisc figures come from an answer (read then, or held from an
    // earlier one), so the next sample may count their increase.
    std::vector<bool> snapshot_qdisc_known;
    // The previous reading's qdiscs one by one, when they came from the kernel's qdisc dump.
    std::vector<QdiscRecord> snapshot_qdiscs;
    bool snapshot_per_qdisc = false;
    double snapshot_time = 0.0; // when the snapshot was read, in seconds of the sample clock
    uint64_t prev_softnet_dropped = 0;
    uint64_t prev_softnet_squeezed = 0;
    bool softnet_available = false;
    // Oldest first, at most kHistoryLength each, one value per sample: the device drops/s,
    // the qdisc drops/s and the softnet drops/s of all interfaces, and each sample's label.
    std::vector<double> drop_history;
    std::vector<double> qdisc_history;
    std::vector<double> softnet_history;
    std::vector<std::string> sample_labels; // live samples only: the example run has none
    // Each interface's own history over the same samples.
    InterfaceHistories interfaces;
    std::vector<InterfaceRow> rows; // all interfaces of the latest sample, ranked
};

// One softnet reading: the two host-wide sums and whether the read succeeded.
struct SoftnetReading {
    uint64_t dropped = 0;
    uint64_t squeezed = 0;
    bool ok = false;
};

// What one sample yields from the previous and the fresh reading.
struct SampleFigures {
    std::vector<InterfaceRow> rows; // ranked (rank_rows)
    uint64_t drop_increase = 0;     // D: the matched interfaces' counter increases, summed
    double device_rate = 0.0;       // the rows' four device rates, summed
    double qdisc_rate = 0.0;        // the rows' qdisc drop rates, summed
    double drop_rate = 0.0;         // R = device_rate + qdisc_rate: the same drops as D counts
    uint64_t softnet_dropped_increase = 0;
    uint64_t softnet_squeezed_increase = 0;
    double softnet_rate = 0.0; // softnet dropped increase per second
};

// rx_dropped + tx_dropped + rx_missed_errors + fifo_errors + qdisc_drops, modulo 2^64.
uint64_t drop_total_of(const InterfaceStats& s);

// What one interface adds to the total between two of its readings: the increase of each of
// its five drop counters on its own, 0 for a counter that went down (a replaced qdisc, a
// driver's reset), so that one counter going back hides nothing of the others. Without
// `with_qdisc` the qdisc drops add nothing. The sum is taken modulo 2^64.
uint64_t drop_increase_of(const InterfaceStats& prev, const InterfaceStats& fresh,
                          bool with_qdisc = true);

// Compares one fresh table with the previous one, read `seconds` apart: interfaces are matched
// as InterfaceIndex finds them (the same ifindex, or the same name where a record has no
// index), each rate is the increase of its counter divided by `seconds`, or 0 when the counter
// went down, a matched interface adds drop_increase_of to D, and an unmatched interface has
// rates 0 and adds nothing to D. The softnet rate is divided the same way; D and the softnet
// increases stay whole increases. A `seconds` that is not a positive number counts as one. The
// rows come back ranked. Negative counts read as 0; there is no other limit. `prev_qdisc_known`,
// when given, tells per previous record whether its qdisc figures came from an answer; the
// qdisc drops of a record whose figures did not add nothing to D. `qdisc_increases`, when
// given (both readings have their qdiscs one by one), is device_qdiscs of the two readings:
// a matched interface then adds its device's drop_increase there instead of the increase of
// its summed qdisc drops, so that a qdisc replaced hides no other qdisc's drops.
SampleFigures compute_sample(const InterfaceStats* prev, int prev_count,
                             const InterfaceStats* fresh, int fresh_count,
                             const SoftnetReading& prev_softnet,
                             const SoftnetReading& fresh_softnet, double seconds = 1.0,
                             const std::vector<bool>* prev_qdisc_known = nullptr,
                             const std::vector<DeviceQdiscs>* qdisc_increases = nullptr);

// The previous record of an interface as a sample compares with it: a device counter that is
// unread in either record (no value known, see InterfaceStats::unread) takes the fresh value,
// so that it adds nothing.
InterfaceStats comparable_previous(const InterfaceStats& prev, const InterfaceStats& fresh);

// Holds the device counters that could not be read: each unread counter of a fresh record
// takes the value of its previous record (as InterfaceIndex finds it), where that value was read,
// and is no longer unread; the sample then adds nothing for it, and the next good read is compared
// with that last good value. A counter with no value known stays 0 and unread, and adds nothing
// either (comparable_previous).
void hold_unread_counters(InterfaceStats* fresh, int fresh_count, const InterfaceStats* prev,
                          int prev_count);

// After a qdisc read, settles which qdisc figures a fresh table carries. When it answered,
// every record's figures are its own and known. When it did not, each record takes the qdisc
// backlog and drops of its previous record (as InterfaceIndex finds it), so that the failed
// read shows and counts as no change, and is known as far as that previous record was; a
// record with no previous one keeps 0 and is not known. `fresh_known` receives one flag per
// fresh record; `prev_known` has one per previous record.
void hold_qdisc_figures(InterfaceStats* fresh, int fresh_count, bool tc_answered,
                        const InterfaceStats* prev, int prev_count,
                        const std::vector<bool>& prev_known, std::vector<bool>& fresh_known);

// An increase over `seconds` as a whole number per second, rounded to the nearest, for the
// softnet line; `seconds` as in compute_sample.
uint64_t per_second(uint64_t increase, double seconds);

// True when a ranks above b: a.drop_total > b.drop_total as unsigned 64-bit values.
bool compare_rows_by_total(const InterfaceRow& a, const InterfaceRow& b);

// Sorts rows into the default ranking (ranks_above): the drops of the held samples, then the
// cumulative drops, then the name.
void rank_rows(std::vector<InterfaceRow>& rows);

// The rows to show: ranked order, a row taken when show_all or its drop_total is not 0, at most
// `limit` rows.
std::vector<InterfaceRow> select_rows(const std::vector<InterfaceRow>& ranked, int limit,
                                      bool show_all);

// Reads `text` the way atol does (leading blanks, one sign, digits up to the first non-digit;
// overflowing numbers saturate) and clamps the result to 1..kMaxTopLimit.
int parse_top_limit(const char* text);

// Appends a value and drops the oldest while more than kHistoryLength are held.
void push_history(std::vector<double>& history, double value);

// Folds one sample's figures into the state: the rows onto each interface's history (which
// gives their recent drops) and then ranked, peak (raised only by a greater R), total, the
// three histories, sample count. A live sample's label follows with push_sample_label.
void apply_sample(MonitorState& state, const SampleFigures& figures);
// The same, taking the rows over instead of copying them.
void apply_sample(MonitorState& state, SampleFigures&& figures);

// The label of the sample just applied (its clock time), kept as long as the histories are.
void push_sample_label(MonitorState& state, std::string label);

// The status line: the softnet figures when ok, else the "not available" text.
std::string softnet_status_text(const SoftnetReading& reading, uint64_t dropped_increase,
                                uint64_t squeezed_increase);
