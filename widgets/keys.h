// The X keysyms the widgets and the input dispatch understand, by value, so that the state
// machines are driven without a server. Every key the program acts on is named here; the
// KeySym type comes with the drawing context's header, as every X type the widgets see.
#pragma once

#include "draw/canvas.h"

constexpr KeySym kKeySpace = 0x20;
constexpr KeySym kKeyPlus = 0x2b;
constexpr KeySym kKeyMinus = 0x2d;
constexpr KeySym kKeyEqual = 0x3d;
constexpr KeySym kKeyUpperR = 0x52;
constexpr KeySym kKeyUpperQ = 0x51;
constexpr KeySym kKeyLowerR = 0x72;
constexpr KeySym kKeyLowerQ = 0x71;
constexpr KeySym kKeyLeftTab = 0xfe20; // Shift+Tab (ISO_Left_Tab)
constexpr KeySym kKeyBackSpace = 0xff08;
constexpr KeySym kKeyTab = 0xff09;
constexpr KeySym kKeyReturn = 0xff0d;
constexpr KeySym kKeyEscape = 0xff1b;
constexpr KeySym kKeyHome = 0xff50;
constexpr KeySym kKeyLeft = 0xff51;
constexpr KeySym kKeyUp = 0xff52;
constexpr KeySym kKeyRight = 0xff53;
constexpr KeySym kKeyDown = 0xff54;
constexpr KeySym kKeyPageUp = 0xff55;   // Prior
constexpr KeySym kKeyPageDown = 0xff56; // Next
constexpr KeySym kKeyEnd = 0xff57;
constexpr KeySym kKeyKeypadEnter = 0xff8d;
constexpr KeySym kKeyKeypadAdd = 0xffab;
constexpr KeySym kKeyKeypadSubtract = 0xffad;
constexpr KeySym kKeyDelete = 0xffff;
