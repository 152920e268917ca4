// The fixed orders in which keys and pointer events reach the widgets.
#include "app/dispatch.h"

#include <array>
#include <vector>

#include <X11/Xutil.h>

#include "app/event_batch.h"
#include "app/focus_order.h"
#include "app/window.h"
#include "draw/picture.h"
#include "draw/x_error_trap.h"
#include "widgets/button.h"
#include "widgets/check_button.h"
#include "widgets/entry.h"
#include "widgets/graph.h"
#include "widgets/keys.h"
#include "widgets/list_view.h"

namespace {

// The three push buttons, in the order every event kind asks them.
std::array<Button*, 3> push_buttons(AppHandles& h) {
    return {h.refresh_button, h.stop_button, h.example_button};
}

// The controls that take the keyboard focus, in their visual order: the order Tab walks.
std::array<Widget*, 7> focus_chain(AppHandles& h) {
    return {h.top_entry,      h.show_all_check, h.refresh_button, h.stop_button,
            h.example_button, h.rate_graph,     h.interface_list};
}

// The one control that owns the keyboard focus, or none.
Widget* focus_owner(AppHandles& h) {
    for (Widget* w : focus_chain(h))
        if (w && w->focused) return w;
    return nullptr;
}

// Makes `owner` (none: no control) the only focused control.
void give_focus(AppHandles& h, const Widget* owner) {
    for (Widget* w : focus_chain(h))
        if (w) w->focused = w == owner;
}

// After a press: a control other than `before` that has taken the focus becomes its only
// owner, so that the one it came from loses it. True when the focus moved.
bool settle_focus(AppHandles& h, const Widget* before) {
    for (Widget* w : focus_chain(h)) {
        if (w && w->focused && w != before) {
            give_focus(h, w);
            return true;
        }
    }
    return false;
}

// Tab and Shift+Tab: the focus goes to the next (previous) control that is visible and enabled.
void move_focus(AppHandles& h, bool backward) {
    const std::array<Widget*, 7> chain = focus_chain(h);
    std::vector<bool> can_focus;
    int current = -1;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const Widget* w = chain[i];
        can_focus.push_back(w && w->visible && w->enabled);
        if (w && w->focused) current = static_cast<int>(i);
    }
    const int next = next_focus(can_focus, current, backward);
    give_focus(h, next >= 0 ? chain[static_cast<std::size_t>(next)] : nullptr);
}

// The window gained or lost the keyboard focus: the focus marks and the caret follow it. True
// when a control is focused, whose look has changed.
bool show_focus(AppHandles& h, bool shown) {
    for (Widget* w : focus_chain(h))
        if (w) w->focus_shown = shown;
    return focus_owner(h) != nullptr;
}

// Escape steps back wherever the focus is: it clears the table's selection, which returns the
// graph to all interfaces, or else shows the whole history again. True when it did either.
bool escape(AppHandles& h) {
    if (h.interface_list && h.interface_list->selected >= 0) {
        h.interface_list->selected = -1;
        notify(h.interface_list->on_select);
        return true;
    }
    if (h.rate_graph && h.rate_graph->zoomed()) {
        h.rate_graph->show_everything();
        return true;
    }
    return false;
}

bool key_press(AppHandles& h, XKeyEvent& event) {
    // At most 31 bytes and the NUL: XLookupString's count excludes the terminator it may not
    // write, so the NUL goes at the returned count.
    char text[32];
    KeySym keysym = 0;
    int n = XLookupString(&event, text, sizeof text - 1, &keysym, nullptr);
    if (n < 0) n = 0;
    if (n > static_cast<int>(sizeof text - 1)) n = sizeof text - 1;
    text[n] = '\0';

    // Some keymaps give Tab for Shift+Tab rather than ISO_Left_Tab.
    if (keysym == kKeyTab || keysym == kKeyLeftTab) {
        move_focus(h, keysym == kKeyLeftTab || (event.state & ShiftMask) != 0);
        return true;
    }
    if (keysym == kKeyEscape) return escape(h);
    for (Button* b : push_buttons(h))
        if (b && b->key(keysym)) return true;
    if (h.top_entry && h.top_entry->key(keysym, text)) {
        entry_text_to_field();
        return true;
    }
    if (h.show_all_check && h.show_all_check->key(keysym)) return true;
    if (h.rate_graph && h.rate_graph->key(keysym)) return true;
    if (h.interface_list && h.interface_list->key(keysym)) return true;
    return false;
}

