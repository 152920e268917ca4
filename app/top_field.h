// What the "Top:" field has taken: the limit in force, the text typed, and whether the last
// value offered was refused and why. Typing changes only the text; the limit changes only when
// a valid value is applied (Return, or leaving the field), and then the field shows the value
// applied. Pure, so every state can be checked without a display.
#pragma once

#include <string>

struct TopField {
    int applied = 20;        // the limit in force
    std::string text = "20"; // what the field shows
    bool refused = false;    // the last value offered was not taken
    std::string refusal;     // why, as the summary line says it; empty when not refused
};

// The text of a valid limit as the field shows it once applied.
std::string top_text_of(int limit);

// The verdict on a text offered as the limit: true with the value for a whole number of rows
// within 1 .. 128 (blanks around it allowed); else false with `reason` saying why.
bool judge_top_text(const std::string& text, int& value, std::string& reason);

// The text was typed or edited: the field shows it; nothing else changes.
void edit_top_field(TopField& field, const std::string& text);

// Return or leaving the field: the text is judged. A valid value becomes the limit and the
// field shows it (refusal cleared); an invalid one leaves the limit in force and marks the
// field refused with the reason. True when the limit changed.
bool apply_top_field(TopField& field);
