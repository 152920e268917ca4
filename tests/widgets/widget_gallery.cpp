// panelkit_widget_gallery: every widget class in its states (normal, focused, pressed,
// disabled, checked, mixed, an entry with a selection and one scrolled), flat or in a theme's
// styled look, in one window for a person to look at.
//
//   panelkit_widget_gallery [--theme NAME] [--png PATH]
//
// Without --png: prints "window 0x..." once painted and repaints on Expose until killed.
// With --png: writes the painted window to PATH with the toolkit's own PNG writer and exits
// (status 1 when that fails).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "draw/capture.h"
#include "common/rounded_style.h"
#include "common/theme.h"
#include "draw/color_cache.h"
#include "draw/fonts.h"
#include "tests/support/gallery_styles.h"
#include "tests/widgets/gallery_charts.h"
#include "widgets/button.h"
#include "widgets/check_button.h"
#include "widgets/entry.h"
#include "widgets/label.h"

namespace {

// Lays out sample widgets at fixed coordinates in one window and paints them each time the window
// is exposed. main settles the theme first, then opens the display, fills the font registry and
// lets build add the widgets, which pick up theme colours as they are made. After the last Expose
// event of a series, paint draws the widgets and the charts follow. The window is then either
// captured and the program ends, or the loop waits for the next event.
constexpr int kWidth = kChartsWidth;
constexpr int kHeight = kChartsBottom;

// The X handles and the registry pointer handed to each widget that make constructs. Nothing here
// frees them, and the registry is a local of main that has to outlive the gallery.
struct Context {
    Display* display;
    int screen;
    Window window;
    GC gc;
    FontRegistry* fonts;
};

// Every widget of the gallery, drawn in the order they were added.
struct Gallery {
    Context c;
    // The widgets are held by value and the helpers return references into these vectors. Such a
    // reference is lost when its own vector grows, so build finishes with a widget before it adds
    // another of the same kind.
    std::vector<Label> labels;
    std::vector<Button> buttons;
    std::vector<CheckButton> checks;
    std::vector<Entry> entries;
    // Dotted guides showing the rectangles of labels, which paint no background.
    std::vector<Rect> guides;

    // The one place that knows the constructors' common argument order: handles first, then the
    // registry, then the rectangle.
    template <typename W> W make(int x, int y, int w, int h) {
        return W(c.display, c.screen, c.window, c.gc, c.fonts, x, y, w, h);
    }

    Label& label(int x, int y, int w, int h, const std::string& text) {
        // The label's own selection colour (the window puts its theme's surface there, which
        // would hide the highlight shown here).
        Label l = make<Label>(x, y, w, h);
        l.set_text(text);
        labels.push_back(l);
        return labels.back();
    }
    // A section heading and a caption under each column.
    void heading(int y, const char* text) { label(20, y, 400, 18, text); }
    void caption(int x, int y, const char* text) {
        Label& l = label(x, y, 150, 16, text);
        // Set on the caption alone, so the "disabled" sample label keeps the class's own disabled
        // colour.
        l.disabled_colour = theme_color_or(kSlotMuted, {110, 110, 110});
        l.enabled = false; // drawn in the muted colour
    }

