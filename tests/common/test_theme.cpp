// The theme catalogue checked slot by slot against the published tables, the lookup, the
// listing, the slot reader, the rounded look and the render-mode environment default.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/theme_list_text.h"

#include "common/render_mode.h"
#include "common/rounded_style.h"
#include "common/theme.h"
#include "common/theme_colours.h"

// Shows colours as RRGGBB in failure messages.
void PrintTo(const Rgb& c, std::ostream* os) {
    // GoogleTest finds PrintTo by argument-dependent lookup in the namespace of Rgb, so the
    // function has to stay outside the anonymous namespace below, or messages fall back to the
    // default printing.
    char buf[16];
    snprintf(buf, sizeof buf, "%02x%02x%02x", c.r, c.g, c.b);
    *os << buf;
}

namespace {

// The catalogue as published: names and kinds, slots 0..9, palette slots 10..17.
const char* const kReferenceTables = R"(
| # | `name` | `display_name` | kind | `description` |
| 1 | "github-dark" | "GitHub Dark" | dark | "GitHub Primer dark; most-installed VS Code color theme family." |
| 2 | "one-dark" | "One Dark" | dark | "Atom One Dark blue-grey dark theme." |
| 3 | "dracula" | "Dracula" | dark | "Dark purple-grey with candy-bright pink, purple, green and cyan." |
| 4 | "monokai" | "Monokai" | dark | "Sublime-era olive-black with hot pink, lime and orange." |
| 5 | "tokyo-night" | "Tokyo Night" | dark | "Deep blue-black city-night palette with neon blue and violet." |
| 6 | "catppuccin-mocha" | "Catppuccin Mocha" | dark | "Soothing pastel dark flavour of Catppuccin." |
| 7 | "nord" | "Nord" | dark | "Arctic north-bluish polar-night and frost palette." |
| 8 | "solarized-dark" | "Solarized Dark" | dark | "CIELAB-designed low-contrast teal-on-navy classic." |
| 9 | "gruvbox-dark" | "Gruvbox Dark" | dark | "Warm retro-groove browns, cream, mustard and orange." |
| 10 | "github-light" | "GitHub Light" | light | "GitHub Primer light; familiar white and blue-grey." |
| 11 | "catppuccin-latte" | "Catppuccin Latte" | light | "Pastel light flavour of Catppuccin." |
| 12 | "solarized-light" | "Solarized Light" | light | "Ink-on-cream Solarized counterpart sharing the accent set." |
| `name` | background | text | surface | accent | selection | border | muted | success | warning | error |
| github-dark | 0d1117 | e6edf3 | 161b22 | 2f81f7 | 1f6feb | 30363d | 8b949e | 3fb950 | d29922 | f85149 |
| one-dark | 282c34 | abb2bf | 21252b | 61afef | 3e4451 | 4b5263 | 828997 | 98c379 | e5c07b | e06c75 |
| dracula | 282a36 | f8f8f2 | 343746 | bd93f9 | 44475a | 44475a | 6272a4 | 50fa7b | f1fa8c | ff5555 |
| monokai | 272822 | f8f8f2 | 3e3d31 | 66d9ef | 49483e | 75715e | a59f85 | a6e22e | e6db74 | f92672 |
| tokyo-night | 1a1b26 | c0caf5 | 24283b | 7aa2f7 | 292e42 | 3b4261 | 9aa5ce | 9ece6a | e0af68 | f7768e |
| catppuccin-mocha | 1e1e2e | cdd6f4 | 313244 | cba6f7 | 45475a | 585b70 | a6adc8 | a6e3a1 | f9e2af | f38ba8 |
| nord | 2e3440 | eceff4 | 3b4252 | 88c0d0 | 434c5e | 4c566a | d8dee9 | a3be8c | ebcb8b | bf616a |
| solarized-dark | 002b36 | 93a1a1 | 073642 | 268bd2 | 073642 | 586e75 | 839496 | 859900 | b58900 | dc322f |
| gruvbox-dark | 282828 | ebdbb2 | 3c3836 | 83a598 | 504945 | 665c54 | bdae93 | b8bb26 | fabd2f | fb4934 |
| github-light | ffffff | 1f2328 | f6f8fa | 0969da | ddf4ff | d0d7de | 59636e | 1a7f37 | 9a6700 | cf222e |
| catppuccin-latte | eff1f5 | 4c4f69 | e6e9ef | 8839ef | ccd0da | bcc0cc | 5c5f77 | 2f8a20 | df8e1d | d20f39 |
| solarized-light | fdf6e3 | 586e75 | eee8d5 | 268bd2 | eee8d5 | 93a1a1 | 657b83 | 6b7f00 | b58900 | dc322f |
| `name` | 0 | 1 | 2 | 3 | 4 | 5 | 6 | 7 |
| github-dark | 2f81f7 | 3fb950 | d29922 | f85149 | bc8cff | 39c5cf | db6d28 | f778ba |
| one-dark | 61afef | 98c379 | e5c07b | e06c75 | c678dd | 56b6c2 | d19a66 | abb2bf |
| dracula | bd93f9 | 50fa7b | f1fa8c | ff5555 | ff79c6 | 8be9fd | ffb86c | f8f8f2 |
| monokai | 66d9ef | a6e22e | e6db74 | f92672 | ae81ff | a1efe4 | fd971f | f8f8f2 |
| tokyo-night | 7aa2f7 | 9ece6a | e0af68 | f7768e | bb9af7 | 7dcfff | ff9e64 | 73daca |
| catppuccin-mocha | 89b4fa | a6e3a1 | f9e2af | f38ba8 | cba6f7 | 94e2d5 | fab387 | f5c2e7 |
| nord | 88c0d0 | a3be8c | ebcb8b | bf616a | b48ead | 8fbcbb | d08770 | 81a1c1 |
| solarized-dark | 268bd2 | 859900 | b58900 | dc322f | 6c71c4 | 2aa198 | cb4b16 | d33682 |
| gruvbox-dark | 83a598 | b8bb26 | fabd2f | fb4934 | d3869b | 8ec07c | fe8019 | ebdbb2 |
| github-light | 0969da | 1a7f37 | 9a6700 | cf222e | 8250df | 1b7c83 | bc4c00 | bf3989 |
| catppuccin-latte | 1e66f5 | 2f8a20 | df8e1d | d20f39 | 8839ef | 179299 | fe640b | ea76cb |
| solarized-light | 268bd2 | 6b7f00 | b58900 | dc322f | 6c71c4 | 2aa198 | cb4b16 | d33682 |
)";

