#pragma once

#include <cstdint>

// The only state that crosses screens. Both are 0 at start; the start screen writes them, MaxAdd
// first, when it accepts its entries and before it shows the game screen. Nothing resets them.
namespace mdlPublic {

// The bomb number: the count that makes the pressing player lose. Read once by the game
// screen's load.
extern std::int16_t MaxNumber;
// The most presses of "＋" in one turn. Read by the game screen at every press.
extern std::int16_t MaxAdd;

} // namespace mdlPublic
