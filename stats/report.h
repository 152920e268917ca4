// The fixed-width text report printed for every sample, and the texts of an interface row.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "stats/sampling.h"

// The line that stands for the rows when no interface is listed, in the report and the table.
inline constexpr const char* kNoDropsLine = "(no interface has recorded any drops)";
// The table's second line then, while "Show all" is unticked.
inline constexpr const char* kShowAllHint = "(tick \"Show all\" to list every interface)";

// One report as text: the softnet line, the `stage_lines` (the further stages and the
// verdict), the column header, then one line per row (or the empty-list line).
std::string format_report(uint64_t dropped, uint64_t dropped_increase, uint64_t time_squeezed,
                          uint64_t squeezed_increase, bool softnet_ok,
                          const std::vector<InterfaceRow>& rows,
                          const std::vector<std::string>& stage_lines = {});

// Writes one report to `out` and flushes it with flush_report_output; a report for standard
// output goes whole to its writer (report_output), which never blocks the caller.
void print_report(std::FILE* out, uint64_t dropped, uint64_t dropped_increase,
                  uint64_t time_squeezed, uint64_t squeezed_increase, bool softnet_ok,
                  const std::vector<InterfaceRow>& rows,
                  const std::vector<std::string>& stage_lines = {});

// Flushes `out`. When `out` is standard output and nothing reads it any more (EPIPE), the
// output is marked lost: the run then ends the way a closed window ends it.
void flush_report_output(std::FILE* out);

// How long the end of a run waits for standard output to take what is queued.
inline constexpr int kFinishOutputMs = 1000;

// Queues `text` (whole lines: the stop line, the example run's closing lines) for standard
// output behind the reports, through the same writer.
void print_output_text(const std::string& text);

// Ends a run's standard output: waits up to `timeout_ms` for what is queued, then says on
// standard error how many reports were dropped whole because the reader fell behind (or were
// still waiting). Returns false when the report could not be written (a write failed for
// another reason than a reader that left: a full disk, /dev/full), which the run's exit status
// then shows. The first such failure is said on standard error with its reason as soon as it
// is seen.
bool finish_standard_output(int timeout_ms = kFinishOutputMs);

// True while texts for standard output still wait (a reader that does not read).
bool standard_output_pending();

// True once a write to standard output failed because its reader has gone.
bool standard_output_lost();

// The same report on standard output.
void print_report(uint64_t dropped, uint64_t dropped_increase, uint64_t time_squeezed,
                  uint64_t squeezed_increase, bool softnet_ok,
                  const std::vector<InterfaceRow>& rows,
                  const std::vector<std::string>& stage_lines = {});

// An interface name as it is shown: every byte below 0x20, the byte 0x7f, each C1 control
// (U+0080..U+009F as a UTF-8 character, or a byte 0x80..0x9F outside one) and each
// bidirectional mark, embedding, override or isolate (U+061C, U+200E, U+200F, U+202A..U+202E,
// U+2066..U+2069) become one "?", so a name from the kernel can neither carry terminal control
// sequences nor reorder what is shown around it. Matching uses the real name.
std::string printable_name(const std::string& name);

// The table's headings, in the order of TableColumn.
inline constexpr const char* kTableTitles[] = {"INTERFACE",    "TXQLEN",        "RX-DROP/s",
                                               "TX-DROP/s",    "RX-MISS/s",     "FIFO-ERR/s",
                                               "QDISC-DROP/s", "QDISC-BACKLOG", "QDISC-DROPS"};

// The nine texts the interface table shows for a row, in the order of its headings: printable
// name, queue length, the five rates with one decimal, backlog, qdisc drops.
std::vector<std::string> list_cells(const InterfaceRow& row);
