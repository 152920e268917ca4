// What the window shows of the sampling state, kept free of X so that tests can read it, and
// the choices of the window that the watch reads (the rows limit, "Show all", the table's
// order). The widgets pick these texts and figures up when they paint.
#pragma once

#include <string>
#include <vector>

#include "common/rgb.h"

struct ViewSeries {
    std::string name;
    Rgb colour;
    std::vector<double> values;
};

struct MonitorView {
    std::string status_text = "starting live watch...";
    std::string summary_text;
    // Under the softnet line: the further stages in one line, and the verdict.
    std::string stage_text;
    std::string verdict_text;
    // Inputs the user changes: the "Top:" entry text, the "Show all" check box, the table's
    // order (kDefaultOrder or the column whose heading was clicked) and the interface selected
    // in it (its row key; empty: none, the graph shows all interfaces).
    std::string top_text = "20";
    bool show_all = false;
    int sort_column = -1;
    std::string selected_key;
    // The history graph: what it shows (its title), its lines and a label per sample. The
    // window keeps its zoom across loads; `first_sample` (the number, since the run began, of
    // the oldest sample held) tells it how far the samples moved.
    std::string graph_title;
    std::vector<ViewSeries> series;
    std::vector<std::string> x_labels;
    long graph_first_sample = 0;
    bool graph_auto_range = true;
    // The interface table: its headings (the sorted one marked), the texts of each row, per row
    // the key of its interface, which the selection follows from sample to sample (the kernel's
    // index, which outlives a rename, or else the name), and per row the interface's real name.
    std::vector<std::string> list_titles;
    std::vector<std::vector<std::string>> list_rows;
    std::vector<std::string> list_row_keys;
    std::vector<std::string> list_names;
    // In place of the rows while there are none: why the table is empty.
    std::vector<std::string> list_empty_lines;
    // The row of selected_key (-1: none; nothing is selected at start) and the first row shown
    // when a run starts; between samples the window keeps its scroll position.
    int list_selected = -1;
    int list_top_row = 0;
    // How many runs have started (live watches and example runs): the window puts the table
    // back to list_selected and list_top_row when it changed.
    unsigned long list_reset_count = 0;
    // How many refreshes have run: the window loads the graph and the list again only when
    // it changed, so that pointer motion does not undo a zoom, a pan or a selection.
    unsigned long refresh_count = 0;
};

// The single process-wide view.
MonitorView& monitor_view();

// Installs the function that loads the view from the sampling state, which the watch runs after
// each sample (none: the view keeps what it holds).
void set_view_loader(void (*loader)());
// Runs the view loader, if any.
void view_state_changed();

// Installs the function that repaints the window (none: repaints do nothing).
void set_repaint_hook(void (*hook)());
// Runs the repaint hook, if any.
void request_repaint();
