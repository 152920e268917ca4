// The window's contents and the input dispatch in the test's own process, on a private Xvfb:
// the fixed places and colours, the orders in which events reach the widgets, when a repaint
// follows, and what the view hands the widgets.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "app/dispatch.h"
#include "app/window.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "app/actions.h"
#include "common/render_mode.h"
#include "common/rounded_style.h"
#include "common/theme.h"
#include "common/theme_colours.h"
#include "draw/picture.h"
#include "stats/monitor_view.h"
#include "app/table_columns.h"
#include "tests/app/app_session.h"
#include "app/view_loader.h"
#include "stats/watch.h"
#include "tests/app/local_window.h"
#include "tests/support/xvfb.h"
#include "widgets/button.h"
#include "widgets/check_button.h"
#include "widgets/entry.h"
#include "widgets/graph.h"
#include "widgets/label.h"
#include "widgets/list_view.h"

namespace {

Display* shared_display() {
    static testsupport::Xvfb server;
    static Display* display = server.ok() ? XOpenDisplay(server.display().c_str()) : nullptr;
    return display;
}

int repaints = 0;
void counting_paint(Drawable target) {
    ++repaints;
    paint_window(target);
}

class Dispatch : public ::testing::Test {
  protected:
    void build(const Theme* theme = nullptr) {
        d = shared_display();
        ASSERT_NE(d, nullptr);
        window = testsupport::open_local_window(d);
        testsupport::build_local_contents(d, window, theme);
        set_repaint_paint(&counting_paint);
        repaints = 0;
    }

    void TearDown() override {
        testsupport::destroy_local_contents();
        if (d && window) XDestroyWindow(d, window);
        if (d) XSync(d, False);
        window = 0;
    }

    bool send_button(int type, int x, int y, unsigned button) {
        XEvent ev{};
        ev.xbutton.type = type;
        ev.xbutton.display = d;
        ev.xbutton.window = window;
        ev.xbutton.x = x;
        ev.xbutton.y = y;
        ev.xbutton.button = button;
        return dispatch_event(ev);
    }
    void press(int x, int y, unsigned button = 1) { send_button(ButtonPress, x, y, button); }
    void release(int x, int y, unsigned button = 1) { send_button(ButtonRelease, x, y, button); }
    void click(int x, int y) {
        press(x, y);
        release(x, y);
    }
    void key(KeySym keysym) {
        XEvent ev{};
        ev.xkey.type = KeyPress;
        ev.xkey.display = d;
        ev.xkey.window = window;
        ev.xkey.keycode = XKeysymToKeycode(d, keysym);
        dispatch_event(ev);
    }
    void leave() {
        XEvent ev{};
        ev.xcrossing.type = LeaveNotify;
        ev.xcrossing.display = d;
        ev.xcrossing.window = window;
        dispatch_event(ev);
    }
    void motion(int x, int y) {
        XEvent ev{};
        ev.xmotion.type = MotionNotify;
        ev.xmotion.display = d;
        ev.xmotion.window = window;
        ev.xmotion.x = x;
        ev.xmotion.y = y;
        dispatch_event(ev);
    }

    Display* d = nullptr;
    Window window = 0;
};

// Centres of the controls, as the layout places them in the default window.
using testsupport::places::kCheckX;
using testsupport::places::kEntryX;
using testsupport::places::kExampleX;
using testsupport::places::kRefreshX;
using testsupport::places::kRowY;
using testsupport::places::kStopX;

} // namespace