    Button& button(int x, int y, int w, const char* text) {
        Button b = make<Button>(x, y, w, 28);
        b.text = text;
        buttons.push_back(b);
        return buttons.back();
    }
    CheckButton& check(int x, int y, const char* text) {
        CheckButton b = make<CheckButton>(x, y, 130, 22);
        // Takes the theme's surface colour for the box, with the widget's own colour as the
        // fallback.
        b.box_colour = theme_color_or(kSlotSurface, b.box_colour);
        b.text = text;
        // A new check button starts out checked, so the box is cleared here and the samples that
        // need a tick set it themselves.
        b.set_checked(false);
        checks.push_back(b);
        return checks.back();
    }
    Entry& entry(int x, int y, int w, const char* text) {
        Entry e = make<Entry>(x, y, w, 26);
        e.background_colour = theme_color_or(kSlotSurface, e.background_colour);
        // Also puts caret and anchor after the last byte and scrolls to them, so a sample with a
        // selection has to set its positions after this call.
        e.set_text(text);
        entries.push_back(e);
        return entries.back();
    }
};

void build(Gallery& g) {
    // Enough for the 40 labels, headings and captions added below, so the label vector never moves
    // while build runs.
    g.labels.reserve(64);
    char title[128];
    // A long theme name is cut at 127 characters, which leaves room for the terminating zero.
    std::snprintf(title, sizeof title, "panelkit widgets - %s",
                  current_theme ? current_theme->name : "flat (no theme)");
    g.label(20, 8, 600, 22, title);

    // Labels.
    g.heading(40, "Label");
    const int ly = 84;
    g.caption(20, 62, "normal");
    g.label(20, ly, 150, 20, "Drops per second");
    g.caption(190, 62, "disabled");
    g.label(190, ly, 150, 20, "Stopped").enabled = false;
    g.caption(360, 62, "selection 5..8");
    Label& sel = g.label(360, ly, 150, 20, "Show all rows");
    sel.selectable = true;
    // In "Show all rows" bytes 5 to 7 are the word "all" and byte 8 is the space after it.
    sel.sel_start = 5;
    sel.sel_end = 8;
    g.caption(530, 62, "mnemonics, centred");
    Label& mn = g.label(530, ly, 150, 20, "Save && &Quit");
    mn.h_align = 0.5;
    g.caption(700, 62, "wrapped, lines dropped");
    Label& wrapped =
        g.label(700, ly, 150, 44, "the lines that do not fit are dropped at the bottom");
    wrapped.wrap = true;
    wrapped.v_align = 0.0;
    // These repeat the rectangles of the five sample labels by hand, so a label that is moved or
    // resized needs its guide changed too.
    g.guides = {{20, ly, 150, 20},
                {190, ly, 150, 20},
                {360, ly, 150, 20},
                {530, ly, 150, 20},
                {700, ly, 150, 44}};

    // Buttons.
    g.heading(144, "Button");
    const int by = 186;
    g.caption(20, 166, "normal");
    g.button(20, by, 100, "Refresh");
    g.caption(150, 166, "focused");
    g.button(150, by, 100, "Stop").focused = true;
    g.caption(280, 166, "pressed");
    Button& pressed = g.button(280, by, 100, "Refresh");
    pressed.focused = pressed.pressed = true;
    g.caption(410, 166, "highlighted");
    g.button(410, by, 100, "Default").highlighted = true;
    g.caption(540, 166, "disabled");
    g.button(540, by, 100, "Stop").enabled = false;
    g.caption(670, 166, "caption shortened");
    // The same text as in the next button, which is 40 pixels wider, so that the pair shows the
    // shortened and the full caption.
    g.button(670, by, 110, "Show example data");
    g.caption(800, 166, "full caption");
    g.button(800, by, 150, "Show example data");

    // Check buttons.
    g.heading(236, "CheckButton");
    const int cy = 278;
    g.caption(20, 258, "unchecked");
    g.check(20, cy, "Show all");
    g.caption(170, 258, "checked");
    g.check(170, cy, "Show all").set_checked(true);
    g.caption(320, 258, "mixed");
    // Set directly and after check() has returned. A later set_checked(true) would clear it again.
    g.check(320, cy, "Some").mixed = true;
    g.caption(470, 258, "focused, checked");
    CheckButton& focused = g.check(470, cy, "Show all");
    focused.set_checked(true);
    focused.focused = true;
    g.caption(620, 258, "disabled, checked");
    CheckButton& off = g.check(620, cy, "Show all");
    off.set_checked(true);
    off.enabled = false;
    g.caption(770, 258, "box on the right");
    CheckButton& right = g.check(770, cy, "Show all");
    right.box_on_right = 1;
    right.set_checked(true);

    // Entries.
    g.heading(326, "Entry");
    const int ey = 368;
    g.caption(20, 348, "normal");
    g.entry(20, ey, 140, "20");
    g.caption(180, 348, "focused, caret");
    Entry& caret = g.entry(180, ey, 140, "20");
    caret.focused = true;
    g.caption(340, 348, "selection");
    Entry& selection = g.entry(340, ey, 140, "eth0 wlan0");
    selection.focused = true;
    // Selects bytes 0 to 3, "eth0", with the caret at the selection's right end.
    selection.anchor = 0;
    selection.caret = 4;
    g.caption(500, 348, "scrolled");
    // Needs no scroll position of its own: set_text leaves the caret at the end, and the text
    // moves left until the caret is in view.
    Entry& scrolled = g.entry(500, ey, 140, "a text wider than its field");
    scrolled.focused = true;
    g.caption(660, 348, "placeholder");
    Entry& placeholder = g.entry(660, ey, 140, "");
    placeholder.placeholder = "Type here...";
    g.caption(820, 348, "disabled");
    g.entry(820, ey, 120, "20").enabled = false;

    const int ey2 = 436;
    g.caption(20, 416, "password");
    Entry& password = g.entry(20, ey2, 140, "secret");
    password.password = true;
    g.caption(180, 416, "centred");
    g.entry(180, ey2, 140, "42").align = 1;
    g.caption(340, 416, "right aligned");
    g.entry(340, ey2, 140, "1500").align = 2;
    g.caption(500, 416, "selection, unfocused");
    Entry& unfocused = g.entry(500, ey2, 140, "eth0 wlan0");
    // Selects "wlan0", bytes 5 to 9. Without the focus, layout shows a selection only while
    // hide_selection is false.
    unfocused.anchor = 5;
    unfocused.caret = 10;
    g.caption(660, 416, "the window's own");
    Entry& top = g.entry(660, ey2, 60, "20");
    top.placeholder = "";

    g.label(20, 490, 920, 20,
            current_theme ? "styled drawing: anti-aliased boxes through the rasteriser"
                          : "flat drawing: rectangles, quarter arcs and lines");
}

// Repaints everything from the background up. The fill covers the charts' area as well, so the
// charts have to be painted after this.
void paint(Gallery& g) {
    Display* d = g.c.display;
    const Rgb background = theme_color_or(kSlotBackground, {236, 236, 236});
    XSetForeground(d, g.c.gc, alloc_color(d, g.c.screen, background));
    XFillRectangle(d, g.c.window, g.c.gc, 0, 0, kWidth, kHeight);

    XGCValues dotted{};
    dotted.line_width = 1;
    dotted.line_style = LineOnOffDash;
    XChangeGC(d, g.c.gc, GCLineWidth | GCLineStyle, &dotted);
    XSetForeground(d, g.c.gc,
                   alloc_color(d, g.c.screen, theme_color_or(kSlotBorder, {190, 190, 190})));
    // XDrawRectangle covers one column and one row more than the size it is given. For a label at
    // x 20 and 150 wide, the guide starts at 19 with width 151 and ends at column 170, so it runs
    // just outside the label's columns 20 to 169.
    for (const Rect& r : g.guides)
        XDrawRectangle(d, g.c.window, g.c.gc, r.x - 1, r.y - 1, static_cast<unsigned>(r.w + 1),
                       static_cast<unsigned>(r.h + 1));
    // The widgets draw with this same GC, so their lines would come out dashed without the change
    // back.
    dotted.line_style = LineSolid;
    XChangeGC(d, g.c.gc, GCLineStyle, &dotted);

    for (Label& l : g.labels)
        l.draw();
    for (Button& b : g.buttons)
        b.draw();
    for (CheckButton& b : g.checks)
        b.draw();
    for (Entry& e : g.entries)
        e.draw();
}

} // namespace

