// The X keysyms the label, buttons, check buttons and entries understand, by value, so that the
// state machines need no X header to be driven.
#pragma once

#include <X11/X.h>

constexpr KeySym kKeySpace = 0x20;
constexpr KeySym kKeyBackSpace = 0xff08;
constexpr KeySym kKeyReturn = 0xff0d;
constexpr KeySym kKeyHome = 0xff50;
constexpr KeySym kKeyLeft = 0xff51;
constexpr KeySym kKeyRight = 0xff53;
constexpr KeySym kKeyEnd = 0xff57;
constexpr KeySym kKeyKeypadEnter = 0xff8d;
constexpr KeySym kKeyDelete = 0xffff;