TEST_F(Dispatch, WidgetsSitWhereTheLayoutPlacesThemWithTheirFirstContent) {
    build();
    AppHandles& h = app_handles();
    const WindowLayout& l = testsupport::places::default_layout();
    struct Case {
        const char* name;
        const Widget* widget;
        Area place;
    };
    const Case cases[] = {
        {"title", h.title_label, l.title},
        {"status", h.status_label, l.status},
        {"stages", h.stage_label, l.stage},
        {"verdict", h.verdict_label, l.verdict},
        {"graph", h.rate_graph, l.graph},
        {"list", h.interface_list, l.list},
        {"top label", h.top_label, l.top_label},
        {"top entry", h.top_entry, l.top_entry},
        {"show all", h.show_all_check, l.show_all},
        {"refresh", h.refresh_button, l.refresh},
        {"stop", h.stop_button, l.stop},
        {"example", h.example_button, l.example},
        {"summary", h.summary_label, l.summary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.widget, nullptr);
        EXPECT_EQ(c.widget->left, c.place.x);
        EXPECT_EQ(c.widget->top, c.place.y);
        EXPECT_EQ(c.widget->width(), c.place.w);
        EXPECT_EQ(c.widget->height(), c.place.h);
    }
    EXPECT_EQ(h.title_label->text, "sluicemon -- interface queue/backlog monitor (drops, qdisc)");
    EXPECT_EQ(h.status_label->text, "starting live watch...");
    EXPECT_EQ(h.top_label->text, "Top:");
    EXPECT_EQ(h.top_entry->text, "20");
    EXPECT_EQ(h.top_entry->placeholder, "");
    EXPECT_EQ(h.show_all_check->text, "Show all");
    EXPECT_FALSE(h.show_all_check->checked);
    EXPECT_EQ(h.refresh_button->text, "Refresh");
    EXPECT_EQ(h.stop_button->text, "Stop");
    EXPECT_EQ(h.example_button->text, "Show example data");
    EXPECT_EQ(h.summary_label->text, "");
    EXPECT_TRUE(h.rate_graph->series.empty());
    EXPECT_FALSE(h.rate_graph->x_labels.empty()); // the demonstration labels stay until a refresh

    const std::vector<std::string> columns = {"INTERFACE",    "TXQLEN",        "RX-DROP/s",
                                              "TX-DROP/s",    "RX-MISS/s",     "FIFO-ERR/s",
                                              "QDISC-DROP/s", "QDISC-BACKLOG", "QDISC-DROPS"};
    ASSERT_EQ(h.interface_list->columns.size(), columns.size());
    ASSERT_EQ(l.column_widths.size(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(h.interface_list->columns[i].title, columns[i]);
        EXPECT_EQ(h.interface_list->columns[i].width, l.column_widths[i]);
    }
    EXPECT_EQ(h.interface_list->header_height, l.header_height);
    EXPECT_EQ(h.interface_list->row_height, l.row_height);
    // Unchecking ran before the callback was attached: no refresh, nothing in the view.
    EXPECT_EQ(monitor_view().refresh_count, 0u);
    EXPECT_FALSE(monitor_view().show_all);
    EXPECT_TRUE(static_cast<bool>(h.show_all_check->on_toggled));
    EXPECT_FALSE(static_cast<bool>(h.show_all_check->on_click));
    EXPECT_FALSE(static_cast<bool>(h.top_entry->on_change));
    EXPECT_TRUE(static_cast<bool>(h.top_entry->on_activate)); // Return applies the limit

    ASSERT_EQ(h.fonts.styles.size(), 1u);
    const Style& style = h.fonts.styles[0];
    EXPECT_EQ(style.name, "default");
    EXPECT_EQ(h.fonts.default_index, 0);
    EXPECT_EQ(style.fill_rgb, (Rgb{225, 225, 225}));
    EXPECT_EQ(style.active_rgb, (Rgb{120, 120, 120}));
    EXPECT_EQ(style.border_rgb, (Rgb{60, 60, 60}));
    EXPECT_EQ(style.text_rgb, (Rgb{20, 20, 20}));
}

TEST_F(Dispatch, ATakesTheThemeColoursIntoItsSlots) {
    const Theme* nord = find_theme("nord");
    ASSERT_NE(nord, nullptr);
    build(nord);
    AppHandles& h = app_handles();
    const Rgb background = theme_slot_rgb(*nord, kSlotBackground);
    const Rgb text = theme_slot_rgb(*nord, kSlotText);
    const Rgb surface = theme_slot_rgb(*nord, kSlotSurface);
    const Rgb selection = theme_slot_rgb(*nord, kSlotSelection);
    const Rgb border = theme_slot_rgb(*nord, kSlotBorder);
    const Rgb muted = theme_slot_rgb(*nord, kSlotMuted);
    for (const Label* label : {h.title_label, h.status_label, h.top_label, h.summary_label})
        EXPECT_EQ(label->selection_colour, surface);
    EXPECT_EQ(h.rate_graph->background_colour, background);
    EXPECT_EQ(h.rate_graph->grid_colour, border);
    EXPECT_EQ(h.rate_graph->axis_colour, muted);
    EXPECT_EQ(h.interface_list->background_colour, surface);
    // Nord's own selection stands too close to its surface: the list and the entry take the
    // fill that shows on it.
    EXPECT_EQ(h.interface_list->selection_colour, selection_fill(*nord));
    EXPECT_NE(h.interface_list->selection_colour, selection);
    EXPECT_EQ(h.top_entry->selection_colour, selection_fill(*nord));
    EXPECT_EQ(h.interface_list->grid_colour, border);
    EXPECT_EQ(h.interface_list->disabled_colour, text);
    EXPECT_EQ(h.top_entry->background_colour, surface);
    EXPECT_EQ(h.show_all_check->box_colour, surface);
    const Style& style = h.fonts.styles[0];
    EXPECT_EQ(style.fill_rgb, surface);
    EXPECT_EQ(style.active_rgb, border);
    EXPECT_EQ(style.border_rgb, text);
    EXPECT_EQ(style.text_rgb, text);
}

TEST_F(Dispatch, OneControlOwnsTheFocusAndAClickMovesIt) {
    build();
    AppHandles& h = app_handles();
    const std::vector<const Widget*> chain = {h.top_entry,     h.show_all_check, h.refresh_button,
                                              h.stop_button,   h.example_button, h.rate_graph,
                                              h.interface_list};
    auto owners = [&] {
        std::vector<const Widget*> out;
        for (const Widget* w : chain)
            if (w->focused) out.push_back(w);
        return out;
    };
    EXPECT_TRUE(owners().empty()); // nothing is focused at start

    struct Case {
        const char* name;
        int x, y;
        unsigned button;
        const Widget* owner;
    };
    const Case cases[] = {
        {"Refresh", kRefreshX, kRowY, 1, h.refresh_button},
        {"Stop", kStopX, kRowY, 1, h.stop_button},
        {"the entry", kEntryX, kRowY, 1, h.top_entry},
        {"Show all", kCheckX, kRowY, 1, h.show_all_check},
        {"the list", 400, 400, 1, h.interface_list},
        // The graph takes the focus for any button, also one it does not take.
        {"the graph, button 3", 400, 150, 3, h.rate_graph},
        {"Show example data", kExampleX, kRowY, 1, h.example_button},
        // A press that no control accepts leaves the focus where it was.
        {"the background", 900, 660, 1, h.example_button},
        {"Stop with button 3", kStopX, kRowY, 3, h.example_button},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press(c.x, c.y, c.button);
        release(c.x, c.y, c.button);
        EXPECT_EQ(owners(), std::vector<const Widget*>{c.owner});
    }
    // A focus that moved repaints, also for the graph's untaken press.
    repaints = 0;
    press(400, 150, 3);
    EXPECT_TRUE(h.rate_graph->focused);
    EXPECT_EQ(repaints, 1);
}

TEST_F(Dispatch, ReturnInTheEntryAfterAClickOnRefreshAppliesTheLimitOnly) {
    build();
    AppHandles& h = app_handles();
    start_live_watch();
    click(kRefreshX, kRowY);
    ASSERT_TRUE(monitor_state().watching);
    monitor_state().sample_count = 5; // stands for a watch with a history
    click(kEntryX, kRowY);
    ASSERT_FALSE(h.refresh_button->focused);
    const unsigned long refreshes = monitor_view().refresh_count;
    for (KeySym k : {XK_BackSpace, XK_BackSpace, XK_3, XK_Return, XK_KP_Enter})
        key(k);
    EXPECT_EQ(monitor_state().sample_count, 5) << "Refresh was pressed";
    EXPECT_EQ(monitor_view().top_text, "3");
    EXPECT_EQ(top_limit(), 3);
    // Each of Return and keypad Enter applied the limit to the rows shown.
    EXPECT_EQ(monitor_view().refresh_count, refreshes + 2);
    key(XK_space); // typed into the entry, as any other text
    EXPECT_EQ(h.top_entry->text, "3 ");
    EXPECT_EQ(monitor_state().sample_count, 5);
}

TEST_F(Dispatch, TabAndShiftTabWalkTheControlsInTheirVisualOrder) {
    build();
    AppHandles& h = app_handles();
    const std::vector<const Widget*> order = {h.top_entry,     h.show_all_check, h.refresh_button,
                                              h.stop_button,   h.example_button, h.rate_graph,
                                              h.interface_list};
    auto owner = [&]() -> const Widget* {
        const Widget* found = nullptr;
        int count = 0;
        for (const Widget* w : order)
            if (w->focused) {
                found = w;
                ++count;
            }
        return count == 1 ? found : nullptr;
    };
    for (std::size_t i = 0; i < order.size() * 2; ++i) {
        key(XK_Tab);
        EXPECT_EQ(owner(), order[i % order.size()]) << "Tab " << i + 1;
    }
    // Shift+Tab comes back the same way, and wraps from the first to the last.
    key(XK_Tab); // on the entry
    XEvent ev{};
    ev.xkey.type = KeyPress;
    ev.xkey.display = d;
    ev.xkey.window = window;
    ev.xkey.keycode = XKeysymToKeycode(d, XK_Tab);
    ev.xkey.state = ShiftMask;
    dispatch_event(ev);
    EXPECT_EQ(owner(), h.interface_list);
    dispatch_event(ev);
    EXPECT_EQ(owner(), h.rate_graph);

    // A disabled control is passed over.
    h.stop_button->enabled = false;
    click(kRefreshX, kRowY);
    repaints = 0;
    key(XK_Tab);
    EXPECT_EQ(owner(), h.example_button);
    EXPECT_EQ(repaints, 1);

    // Space and Return act on the focused control.
    show_example_data();
    ASSERT_FALSE(monitor_state().watching);
    click(kRefreshX, kRowY);
    stop_watch();
    key(XK_space);
    EXPECT_TRUE(monitor_state().watching);
    stop_watch();
    for (int i = 0; i < 5; ++i) // Show example data (Stop is disabled), graph, list, entry,
        key(XK_Tab);            // Show all
    ASSERT_EQ(owner(), h.show_all_check);
    key(XK_Return);
    EXPECT_TRUE(h.show_all_check->checked);

    // A key nothing takes repaints nothing.
    repaints = 0;
    key(XK_F5);
    EXPECT_EQ(repaints, 0);
}

TEST_F(Dispatch, LosingTheWindowFocusHidesTheFocusMarksUntilItComesBack) {
    build();
    AppHandles& h = app_handles();
    auto focus_event = [&](int type, int detail) {
        XEvent ev{};
        ev.xfocus.type = type;
        ev.xfocus.display = d;
        ev.xfocus.window = window;
        ev.xfocus.mode = NotifyNormal;
        ev.xfocus.detail = detail;
        dispatch_event(ev);
    };
    // Without a focused control there is nothing to hide: no repaint.
    repaints = 0;
    focus_event(FocusOut, NotifyNonlinear);
    focus_event(FocusIn, NotifyNonlinear);
    EXPECT_EQ(repaints, 0);

    click(kEntryX, kRowY);
    repaints = 0;
    focus_event(FocusOut, NotifyNonlinear);
    EXPECT_TRUE(h.top_entry->focused); // the control keeps the focus
    for (const Widget* w :
         {static_cast<const Widget*>(h.top_entry), static_cast<const Widget*>(h.refresh_button),
          static_cast<const Widget*>(h.rate_graph)})
        EXPECT_FALSE(w->shows_focus());
    EXPECT_EQ(repaints, 1);
    focus_event(FocusIn, NotifyPointer);
    EXPECT_TRUE(h.top_entry->shows_focus());
    EXPECT_EQ(repaints, 2);
    // The focus going into a child window is no loss.
    focus_event(FocusOut, NotifyInferior);
    EXPECT_TRUE(h.top_entry->shows_focus());
    EXPECT_EQ(repaints, 2);
}

TEST_F(Dispatch, OnceTheEntryIsFocusedItTakesSpaceReturnAndTheSideArrowsFirst) {
    build();
    AppHandles& h = app_handles();
    start_live_watch();
    click(kCheckX, kRowY); // checks "Show all" and focuses it
    ASSERT_TRUE(h.show_all_check->checked);
    press(kEntryX, kRowY);
    release(kEntryX, kRowY);
    ASSERT_TRUE(h.top_entry->focused);
    const int caret = h.top_entry->caret;
    key(XK_space);
    EXPECT_EQ(h.top_entry->caret, caret + 1);
    key(XK_Left);
    EXPECT_EQ(h.top_entry->caret, caret);
    key(XK_Return);
    EXPECT_TRUE(h.show_all_check->checked); // neither reached the check box
    // Return applied "20 ": the field shows the value taken.
    EXPECT_EQ(h.top_entry->text, "20");
    EXPECT_EQ(monitor_view().top_text, "20");
    key(XK_BackSpace);
    key(XK_BackSpace);
    key(XK_5);
    EXPECT_EQ(h.top_entry->text, "5");
    EXPECT_EQ(top_limit(), 20); // typing alone takes nothing
    key(XK_Return);
    EXPECT_EQ(top_limit(), 5);
    EXPECT_EQ(h.top_entry->text, "5");
}

TEST_F(Dispatch, TheTopFieldRefusesWhatItCannotTakeAndAppliesWhenLeft) {
    build();
    AppHandles& h = app_handles();
    start_live_watch();
    press(kEntryX, kRowY);
    release(kEntryX, kRowY);
    h.top_entry->set_text("");
    key(XK_a);
    key(XK_Return);
    EXPECT_TRUE(h.top_field.refused);
    EXPECT_EQ(top_limit(), 20);
    EXPECT_EQ(h.top_entry->text, "a"); // kept for mending
    EXPECT_EQ(h.summary_label->text,
              "Top: \"a\" is not a number of rows (1 to 128); the table keeps the top 20");
    key(XK_BackSpace);
    key(XK_7);
    key(XK_Tab); // leaving the field applies it
    EXPECT_FALSE(h.top_entry->focused);
    EXPECT_FALSE(h.top_field.refused);
    EXPECT_EQ(top_limit(), 7);
    EXPECT_NE(h.summary_label->text.find("samples"), std::string::npos) << h.summary_label->text;
}

TEST_F(Dispatch, AKeyThatTranslatesToALongTextGivesTheEntryItsFirst31Bytes) {
    build();
    AppHandles& h = app_handles();
    start_live_watch();
    press(kEntryX, kRowY);
    release(kEntryX, kRowY);
    h.top_entry->set_text("");
    // F9 now translates to 40 digits; the dispatch's buffer holds 31 of them and the NUL.
    const std::string forty(40, '7');
    XRebindKeysym(d, XK_F9, nullptr, 0, reinterpret_cast<const unsigned char*>(forty.data()),
                  static_cast<int>(forty.size()));
    key(XK_F9);
    EXPECT_EQ(h.top_entry->text, std::string(31, '7'));
    EXPECT_EQ(monitor_view().top_text, "20"); // until it is applied
}

TEST_F(Dispatch, SpaceOnTheFocusedCheckButtonTogglesAndRefreshes) {
    build();
    AppHandles& h = app_handles();
    start_live_watch();
    press(kCheckX, kRowY);
    release(kCheckX, kRowY);
    ASSERT_TRUE(monitor_view().show_all);
    const unsigned long refreshes = monitor_view().refresh_count;
    repaints = 0;
    key(XK_space);
    EXPECT_FALSE(h.show_all_check->checked);
    EXPECT_FALSE(monitor_view().show_all);
    EXPECT_EQ(monitor_view().refresh_count, refreshes + 1);
    EXPECT_GE(repaints, 1);
}

TEST_F(Dispatch, PressesAndReleasesFollowTheButtonRules) {
    build();
    AppHandles& h = app_handles();
    start_live_watch();

    // Another mouse button on Stop passes on and nothing else lies there: no repaint.
    repaints = 0;
    press(kStopX, kRowY, 3);
    EXPECT_EQ(repaints, 0);
    EXPECT_FALSE(h.stop_button->focused);

    // Button 3 on the graph focuses it, yet it does not take the press (the focus test shows
    // the repaint of its ring).
    press(400, 150, 3);
    EXPECT_TRUE(h.rate_graph->focused);

    // Pressed with button 1, a release of button 3 changes nothing.
    press(kStopX, kRowY);
    EXPECT_TRUE(h.stop_button->pressed);
    repaints = 0;
    release(kStopX, kRowY, 3);
    EXPECT_EQ(repaints, 0);
    EXPECT_TRUE(h.stop_button->pressed);

    // Released away from the button: no click, the pressed state ends, and a repaint.
    release(900, 660);
    EXPECT_FALSE(h.stop_button->pressed);
    EXPECT_TRUE(monitor_state().watching);
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(h.stop_button->focused);

    // Released on it: the click.
    press(kStopX, kRowY);
    release(kStopX + 30, kRowY + 5);
    EXPECT_FALSE(monitor_state().watching);
}

TEST_F(Dispatch, TheListKeepsItsLastRowAndTheGraphItsViewUntilTheNextRefresh) {
    build();
    AppHandles& h = app_handles();
    show_example_data();
    ASSERT_EQ(h.interface_list->rows.size(), 2u); // eth0 and wlan0
    press(100, testsupport::places::list_row_top(1) + 5);
    ASSERT_TRUE(h.interface_list->focused);
    key(XK_Down);
    key(XK_Down);
    EXPECT_EQ(h.interface_list->selected, 1);
    repaints = 0;
    key(XK_Down);
    EXPECT_EQ(h.interface_list->selected, 1);
    EXPECT_EQ(repaints, 1);

    // The view's data is loaded once per refresh: repaints keep the zoom and the selection.
    h.rate_graph->view_count = 5;
    for (int i = 0; i < 5; ++i)
        repaint_all();
    EXPECT_EQ(repaints, 6);
    EXPECT_EQ(h.rate_graph->view_count, 5);
    EXPECT_EQ(h.interface_list->selected, 1);
    // A refresh keeps the graph's zoom, which does not show the newest sample, and the
    // selected interface, whose lines the graph now shows alone.
    load_view_from_state();
    repaint_all();
    EXPECT_EQ(h.rate_graph->view_count, 5);
    EXPECT_EQ(h.rate_graph->view_start, 0);
    EXPECT_EQ(h.interface_list->selected, 1);
    EXPECT_EQ(h.rate_graph->title, "wlan0");
    ASSERT_EQ(h.rate_graph->series.size(), 2u);
    EXPECT_EQ(h.rate_graph->series[0].name, "device drops/s");
    EXPECT_EQ(h.rate_graph->series[0].values.size(), 8u);
    EXPECT_EQ(h.rate_graph->x_labels, monitor_view().x_labels);
}

TEST_F(Dispatch, MotionGoesToTheDraggingEntryInsteadOfTheGraph) {
    build();
    AppHandles& h = app_handles();
    start_live_watch();
    press(kEntryX, kRowY);
    ASSERT_TRUE(h.top_entry->dragging);
    motion(300, 150);
    EXPECT_FALSE(h.rate_graph->hover);
    release(300, 150);
    EXPECT_FALSE(h.top_entry->dragging);
    motion(300, 150);
    EXPECT_TRUE(h.rate_graph->hover);
    EXPECT_EQ(h.rate_graph->hover_x, 300);
}

TEST_F(Dispatch, LabelsTakeTheViewTextsAtEveryRepaint) {
    build();
    AppHandles& h = app_handles();
    start_live_watch();
    stop_watch();
    EXPECT_EQ(h.status_label->text, "stopped");
    EXPECT_EQ(h.summary_label->text.rfind("sluicemon: stopped after 0 samples", 0), 0u);
    monitor_view().status_text = "sluicemon: /sys/class/net went away";
    monitor_view().stage_text = "softnet cpu 3: +1/s, squeezed +0/s";
    monitor_view().verdict_text = "verdict: no loss in the last 5 s";
    repaint_all();
    EXPECT_EQ(h.status_label->text, "sluicemon: /sys/class/net went away");
    EXPECT_EQ(h.stage_label->text, "softnet cpu 3: +1/s, squeezed +0/s");
    EXPECT_EQ(h.verdict_label->text, "verdict: no loss in the last 5 s");
}

TEST_F(Dispatch, EventsOfOtherKindsAndOtherMessagesChangeNothing) {
    build();
    start_live_watch();
    repaints = 0;
    for (int type : {KeyRelease, ConfigureNotify, NoExpose, GraphicsExpose, MapNotify, UnmapNotify,
                     PropertyNotify, EnterNotify}) {
        SCOPED_TRACE(type);
        XEvent ev{};
        ev.type = type;
        EXPECT_FALSE(dispatch_event(ev));
    }
    EXPECT_EQ(repaints, 0);

    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_TAKE_FOCUS", False));
    EXPECT_FALSE(dispatch_event(message));
    // Only the first data word counts, whatever the message type.
    message.xclient.message_type = XInternAtom(d, "SOMETHING_ELSE", False);
    message.xclient.data.l[0] = static_cast<long>(app_handles().delete_atom);
    EXPECT_TRUE(dispatch_event(message));
    EXPECT_EQ(repaints, 0);
}

TEST_F(Dispatch, AnIconTheServerRefusesIsSkippedSilently) {
    build();
    EXPECT_TRUE(offer_window_icon(d, window, window_icons()));
    // A window that is gone, and an icon beyond the largest request the server takes.
    const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(d, gone);
    EXPECT_FALSE(offer_window_icon(d, gone, window_icons()));
    const int side = 2100;
    const std::vector<uint32_t> huge(static_cast<std::size_t>(side) * side, 0xff000000u);
    const IconImage too_large[] = {{side, side, huge.data()}};
    EXPECT_FALSE(offer_window_icon(d, window, too_large));
    EXPECT_FALSE(offer_window_icon(d, window, {})); // nothing to offer
    // The connection goes on as before.
    XWindowAttributes a;
    EXPECT_TRUE(XGetWindowAttributes(d, window, &a));
}

TEST_F(Dispatch, ExposeRepaintsOnlyInImmediateModeOrWithoutAPicture) {
    struct Case {
        const char* name;
        RenderMode mode;
        int repaints_for_two; // two Expose events, each a batch of its own
    };
    for (const Case c :
         {Case{"immediate", RenderMode::Immediate, 2}, Case{"dirty", RenderMode::Dirty, 0},
          Case{"retained", RenderMode::Retained, 0}}) {
        SCOPED_TRACE(c.name);
        build();
        current_render_mode() = c.mode;
        start_live_watch(); // paints the picture
        XEvent ev{};
        ev.xexpose.type = Expose;
        ev.xexpose.window = window;
        ev.xexpose.width = 100;
        ev.xexpose.height = 100;
        repaints = 0;
        dispatch_event(ev);
        dispatch_event(ev);
        EXPECT_EQ(repaints, c.repaints_for_two);
        // A batch of many Expose events and a key that repaints: one repaint answers all.
        std::vector<XEvent> batch(5, ev);
        XEvent k{};
        k.xkey.type = KeyPress;
        k.xkey.display = d;
        k.xkey.window = window;
        k.xkey.keycode = XKeysymToKeycode(d, XK_R);
        app_handles().rate_graph->focused = true; // R resets its view: taken, a repaint
        batch.insert(batch.begin() + 2, k);
        repaints = 0;
        EXPECT_FALSE(dispatch_batch(batch));
        EXPECT_EQ(repaints, 1);
        TearDown();
    }
}

// The rows of a sample: interfaces "if00", "if01", ... ranked in the given order, each with
// drops so that all are listed.
void sample_rows(const std::vector<int>& order) {
    MonitorState& state = monitor_state();
    state.rows.clear();
    for (int i : order) {
        InterfaceRow row;
        char name[16];
        std::snprintf(name, sizeof name, "if%02d", i);
        row.name = name;
        row.drop_total = 100;
        state.rows.push_back(row);
    }
    load_view_from_state();
    repaint_all();
}

std::vector<int> first(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i);
    return v;
}