// Exits with 2 for a bad command line and with 1 when the display cannot be opened or the capture
// fails. An option given last without its value fails the i + 1 < argc test and ends in the usage
// message.
int main(int argc, char** argv) {
    const char* png = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--theme") == 0 && i + 1 < argc) {
            current_theme = find_theme(argv[++i]);
            if (!current_theme) {
                std::fprintf(stderr, "panelkit_widget_gallery: unknown theme %s\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
            png = argv[++i];
        } else {
            std::fprintf(stderr, "usage: panelkit_widget_gallery [--theme NAME] [--png PATH]\n");
            return 2;
        }
    }
    // Has to come after the arguments are read and before any widget is built, since entries and
    // the gallery's helpers read theme colours at that time.
    apply_rounded_style(current_theme);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "panelkit_widget_gallery: cannot open display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel =
        alloc_color(display, screen, theme_color_or(kSlotBackground, {236, 236, 236}));
    attributes.override_redirect = True; // stays where it is put, for the screenshot
    Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, kWidth, kHeight, 0,
                                  CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixel | CWOverrideRedirect, &attributes);
    XStoreName(display, window, "panelkit widget gallery");
    // Selected before the window is mapped, as otherwise the first Expose could be missed and
    // nothing would be painted.
    XSelectInput(display, window, ExposureMask);
    XMapRaised(display, window);

    // Declared before the gallery and the charts, which hold its address, and so destroyed after
    // them.
    FontRegistry registry;
    register_window_styles(registry, display, screen);

    Gallery gallery{
        {display, screen, window, DefaultGC(display, screen), &registry}, {}, {}, {}, {}, {}};
    build(gallery);
    ChartGallery charts(display, screen, window, DefaultGC(display, screen), &registry);
    bool announced = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        // The count tells how many Expose events of the same series still follow. Three uncovered
        // areas arrive with 2, 1 and 0, and the full repaint happens once, at the 0.
        if (event.type != Expose || event.xexpose.count != 0) continue;
        paint(gallery);
        charts.paint();
        // Waits until the server has carried out the drawing, so that the capture, or a program
        // told the window's id, finds the finished picture.
        XSync(display, False);
        if (png) {
            std::string error;
            if (!capture_window_png(display, window, kWidth, kHeight, png, error)) {
                std::fprintf(stderr, "panelkit_widget_gallery: %s\n", error.c_str());
                return 1;
            }
            return 0;
        }
        if (!announced) {
            std::printf("window 0x%lx\n", window);
            // Output to a pipe is buffered, and since the loop does not end by itself, the line
            // could otherwise stay unseen.
            std::fflush(stdout);
            announced = true;
        }
    }
}
