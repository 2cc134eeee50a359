#pragma once

#include <QStringView>
#include <cstdint>

namespace game {

// The count and the per-turn limit of one game, without any widget. The game screen's handlers
// call press and handOver; the fields start at zero.
class TurnRules {
public:
    // What the game screen does after a press.
    enum class Next {
        Explosion, // the count reached the bomb number: show the explosion screen, nothing else
        HandOver,  // the turn is used up: show the new count, then hand over
        Play,      // show the new count; the player may press again
    };

    // One press of "＋". Raises the count first; at the bomb number (the bomb-number label's
    // text, compared with the count as a real number) that is all. Otherwise the press counts in
    // the turn, and the turn is over when the turn's presses reach maxAdd: turnOver() is then
    // true until handOver. A count of 32767 raises the overflow error and nothing changes.
    Next press(QStringView bombNumber, std::int16_t maxAdd);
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