TEST_F(Dispatch, TheSelectedInterfaceAndTheScrollOutliveSamples) {
    build();
    AppHandles& h = app_handles();
    ListView& list = *h.interface_list;
    show_example_data();
    sample_rows(first(20));
    ASSERT_EQ(list.rows.size(), 20u);
    const int v = list.visible_row_count();
    ASSERT_GT(v, 2);
    ASSERT_LT(v, 15);
    press(100, testsupport::places::list_row_top(1) + 5);
    for (int i = 0; i < 19; ++i)
        key(XK_Down);
    ASSERT_EQ(list.selected, 19);
    ASSERT_EQ(list.top_row, 20 - v); // the last rows shown

    struct Step {
        const char* what;
        std::vector<int> order;
        int selected, top_row;
    };
    std::vector<int> reversed = first(20);
    std::reverse(reversed.begin(), reversed.end());
    const std::vector<Step> steps = {
        {"the same ranking", first(20), 19, 20 - v},
        {"if19 ranked first", reversed, 0, 20 - v},
        {"a shorter table", first(15), -1, 15 - v}, // if19 left it; the scroll ends at its end
        {"if19 back", first(20), -1, 15 - v},       // a cleared selection stays cleared
        {"empty", {}, -1, 0},
    };
    for (const Step& s : steps) {
        sample_rows(s.order);
        EXPECT_EQ(list.selected, s.selected) << s.what;
        EXPECT_EQ(list.top_row, s.top_row) << s.what;
    }

    // A selection made again follows its interface; a new run starts at the top.
    sample_rows(first(20));
    press(100, testsupport::places::list_row_top(6) + 5); // row 6: if06
    ASSERT_EQ(list.selected, 6);
    sample_rows({6, 0, 1});
    EXPECT_EQ(list.selected, 0);
    show_example_data(); // a new run: nothing selected
    EXPECT_EQ(list.selected, -1);
    EXPECT_EQ(list.top_row, 0);
}

