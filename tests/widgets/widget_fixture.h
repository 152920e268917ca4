// Shared fixture of the widget tests that paint: a window on the process's private Xvfb, a
// registry holding the program's "default" style, and the look (flat or a theme's styled
// look) restored after each test.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include "common/rgb.h"
#include "common/rounded_style.h"
#include "common/theme.h"
#include "draw/fonts.h"
#include "tests/support/x_canvas.h"

namespace widgettest {

// The program's default style colours without a theme.
inline const Rgb kFill{225, 225, 225};
inline const Rgb kActive{120, 120, 120};
inline const Rgb kBorder{60, 60, 60};
inline const Rgb kText{20, 20, 20};
// The window background the tests paint on: a colour no widget uses.
inline const Rgb kBackdrop{0, 0, 64};
// The canvas size.
constexpr int kCanvasWidth = 480;
constexpr int kCanvasHeight = 320;

class WidgetCanvas : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Selects a theme (rounded look on) and rebuilds the registry in its colours; nullptr
    // selects no theme (flat look).
    void use_theme(const char* name);

    // A widget of class W on the canvas, built as the window builds its widgets.
    template <typename W> W make(int x, int y, int width, int height) {
        return W(display_, DefaultScreen(display_), canvas_->window(), canvas_->gc(), &registry_, x,
                 y, width, height);
    }
    // Pixels of exactly `colour` in columns x0..x1-1, rows y0..y1-1.
    int count(Rgb colour, int x0, int y0, int x1, int y1) {
        return canvas_->count(colour, x0, y0, x1, y1);
    }
    // Pixels in the whole window that are not the backdrop, outside x0..x1-1, y0..y1-1.
    int painted_outside(int x0, int y0, int x1, int y1);

    Display* d() { return display_; }
    Window w() { return canvas_->window(); }
    GC gc() { return canvas_->gc(); }
    drawtest::ProbeWindow& canvas() { return *canvas_; }
    FontRegistry* fonts() { return &registry_; }
    // Width of `s` in the font the widgets loaded.
    int tw(const std::string& s) { return text_width(font(), s); }
    XFontStruct* font() { return registry_.styles.empty() ? nullptr : registry_.styles[0].font; }

    Display* display_ = nullptr;
    std::unique_ptr<drawtest::ProbeWindow> canvas_;
    FontRegistry registry_;

  private:
    void build_registry();
    RoundedStyle saved_style_;
    const Theme* saved_theme_ = nullptr;
};

} // namespace widgettest
