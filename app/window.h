// app/: the program itself: the entry, the main loop and the event dispatch, the window's
// contents and layout, the actions. It may include every other folder and the X headers.
//
// The window's contents: the drawing style, the eleven widgets at their fixed places, the
// callbacks that connect the controls to the actions, and the painting of the whole window in
// its fixed order (installed as the repaint's paint function).
#pragma once

#include <optional>
#include <span>
#include <string>

#include <X11/Xlib.h>

#include "app/layout.h"
#include "app/top_field.h"
#include "app/window_icon.h"
#include "draw/canvas.h"
#include "draw/fonts.h"

struct Theme;
struct Label;
struct Graph;
struct ListView;
struct Entry;
struct CheckButton;
struct Button;

// Application-wide handles, set once during start-up. The widgets live until exit.
struct AppHandles {
    Display* display = nullptr;
    int screen = 0;
    Window window = 0;
    GC gc = nullptr;
    Atom delete_atom = 0;
    FontRegistry fonts;
    Canvas* canvas = nullptr; // the window's one drawing context, which every widget draws through
    const Theme* theme = nullptr;

    // How large everything is drawn: the scale, and the font chosen for it with its cell.
    double scale = 1.0;
    std::string font_name;
    LayoutMetrics metrics;
    int font_ascent = 11;

    Label* title_label = nullptr;
    Label* status_label = nullptr;
    Label* stage_label = nullptr;   // the further stages in one line, under the softnet line
    Label* verdict_label = nullptr; // the verdict, under that
    Graph* rate_graph = nullptr;
    ListView* interface_list = nullptr;
    Label* top_label = nullptr;
    Entry* top_entry = nullptr;
    CheckButton* show_all_check = nullptr;
    Button* refresh_button = nullptr;
    Button* stop_button = nullptr;
    Button* example_button = nullptr;
    Label* summary_label = nullptr;

    // What the "Top:" field has taken.
    TopField top_field;
};

AppHandles& app_handles();

// The window's title: WM_NAME, _NET_WM_NAME and the icon names.
inline constexpr const char* kWindowTitle = "sluicemon - panelkit";

// Where and how large the window starts, as the window manager is told.
struct WindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool size_given = false; // the user asked for this size (--geometry)
    bool fullscreen = false;
};

// Says who the window is and how it may be sized, once, before it is mapped: the title in
// Latin-1 (WM_NAME, WM_ICON_NAME) and UTF-8 (_NET_WM_NAME, _NET_WM_ICON_NAME), WM_CLASS
// ("sluicemon", "Sluicemon", as the desktop entry's StartupWMClass), WM_CLIENT_MACHINE,
// _NET_WM_PID, WM_HINTS (takes keyboard input), WM_NORMAL_HINTS (position as given, minimum
// size from the layout), _NET_WM_ICON, and for full screen _NET_WM_STATE_FULLSCREEN. A window
// manager that ignores any of it leaves the window as it was created.
void set_window_identity(Display* display, Window window, const WindowPlacement& placement);

// Sets `icons` as _NET_WM_ICON. False, with no property and no message, when the server
// refuses it (a size beyond what it takes) or there is nothing to offer.
bool offer_window_icon(Display* display, Window window, std::span<const IconImage> icons);

// Settles the scale (`scale_option` when given, else the screen's) and the font for it; once
// the display is open, before the window is created.
void choose_text_size(std::optional<double> scale_option);

// The window's size when none is asked for, and the least at which everything shows, for the
// chosen text size.
WindowSize window_default_size();
WindowSize window_least_size();

// Registers the styles, creates the widgets with their content and theme colours, laid out
// for the window's present size, attaches the four callbacks and installs repaint_all as the
// repaint of the sampling code.
void build_window_contents();

// Lays the widgets out anew for a window of `width` x `height`.
void fit_window_contents(int width, int height);

// Clears what changes from one repaint to the next and paints the eleven widgets in order into
// `target` (the window's picture); the status and summary lines take the view's texts, and the
// graph and the list take the view's data when a refresh has run since they last did. The
// graph's part without the crosshair is kept aside for repaint_graph_hover.
void paint_window(Drawable target);

// Repaints the graph's crosshair and readout only, after the pointer moved over the graph: the
// graph's part comes back from what the last whole paint kept, the crosshair is drawn on it,
// and that part alone is copied onto the window. A whole repaint when nothing was kept.
void repaint_graph_hover();

// The table's selected row as the interface the graph shows (none: all interfaces); called
// after every change of the selection.
void select_interface();

// The entry's text as the "Top:" field's text; called after every key the entry takes. Nothing
// is applied until Return or leaving the field.
void entry_text_to_field();

// Return in the "Top:" field, or the field left: its text is judged; a valid value becomes the
// view's limit and the field shows it, an invalid one is marked refused and the limit stays.
void apply_top_entry();

// Releases the style registry; called after the display is closed (the fonts went with it).
void release_window_contents();