// A sample of interfaces given by name and kernel index, in ranked order.
void sample_devices(const std::vector<std::pair<std::string, int32_t>>& devices) {
    MonitorState& state = monitor_state();
    state.rows.clear();
    for (const auto& [name, ifindex] : devices) {
        InterfaceRow row;
        row.name = name;
        row.ifindex = ifindex;
        row.drop_total = 100;
        state.rows.push_back(row);
    }
    load_view_from_state();
    repaint_all();
}

TEST_F(Dispatch, ARenamedInterfaceStaysSelected) {
    build();
    ListView& list = *app_handles().interface_list;
    show_example_data();
    sample_devices({{"eth0", 2}, {"c0", 7}, {"c1", 8}});
    press(100, testsupport::places::list_row_top(1) + 5); // row 1: c0
    ASSERT_EQ(list.selected, 1);
    struct Step {
        const char* what;
        std::vector<std::pair<std::string, int32_t>> devices;
        int selected;
    } const steps[] = {
        {"renamed and ranked first", {{"c0x", 7}, {"eth0", 2}, {"c1", 8}}, 0},
        {"another device takes the old name", {{"eth0", 2}, {"c0", 9}, {"c0x", 7}}, 2},
        {"deleted, and made again under its name", {{"c0x", 10}, {"eth0", 2}}, -1},
    };
    for (const Step& st : steps) {
        sample_devices(st.devices);
        EXPECT_EQ(list.selected, st.selected) << st.what;
    }
}