// One theme as the reference text gives it, kept as strings so that the comparison doesn't depend
// on the catalogue's own types.
struct ReferenceTheme {
    std::string name, display_name, kind, description;
    // Positions equal slot numbers: the ten named colours come first, then the eight palette
    // colours, in the order the tables are read.
    std::vector<std::string> slots; // 18 RRGGBB texts
};

// Splits one table row into trimmed cells. The leading bar is dropped first, otherwise an empty
// cell would come before the real ones; the closing bar adds none, because getline finds nothing
// after it. "| nord | 2e3440 |" gives "nord" and "2e3440". The line must not be empty, since
// substr(1) would throw.
std::vector<std::string> cells_of(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line.substr(1));
    std::string cell;
    while (std::getline(in, cell, '|')) {
        size_t b = cell.find_first_not_of(' ');
        // When the cell is blank, b is npos and the cell becomes an empty string, so later cells
        // keep their positions.
        size_t e = cell.find_last_not_of(' ');
        cells.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
    }
    return cells;
}

// Removes one pair of surrounding quotes and returns other text unchanged. The length test comes
// first because front() and back() need a non-empty string, and a single quote mark must not count
// as both ends.
std::string unquote(const std::string& s) {
    return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s;
}

// Parses the three tables; the themes in listing order.
std::vector<ReferenceTheme> reference_themes() {
    std::vector<ReferenceTheme> themes;
    // Maps a name to its position, not to a pointer, because push_back may move the themes while
    // the list grows.
    std::map<std::string, size_t> index;
    // Counts heading rows: 0 is the names table, 1 the named slots, 2 the palette. It starts at -1
    // so that the first heading makes it 0.
    int table = -1;
    std::stringstream in(kReferenceTables);
    std::string line;
    while (std::getline(in, line)) {
        // Headings have to be recognised before the data rows, because they begin with "| " as
        // well. The first table's heading starts with "#", the other two with the quoted word
        // name.
        if (line.rfind("| #", 0) == 0 || line.rfind("| `name`", 0) == 0) {
            ++table;
            continue;
        }
        // Skips the empty line that the raw string begins with, which cells_of could not take.
        if (line.rfind("| ", 0) != 0) continue;
        std::vector<std::string> c = cells_of(line);
        if (table == 0) {
            // Cell 0 is the row number and is not kept. The kind stands unquoted in the table, so
            // it is taken as it is. A row with too few cells makes at() throw, which fails the
            // test instead of reading past the end.
            ReferenceTheme t{unquote(c.at(1)), unquote(c.at(2)), c.at(3), unquote(c.at(4)), {}};
            index[t.name] = themes.size();
            themes.push_back(t);
        } else {
            // Rows are joined by name, not by position. A name that the first table lacks makes
            // index.at throw.
            ReferenceTheme& t = themes.at(index.at(c.at(0)));
            // The named-slot table appends 10 values and the palette table 8, which makes 18.
            // Swapping those two tables in the text would put the palette at slots 0..7 and break
            // the numbering.
            t.slots.insert(t.slots.end(), c.begin() + 1, c.end());
        }
    }
    return themes;
}

