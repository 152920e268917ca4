// The fixed orders in which keys and pointer events reach the widgets.
#include "app/dispatch.h"

#include <array>
#include <vector>

#include <X11/Xutil.h>

#include "app/focus_order.h"
#include "app/window.h"
#include "draw/repaint.h"
#include "widgets/button.h"
#include "widgets/check_button.h"
#include "widgets/entry.h"
#include "widgets/graph.h"
#include "widgets/keys.h"
#include "widgets/list_view.h"

namespace {

constexpr unsigned kButton1 = 1;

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
    for (Button* b : push_buttons(h))
        if (b && b->key(keysym)) return true;
    if (h.top_entry && h.top_entry->key(keysym, text)) {
        entry_text_to_view();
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
    const bool first = event.button == kButton1;
    for (Button* b : push_buttons(h)) {
        if (first && b && b->pressed) {
            b->pointer_release(x, y, kButton1);
            return true;
        }
    }
    if (!first) return false;
    if (h.top_entry && h.top_entry->dragging) {
        h.top_entry->pointer_release();
        return true;
    }
    if (h.show_all_check && h.show_all_check->pressed) {
        h.show_all_check->pointer_release(x, y, kButton1);
        return true;
    }
    if (h.rate_graph && h.rate_graph->dragging) {
        h.rate_graph->pointer_release();
        return true;
    }
    return false;
}

void pointer_motion(AppHandles& h, const XMotionEvent& event) {
    if (h.top_entry && h.top_entry->dragging)
        h.top_entry->pointer_motion(event.x, event.y);
    else if (h.rate_graph)
        h.rate_graph->pointer_motion(event.x, event.y);
}

} // namespace

bool dispatch_event(XEvent& event) {
    AppHandles& h = app_handles();
    switch (event.type) {
    case KeyPress:
        if (key_press(h, event.xkey)) repaint_all();
        return false;
    case ButtonPress: {
        const Widget* before = focus_owner(h);
        const bool taken = button_press(h, event.xbutton);
        // The graph takes the focus also for a press it does not take: its ring shows then.
        if (settle_focus(h, before) || taken) repaint_all();
        return false;
    }
    case ButtonRelease:
        if (button_release(h, event.xbutton)) repaint_all();
        return false;
    case MotionNotify:
        pointer_motion(h, event.xmotion);
        repaint_all();
        return false;
    case LeaveNotify:
        // The crosshair and its readout follow the pointer out of the window.
        if (h.rate_graph && h.rate_graph->hover) {
            h.rate_graph->pointer_leave();
            repaint_all();
        }
        return false;
    case Expose:
        if (!restore_from_backing(h.display, h.window, event.xexpose.x, event.xexpose.y,
                                  event.xexpose.width, event.xexpose.height))
            repaint_all();
        return false;
    case GraphicsExpose:
        // The copy into the backing pixmap missed parts of the window. Never a repaint here:
        // the repaint's own copy would answer with another GraphicsExpose.
        note_graphics_expose(event.xgraphicsexpose);
        return false;
    case FocusIn:
        if (show_focus(h, true)) repaint_all();
        return false;
    case FocusOut:
        // The focus going to a window inside this one would leave it active.
        if (event.xfocus.detail != NotifyInferior && show_focus(h, false)) repaint_all();
        return false;
    case MapNotify:
        note_window_mapped(event.xmap);
        return false;
    case ClientMessage:
        // Only the first data word counts; the message type is not examined.
        return static_cast<Atom>(event.xclient.data.l[0]) == h.delete_atom;
    default:
        return false;
    }
}
