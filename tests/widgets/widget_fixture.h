// Shared fixture of the widget tests that paint: a window on the process's private Xvfb, a
// registry holding the program's "default" style, and the look (flat or a theme's styled
// look) restored after each test.
#pragma once

#include <memory>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include "common/rgb.h"
#include "common/rounded_style.h"
#include "common/theme.h"
#include "draw/fonts.h"
#include "tests/draw/x_canvas.h"

namespace widgettest {

// The program's default style colours without a theme.
inline const Rgb kFill{225, 225, 225};
inline const Rgb kActive{120, 120, 120};
inline const Rgb kBorder{60, 60, 60};
inline const Rgb kText{20, 20, 20};
// The window background the tests paint on: a colour no widget uses.
inline const Rgb kBackdrop{0, 0, 64};

class WidgetCanvas : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Selects a theme (rounded look on) and rebuilds the registry in its colours; nullptr
    // selects no theme (flat look).
    void use_theme(const char* name);

    Display* d() { return display_; }
    Window w() { return canvas_->window(); }
    GC gc() { return canvas_->gc(); }
    drawtest::Canvas& canvas() { return *canvas_; }
    FontRegistry* fonts() { return &registry_; }
    XFontStruct* font() { return registry_.styles.empty() ? nullptr : registry_.styles[0].font; }

    Display* display_ = nullptr;
    std::unique_ptr<drawtest::Canvas> canvas_;
    FontRegistry registry_;

  private:
    void build_registry();
    RoundedStyle saved_style_;
    const Theme* saved_theme_ = nullptr;
};

} // namespace widgettest