// Writes lower-case digits with leading zeros because the result is compared as text with the
// tables: {13, 17, 23} has to become "0d1117".
std::string hex_of(Rgb c) {
    char buf[16];
    snprintf(buf, sizeof buf, "%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

// Sets or removes an environment variable for one scope.
class ScopedEnv {
  public:
    // An empty optional removes the variable, which is different from setting it to an empty
    // string. The old text is copied before the change, since setenv and unsetenv may invalidate
    // the pointer that getenv returned.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // A variable that was not set before is removed again, not left behind empty.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name has to outlive the object; the callers here pass
    // string literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Keeps the toolkit-wide theme, rounded style and render mode pristine around each test.
class ToolkitState : public ::testing::Test {
  protected:
    // Resetting before the test guards against state left by others, and resetting after it
    // protects the tests that follow. A ScopedEnv local to the test body is already destroyed when
    // TearDown runs, so the second reset reads the restored environment.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        current_theme = nullptr;
        rounded_style = RoundedStyle{};
        reset_render_mode();
        // The rounded setting is held between calls, so the environment has to be read again here;
        // otherwise a value from one test would decide the next one.
        reread_rounded_env();
    }
};

// The toolkit-wide settings as the program starts, before any test or fixture writes them.
// Both are constant-initialised, so these copies made during dynamic initialisation see them.
const RoundedStyle rounded_style_at_start = rounded_style;
const Theme* const theme_at_start = current_theme;

} // namespace

TEST(Catalogue, EverySlotMatchesThePublishedTables) {
    const std::vector<ReferenceTheme> reference = reference_themes();
    // Has to stop the test on a mismatch, because the loop indexes the reference list by catalogue
    // position. The order of the themes is checked along with their contents.
    ASSERT_EQ(reference.size(), static_cast<size_t>(kThemeCount));
    for (int i = 0; i < kThemeCount; ++i) {
        const Theme& theme = theme_catalogue[i];
        const ReferenceTheme& want = reference[static_cast<size_t>(i)];
        SCOPED_TRACE(want.name);
        EXPECT_STREQ(theme.name, want.name.c_str());
        EXPECT_STREQ(theme.display_name, want.display_name.c_str());
        EXPECT_STREQ(theme.description, want.description.c_str());
        EXPECT_EQ(theme.dark, want.kind == "dark");
        // Also fatal, since the next loop reads 18 entries without a bounds check.
        ASSERT_EQ(want.slots.size(), 18u);
        for (int slot = 0; slot < 18; ++slot) {
            EXPECT_EQ(hex_of(theme_slot_rgb(theme, slot)), want.slots[static_cast<size_t>(slot)])
                << "slot " << slot;
        }
    }
}

TEST(Catalogue, SlotReaderFollowsTheFieldOrder) {
    const Theme& nord = theme_catalogue[6];
    // Confirms that position 6 still holds nord, so a reordered catalogue fails here and not with
    // a run of confusing colour mismatches.
    ASSERT_STREQ(nord.name, "nord");
    EXPECT_EQ(theme_slot_rgb(nord, kSlotBackground), (Rgb{0x2e, 0x34, 0x40}));
    EXPECT_EQ(theme_slot_rgb(nord, kSlotMuted), (Rgb{0xd8, 0xde, 0xe9}));
    EXPECT_EQ(theme_slot_rgb(nord, kSlotError), (Rgb{0xbf, 0x61, 0x6a}));
    // The last palette entry, slot 17. One step further is out of range, as the final check of
    // this test shows.
    EXPECT_EQ(theme_slot_rgb(nord, kSlotPalette0 + 7), (Rgb{0x81, 0xa1, 0xc1}));
    EXPECT_EQ(nord.background.r, 0x2e);
    // Palette entry 4 of nord is b48ead, so its blue byte is 0xad. Reading the fields directly
    // ties them to the same colours the slot reader returns.
    EXPECT_EQ(nord.palette[4].b, 0xad);
    // Slot numbers just outside 0..17 give black instead of reading beyond the theme.
    EXPECT_EQ(theme_slot_rgb(nord, -1), (Rgb{0, 0, 0}));
    EXPECT_EQ(theme_slot_rgb(nord, 18), (Rgb{0, 0, 0}));
}

TEST(Catalogue, NamesAreUnique) {
    // Compares each pair once. Lookup goes by name, so a duplicate would leave one of the two
    // themes unreachable.
    for (int i = 0; i < kThemeCount; ++i)
        for (int j = i + 1; j < kThemeCount; ++j)
            EXPECT_STRNE(theme_catalogue[i].name, theme_catalogue[j].name);
}

TEST(FindTheme, ExactCaseSensitiveNames) {
    // Compares addresses: the lookup has to return the catalogue's own entry, not a copy.
    for (const Theme& theme : theme_catalogue)
        EXPECT_EQ(find_theme(theme.name), &theme) << theme.name;
    // The misses cover wrong case, stray spaces, a prefix ("nor"), a longer word ("nordx"), a
    // family name without its variant and a display name.
    for (const char* miss : {"Nord", "nord ", " nord", "", "NORD", "nor", "nordx", "github",
                             "GitHub Dark", "solarized"}) {
        EXPECT_EQ(find_theme(miss), nullptr) << "'" << miss << "'";
    }
    EXPECT_EQ(find_theme(nullptr), nullptr);
}

TEST(ThemeList, HeadingThenOneAlignedLinePerTheme) {
    const std::string text = testsupport::theme_list_text();
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    // One heading and twelve themes. The count is fatal because the lines are indexed below.
    ASSERT_EQ(lines.size(), 13u);
    // getline yields the same lines with or without a final newline, so the newline needs its own
    // check.
    ASSERT_EQ(text.back(), '\n');
    EXPECT_EQ(lines[0], "Available themes (--theme <name> or FENNEL_THEME=<name>):");
    EXPECT_EQ(lines[1], "  github-dark          GitHub Primer dark; most-installed VS Code color "
                        "theme family. (dark)");
    EXPECT_EQ(lines[6],
              "  catppuccin-mocha     Soothing pastel dark flavour of Catppuccin. (dark)");
    EXPECT_EQ(lines[12], "  solarized-light      Ink-on-cream Solarized counterpart sharing the "
                         "accent set. (light)");
    for (int i = 0; i < kThemeCount; ++i) {
        const Theme& t = theme_catalogue[i];
        // Indent and name are padded to 22 columns and one space follows, so descriptions line up:
        // "  nord" is 6 characters and gets 16 spaces of padding. resize would cut a name longer
        // than 20 characters; the longest here has 16.
        std::string want = "  " + std::string(t.name);
        want.resize(22, ' ');
        want += " " + std::string(t.description) + (t.dark ? " (dark)" : " (light)");
        EXPECT_EQ(lines[static_cast<size_t>(i) + 1], want);
    }
}

TEST_F(ToolkitState, ThemeColorOrFallsBackWithoutATheme) {
    // This colour occurs in none of the reference tables, so getting it back proves that the
    // fallback was used.
    const Rgb fallback{1, 2, 3};
    for (int slot = 0; slot < 18; ++slot)
        EXPECT_EQ(theme_color_or(slot, fallback), fallback) << slot;

    current_theme = find_theme("github-light");
    // Without this check a failed lookup would leave the pointer null, and the colours below would
    // all come back as the fallback.
    ASSERT_NE(current_theme, nullptr);
    EXPECT_EQ(theme_color_or(kSlotBackground, fallback), (Rgb{255, 255, 255}));
    EXPECT_EQ(theme_color_or(kSlotText, fallback), (Rgb{0x1f, 0x23, 0x28}));
    EXPECT_EQ(theme_color_or(kSlotSelection, fallback), (Rgb{0xdd, 0xf4, 0xff}));
    EXPECT_EQ(theme_color_or(kSlotPalette0 + 7, fallback), (Rgb{0xbf, 0x39, 0x89}));
    // With a theme selected, a slot outside the range still gives the caller's fallback, not the
    // black that theme_slot_rgb returns.
    EXPECT_EQ(theme_color_or(-1, fallback), fallback);
    EXPECT_EQ(theme_color_or(18, fallback), fallback);
}

TEST_F(ToolkitState, RoundedStyleStartsFlat) {
    // Both the record's defaults and the toolkit-wide instance as the program started.
    for (const RoundedStyle& initial : {RoundedStyle{}, rounded_style_at_start}) {
        EXPECT_FALSE(initial.enabled);
        EXPECT_EQ(initial.large_factor, 1.1);
        EXPECT_EQ(initial.small_factor, 0.5);
        EXPECT_EQ(initial.inner_factor, 0.9);
        EXPECT_EQ(initial.radius, 16);
        EXPECT_EQ(initial.border_width, 1);
        EXPECT_EQ(initial.shadow_offset, 6);
        EXPECT_EQ(initial.shadow_blur, 16);
        EXPECT_EQ(initial.shadow_strength, 0.45);
        EXPECT_EQ(initial.highlight, 0.07);
        EXPECT_EQ(initial.shade, 0.05);
        EXPECT_EQ(initial.backdrop, (Rgb{13, 17, 23}));
    }
    EXPECT_EQ(theme_at_start, nullptr) << "no theme is selected before the options are parsed";

    // Removes the variable for this test, so that a value set in the developer's shell cannot
    // decide the outcome. The reread has to come after it to take effect.
    ScopedEnv env("FENNEL_ROUNDED", std::nullopt);
    reread_rounded_env();
    apply_rounded_style(nullptr);
    EXPECT_FALSE(rounded_style.enabled);
    EXPECT_EQ(rounded_style.backdrop, (Rgb{13, 17, 23}));
}

// Light themes get a shadow strength of 0.18 and dark ones 0.45, and the backdrop is the theme's
// background colour: fdf6e3 for solarized-light. The other measures return to their defaults, so
// the planted radius of 99 has to come back as 16.
TEST_F(ToolkitState, ApplyRoundedStylePerThemeKind) {
    struct Case {
        const char* theme;
        double shadow_strength;
        Rgb backdrop;
    };
    ScopedEnv env("FENNEL_ROUNDED", std::nullopt);
    reread_rounded_env();
    for (const Case& c :
         {Case{"solarized-light", 0.18, {0xfd, 0xf6, 0xe3}}, Case{"nord", 0.45, {0x2e, 0x34, 0x40}},
          Case{"github-light", 0.18, {0xff, 0xff, 0xff}},
          Case{"github-dark", 0.45, {0x0d, 0x11, 0x17}}}) {
        SCOPED_TRACE(c.theme);
        rounded_style = RoundedStyle{};
        // a stale value from an earlier call must not survive
        rounded_style.radius = 99;
        apply_rounded_style(find_theme(c.theme));
        EXPECT_TRUE(rounded_style.enabled);
        EXPECT_EQ(rounded_style.shadow_strength, c.shadow_strength);
        EXPECT_EQ(rounded_style.backdrop, c.backdrop);
        EXPECT_EQ(rounded_style.radius, 16);
        EXPECT_EQ(rounded_style.shadow_offset, 6);
        EXPECT_EQ(rounded_style.highlight, 0.07);
    }
}

// Just the exact texts "0" and "off" switch the rounded look off. Unset, empty, "OFF", "false",
// "00" and values with a stray space leave it on.
TEST_F(ToolkitState, FennelRoundedOnlyZeroOrOffKeepsItFlat) {
    struct Case {
        std::optional<std::string> value;
        bool enabled;
    };
    for (const Case& c :
         {Case{std::nullopt, true}, Case{"0", false}, Case{"off", false}, Case{"", true},
          Case{"OFF", true}, Case{"Off", true}, Case{"false", true}, Case{"no", true},
          Case{"1", true}, Case{"00", true}, Case{"off ", true}, Case{" 0", true}}) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        rounded_style = RoundedStyle{};
        // Lives for one pass of the loop, so each case starts from the restored environment. The
        // reread and then the apply have to follow in this order, or the case would be judged by
        // the previous value.
        ScopedEnv env("FENNEL_ROUNDED", c.value);
        reread_rounded_env();
        apply_rounded_style(find_theme("dracula"));
        EXPECT_EQ(rounded_style.enabled, c.enabled);
        if (!c.enabled) {
            // Staying flat also means that the theme's background is not taken over: the backdrop
            // keeps its default instead of dracula's 282a36.
            EXPECT_EQ(rounded_style.backdrop, (Rgb{13, 17, 23}));
        }
    }
}

