#pragma once

#include <QStringView>
#include <cstdint>

namespace game {

// The count and the per-turn limit of one game, without any widget. The game screen's handlers
// call press and handOver; the fields start at zero. One game is played per run: the press that
// reaches the bomb number ends it, and nothing changes after that.
class TurnRules {
public:
    // What the game screen does after a press.
    enum class Next {
        Explosion, // the count reached the bomb number: show the explosion screen, nothing else
        HandOver,  // the turn is used up: show the new count, then hand over
        Play,      // show the new count; the player may press again
        GameOver,  // an earlier press ended the game: nothing changed, nothing to show
    };

    // One press of "＋". Raises the count first; at the bomb number (the bomb-number label's
    // text, compared with the count as a real number) that is all, and the game is over.
    // Otherwise the press counts in the turn, and the turn is over when the turn's presses reach
    // maxAdd: turnOver() is then true until handOver. A count of 32767 raises the overflow error
    // and nothing changes.
    Next press(QStringView bombNumber, std::int16_t maxAdd);
    // A new turn: TurnOver false, AddCount 0. Number keeps its value. Once the game is over,
    // nothing changes.
    void handOver();

    std::int16_t number() const { return m_number; }
    std::int16_t addCount() const { return m_addCount; }
    bool turnOver() const { return m_turnOver; }
    // Whether a press has reached the bomb number.
    bool gameOver() const { return m_gameOver; }

private:
    std::int16_t m_number = 0;
    std::int16_t m_addCount = 0;
    bool m_turnOver = false;
    bool m_gameOver = false;
};

} // namespace game