bool button_press(AppHandles& h, const XButtonEvent& event) {
    const int x = event.x, y = event.y, button = static_cast<int>(event.button);
    for (Button* b : push_buttons(h))
        if (b && b->pointer_press(x, y, button)) return true;
    if (h.top_entry && h.top_entry->pointer_press(x, y, button)) return true;
    if (h.show_all_check && h.show_all_check->pointer_press(x, y, button)) return true;
    if (h.rate_graph && h.rate_graph->pointer_press(x, y, button)) return true;
    if (h.interface_list && h.interface_list->pointer_press(x, y, button)) return true;
    return false;
}

// True when the release asks for a repaint.
bool button_release(AppHandles& h, const XButtonEvent& event) {
    const int x = event.x, y = event.y;
    const bool first = event.button == static_cast<unsigned>(kPointerButton1);
    for (Button* b : push_buttons(h)) {
        if (first && b && b->pressed) {
            b->pointer_release(x, y, kPointerButton1);
            return true;
        }
    }
    if (!first) return false;
    if (h.top_entry && h.top_entry->dragging) {
        h.top_entry->pointer_release();
        return true;
    }
    if (h.show_all_check && h.show_all_check->pressed) {
        h.show_all_check->pointer_release(x, y, kPointerButton1);
        return true;
    }
    if (h.rate_graph && h.rate_graph->dragging) {
        h.rate_graph->pointer_release();
        return true;
    }
    return false;
}

// What the batch asks of the screen besides a whole repaint (which repaint_all notes itself).
struct BatchAnswer {
    bool hover = false; // the crosshair moved, appeared or went
    std::vector<XRectangle> exposed;
    // Events that another client sent (XSendEvent), which may say anything: a ConfigureNotify
    // has the window's size asked from the server once per batch, and Expose events count as
    // one exposure of the whole window, however many there are.
    bool size_in_doubt = false;
    bool exposed_by_another = false;
};

// A drag of the entry or of the graph changes what they show: a whole repaint. Any other
// motion moves the crosshair at most, and only when it is or was shown.
void pointer_motion(AppHandles& h, const XMotionEvent& event, BatchAnswer& answer) {
    if (h.top_entry && h.top_entry->dragging) {
        h.top_entry->pointer_motion(event.x, event.y);
        repaint_all();
    } else if (h.rate_graph) {
        const bool shown = h.rate_graph->hover_shown();
        h.rate_graph->pointer_motion(event.x, event.y);
        if (h.rate_graph->dragging)
            repaint_all();
        else if (shown || h.rate_graph->hover_shown())
            answer.hover = true;
    }
}

// Ctrl+Q: the close request's own key, for a server without a window manager.
bool close_key(const XKeyEvent& event) {
    if ((event.state & ControlMask) == 0) return false;
    XKeyEvent copy = event;
    const KeySym keysym = XLookupKeysym(&copy, 0);
    return keysym == kKeyLowerQ || keysym == kKeyUpperQ;
}

// The "Top:" field lost the keyboard focus to another control: what it holds is applied.
void after_focus_change(AppHandles& h, const Widget* before) {
    if (h.top_entry && before == h.top_entry && !h.top_entry->focused) apply_top_entry();
}