// Matching is exact, so a different case or a trailing space falls back to Retained, as do unknown
// words, the empty string and a null pointer, which stands for an unset variable.
TEST(RenderModeEnv, ExactValuesOnlyAndRetainedOtherwise) {
    struct Case {
        const char* value;
        RenderMode mode;
    };
    for (const Case& c :
         {Case{nullptr, RenderMode::Retained}, Case{"immediate", RenderMode::Immediate},
          Case{"dirty", RenderMode::Dirty}, Case{"retained", RenderMode::Retained},
          Case{"prerender", RenderMode::Retained}, Case{"Dirty", RenderMode::Retained},
          Case{"fast", RenderMode::Retained}, Case{"", RenderMode::Retained},
          Case{"immediate ", RenderMode::Retained}, Case{"IMMEDIATE", RenderMode::Retained}}) {
        EXPECT_EQ(render_mode_from_env_value(c.value), c.mode) << (c.value ? c.value : "(unset)");
    }
    // Pins the numbers behind the names, so reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(RenderMode::Immediate), 0);
    EXPECT_EQ(static_cast<int>(RenderMode::Dirty), 1);
    EXPECT_EQ(static_cast<int>(RenderMode::Retained), 2);
}

TEST_F(ToolkitState, RenderModeIsReadOnceThenAssignable) {
    {
        ScopedEnv env("FENNEL_RENDER_MODE", "dirty");
        // The fixture's reset ran before the variable was set, yet Dirty is seen: the environment
        // is read at the first call after a reset, not during the reset.
        EXPECT_EQ(current_render_mode(), RenderMode::Dirty);
    }
    {
        // later changes of the environment are not seen
        ScopedEnv env("FENNEL_RENDER_MODE", "immediate");
        EXPECT_EQ(current_render_mode(), RenderMode::Dirty);
        // The function returns a reference to the stored mode, so assigning through it changes
        // what later calls return.
        current_render_mode() = RenderMode::Immediate;
        EXPECT_EQ(current_render_mode(), RenderMode::Immediate);
    }
    // Drops the stored Immediate, so the next call reads the environment again; by then the
    // variable is unset and the default applies.
    reset_render_mode();
    ScopedEnv env("FENNEL_RENDER_MODE", std::nullopt);
    EXPECT_EQ(current_render_mode(), RenderMode::Retained);
}