TEST_F(Dispatch, LeavingTheWindowClearsTheCrosshair) {
    build();
    AppHandles& h = app_handles();
    show_example_data();
    motion(480, 180);
    ASSERT_TRUE(h.rate_graph->hover);
    repaints = 0;
    leave();
    EXPECT_FALSE(h.rate_graph->hover);
    EXPECT_FALSE(h.rate_graph->hover_shown());
    EXPECT_EQ(repaints, 0); // the graph's area alone is painted again
}

TEST_F(Dispatch, PointerMotionRepaintsTheGraphAloneAndOnlyWhileTheCrosshairShows) {
    build();
    start_live_watch();
    stop_watch();
    repaints = 0;
    motion(10, 10); // the bare background: nothing to show
    motion(945, 650);
    EXPECT_EQ(repaints, 0);
    motion(300, 150); // over the plot: the crosshair, without a whole repaint
    motion(320, 160);
    motion(10, 10); // off again: the crosshair goes, still no whole repaint
    EXPECT_EQ(repaints, 0);
    EXPECT_FALSE(app_handles().rate_graph->hover_shown());
    // A burst of motion in one batch ends where its last motion is.
    std::vector<XEvent> burst;
    for (int i = 0; i < 50; ++i) {
        XEvent ev{};
        ev.xmotion.type = MotionNotify;
        ev.xmotion.window = window;
        ev.xmotion.x = 200 + i;
        ev.xmotion.y = 150;
        burst.push_back(ev);
    }
    EXPECT_FALSE(dispatch_batch(burst));
    EXPECT_EQ(app_handles().rate_graph->hover_x, 249);
    EXPECT_EQ(repaints, 0);
}

