#pragma once

#include <cstdint>

namespace game {

// The count and the per-turn limit of one game, without any widget. The game screen calls these
// steps in the order of a press: raiseNumber, reaches, then raiseAddCount, check and, when
// turnOver(), the hand-over. All fields start at zero.
class TurnRules {
public:
    // Number + 1; at 32767 raises the overflow error and leaves Number unchanged.
    void raiseNumber();
    // Whether the count equals the bomb number, compared as reals.
    bool reaches(double bombNumber) const;
    // AddCount + 1, with the same overflow check.
    void raiseAddCount();
    // Sets TurnOver when AddCount equals maxAdd; never clears it.
    void check(std::int16_t maxAdd);
    // A new turn: TurnOver false, AddCount 0. Number keeps its value.
    void handOver();

    std::int16_t number() const { return m_number; }
    std::int16_t addCount() const { return m_addCount; }
    bool turnOver() const { return m_turnOver; }

private:
    std::int16_t m_number = 0;
    std::int16_t m_addCount = 0;
    bool m_turnOver = false;
};

} // namespace game