TEST(Contrast, RatioOfRelativeLuminances) {
    // The ratio is (lighter + 0.05) / (darker + 0.05), so black against white is 1.05 / 0.05 = 21.
    // Swapping the arguments must not change it, and a colour against itself gives exactly 1.
    EXPECT_NEAR(contrast_ratio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(contrast_ratio({255, 255, 255}, {0, 0, 0}), 21.0, 1e-9);
    EXPECT_EQ(contrast_ratio({7, 54, 66}, {7, 54, 66}), 1.0);
    EXPECT_NEAR(contrast_ratio({118, 118, 118}, {255, 255, 255}), 4.54, 0.01);
}

// Every look's colours against the contrasts the window keeps: the table's text on the surface,
// the background and the selected row; the selected row against the other rows (two themes
// paint their selection in exactly the surface colour, several others within a shade of it);
// the graph's lines, crosshair and readout on the plot and the first three lines from one
// another; and the refused field's border. The plain look is checked beside the themes.
TEST(Contrast, EveryLookKeepsItsTextSelectionLinesAndMarksApart) {
    // The two flags are checked in both directions: true demands the theme's own colour, and false
    // demands that it was replaced. A colour adjusted without need therefore fails as well.
    struct Case {
        const char* theme;
        bool keeps_own_selection; // the theme's selection colour already does
        bool keeps_own_text;      // the theme's text colour already does
    };
    const std::vector<Case> cases = {
        {"github-dark", false, true},
        {"one-dark", true, true},
        {"dracula", false, true},
        {"monokai", false, true},
        {"tokyo-night", false, true},
        {"catppuccin-mocha", false, true},
        {"nord", false, true},
        {"solarized-dark", false, false},
        {"gruvbox-dark", false, true},
        {"github-light", false, true},
        {"catppuccin-latte", false, false},
        {"solarized-light", false, false},
        {"plain", true, true},
    };
    // One row per theme plus the plain look, so a theme added to the catalogue fails here until it
    // has a row.
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(kThemeCount) + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        const bool plain = std::string(c.theme) == "plain";
        const Theme* t = plain ? nullptr : find_theme(c.theme);
        // A null pointer stands for the plain look, so a misspelt theme name has to stop here;
        // otherwise it would be tested as plain without notice.
        ASSERT_TRUE(plain || t);
        const Theme& look = look_or_plain(t);
        const Rgb surface = theme_slot_rgb(look, kSlotSurface);
        const Rgb background = theme_slot_rgb(look, kSlotBackground);

        const TableColours table = table_colours(look);
        EXPECT_GE(contrast_ratio(table.text, surface), kMinTextContrast);
        EXPECT_GE(contrast_ratio(table.text, background), kMinTextContrast);
        // The same text colour has to be readable on three grounds at once, including the
        // selection after any adjustment, not just the theme's original one.
        EXPECT_GE(contrast_ratio(table.text, table.selection), kMinTextContrast);
        // In solarized-dark both the selection and the surface are 073642, a ratio of 1, so its
        // selection has to be replaced to pass.
        EXPECT_GE(contrast_ratio(table.selection, surface), kMinSelectionContrast);
        EXPECT_EQ(table.selection == theme_slot_rgb(look, kSlotSelection), c.keeps_own_selection);
        EXPECT_EQ(table.text == theme_slot_rgb(look, kSlotText), c.keeps_own_text);
        // The separate selection helper has to agree with the table's colours, or the two could
        // paint different selections.
        EXPECT_EQ(selection_fill(look), table.selection);

        const std::vector<Rgb> lines = line_colours(t, 6);
        ASSERT_EQ(lines.size(), 6u);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_GE(contrast_ratio(lines[i], background), kMinMarkContrast) << "line " << i;
            for (std::size_t j = 0; j < i; ++j) {
                // The first three lines need a measured contrast between each other; from the
                // fourth on, being a different colour is enough.
                if (i < 3) {
                    EXPECT_GE(contrast_ratio(lines[i], lines[j]), kMinLineSeparation)
                        << "lines " << j << " and " << i;
                }
                EXPECT_NE(lines[i], lines[j]) << "lines " << j << " and " << i;
            }
        }
        // A line keeps its colour however many lines there are.
        EXPECT_EQ(line_colours(t, 2), std::vector<Rgb>(lines.begin(), lines.begin() + 2));
        // The colours repeat after eight, so index 8, the ninth line, has the colour of the first.
        EXPECT_EQ(line_colours(t, 10)[8], lines[0]);
        EXPECT_GE(contrast_ratio(plot_mark_colour(t), background), kMinMarkContrast);
        EXPECT_GE(contrast_ratio(error_mark_colour(t), background), kMinMarkContrast);
    }
}
