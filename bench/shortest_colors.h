// The shortest encoding of what a terminal was sent: the same bytes for every
// character, line end, clear and cursor move, and for the colours a sequence
// only where the attribute of what is drawn changes, each the shortest SGR
// sequence that takes the terminal from the colour it has to the one needed.
//
// The sequences are made of the parameters every ANSI BBS terminal knows
// (0 reset, 1 bright, 5 blink, 30-37 foreground, 40-47 background). A reset
// gives the terminal's own default colours, which need not be grey on black,
// so after a reset both colours are named again. The shortest sequence is
// found by trying every combination, so it does not share its reasoning with
// the encoder it is held against.
#pragma once

#include <cstddef>
#include <string>

// The length in bytes of the shortest encoding of `sent`.
size_t ShortestEncodingLength(const std::string& sent);