// One event of a batch. True for the close request.
bool handle(AppHandles& h, XEvent& event, BatchAnswer& answer) {
    switch (event.type) {
    case KeyPress: {
        if (close_key(event.xkey)) return true;
        const Widget* before = focus_owner(h);
        const bool repaint = key_press(h, event.xkey);
        after_focus_change(h, before);
        if (repaint) repaint_all();
        return false;
    }
    case ButtonPress: {
        const Widget* before = focus_owner(h);
        const bool taken = button_press(h, event.xbutton);
        // The graph takes the focus also for a press it does not take: its ring shows then.
        const bool moved = settle_focus(h, before);
        after_focus_change(h, before);
        if (moved || taken) repaint_all();
        return false;
    }
    case ButtonRelease:
        if (button_release(h, event.xbutton)) repaint_all();
        return false;
    case MotionNotify:
        pointer_motion(h, event.xmotion, answer);
        return false;
    case LeaveNotify:
        // The crosshair and its readout follow the pointer out of the window.
        if (h.rate_graph && h.rate_graph->hover) {
            h.rate_graph->pointer_leave();
            answer.hover = true;
        }
        return false;
    case Expose:
        if (event.xexpose.send_event) {
            answer.exposed_by_another = true;
            return false;
        }
        answer.exposed.push_back({static_cast<short>(event.xexpose.x),
                                  static_cast<short>(event.xexpose.y),
                                  static_cast<unsigned short>(event.xexpose.width),
                                  static_cast<unsigned short>(event.xexpose.height)});
        return false;
    case FocusIn:
        if (show_focus(h, true)) repaint_all();
        return false;
    case FocusOut:
        // The focus going to a window inside this one would leave it active.
        if (event.xfocus.detail != NotifyInferior && show_focus(h, false)) repaint_all();
        return false;
    case ConfigureNotify:
        // The widgets are laid out for the new size and the picture takes it, from the server's
        // own events only; the repaint waits for the end of the batch, so a run of sizes paints
        // once.
        if (event.xconfigure.send_event) {
            answer.size_in_doubt = true;
        } else if (note_window_size(event.xconfigure.width, event.xconfigure.height)) {
            fit_window_contents(event.xconfigure.width, event.xconfigure.height);
            repaint_all();
        }
        return false;
    case ClientMessage:
        // Only the first data word counts; the message type is not examined.
        return static_cast<Atom>(event.xclient.data.l[0]) == h.delete_atom;
    default:
        return false;
    }
}

// The end of a batch: the whole repaint if one is due (it copies the whole picture onto the
// window, which answers every Expose too), else the crosshair and the exposed parts.
void answer_batch(AppHandles& h, BatchAnswer& answer) {
    if (answer.size_in_doubt) {
        XErrorTrap trap(h.display);
        XWindowAttributes attributes{};
        const Status ok = XGetWindowAttributes(h.display, h.window, &attributes);
        if (ok && !trap.caught() && note_window_size(attributes.width, attributes.height)) {
            fit_window_contents(attributes.width, attributes.height);
            repaint_all();
        }
    }
    if (answer.exposed_by_another) {
        const Picture& r = window_picture();
        if (r.window_width > 0 && r.window_height > 0)
            answer.exposed.push_back({0, 0, static_cast<unsigned short>(r.window_width),
                                      static_cast<unsigned short>(r.window_height)});
    }
    if (end_repaint_batch()) return;
    if (answer.hover) repaint_graph_hover();
    for (const XRectangle& r : answer.exposed) {
        const ExposeAnswer done = answer_expose(h.display, h.window, r.x, r.y, r.width, r.height);
        if (done == ExposeAnswer::Repaint) {
            repaint_all();
            return;
        }
        // The whole picture went onto the window: the other rectangles are in it.
        if (done == ExposeAnswer::CopiedWhole) return;
    }
}

// The most events one batch takes: a flood that never stops still gets painted.
constexpr std::size_t kBatchLimit = 4096;

} // namespace

bool dispatch_batch(std::vector<XEvent>& events) {
    AppHandles& h = app_handles();
    std::vector<int> types;
    types.reserve(events.size());
    for (const XEvent& e : events)
        types.push_back(e.type);
    BatchAnswer answer;
    begin_repaint_batch();
    for (std::size_t i : events_to_handle(types)) {
        if (handle(h, events[i], answer)) {
            // Nothing is painted for a window about to close.
            abandon_repaint_batch();
            return true;
        }
    }
    answer_batch(h, answer);
    return false;
}

bool dispatch_pending(Display* display) {
    std::vector<XEvent> events;
    while (events.size() < kBatchLimit && XPending(display)) {
        events.emplace_back();
        XNextEvent(display, &events.back());
    }
    return !events.empty() && dispatch_batch(events);
}

bool dispatch_event(XEvent& event) {
    std::vector<XEvent> one{event};
    return dispatch_batch(one);
}