TEST_F(Dispatch, TheCrosshairAloneLooksAsAWholeRepaintWouldDrawIt) {
    build(find_theme("nord"));
    show_example_data();
    auto window_pixels = [&] {
        XSync(d, False);
        XImage* image = XGetImage(d, window, 0, 0, 960, 680, AllPlanes, ZPixmap);
        std::vector<unsigned long> pixels;
        if (!image) return pixels;
        for (int y = 0; y < 680; ++y)
            for (int x = 0; x < 960; ++x)
                pixels.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return pixels;
    };
    const std::vector<unsigned long> before = window_pixels();
    repaints = 0;
    motion(300, 150);
    motion(640, 200);
    EXPECT_EQ(repaints, 0);
    const std::vector<unsigned long> hovered = window_pixels();
    ASSERT_FALSE(hovered.empty());
    EXPECT_NE(hovered, before);
    repaint_all();
    EXPECT_EQ(window_pixels(), hovered);
    motion(10, 10); // gone again: the window as before the motion
    EXPECT_EQ(window_pixels(), before);
}

// A run of new sizes, as a window manager sends while the user drags an edge, lays the widgets
// out for the last one and paints once; the same size again paints nothing.
TEST_F(Dispatch, ARunOfNewSizesLaysOutForTheLastAndPaintsOnce) {
    build();
    show_example_data();
    AppHandles& h = app_handles();
    std::vector<XEvent> batch;
    for (int w : {1000, 1200, 1400, 1500}) {
        XEvent ev{};
        ev.xconfigure.type = ConfigureNotify;
        ev.xconfigure.display = d;
        ev.xconfigure.window = window;
        ev.xconfigure.width = w;
        ev.xconfigure.height = 900;
        batch.push_back(ev);
    }
    repaints = 0;
    EXPECT_FALSE(dispatch_batch(batch));
    EXPECT_EQ(repaints, 1);
    std::vector<ColumnNeed> needs = table_column_needs();
    const WindowLayout l = layout_window(1500, 900, h.metrics, needs);
    EXPECT_EQ(h.summary_label->top, l.summary.y);
    EXPECT_EQ(h.interface_list->width(), l.list.w);
    EXPECT_EQ(h.interface_list->columns.back().width, l.column_widths.back());
    std::vector<XEvent> again(1, batch.back());
    EXPECT_FALSE(dispatch_batch(again));
    EXPECT_EQ(repaints, 1);
}
