#include "game/rules/turnrules.h"

#include "rt/values/conversion.h"

namespace game {

TurnRules::Next TurnRules::press(QStringView bombNumber, std::int16_t maxAdd) {
    if (m_gameOver)
        return Next::GameOver;
    m_number = rt::plusOne(m_number);
    if (rt::toReal(bombNumber) == double(m_number)) {
        m_gameOver = true;
        return Next::Explosion;
    }
    m_addCount = rt::plusOne(m_addCount);
    // Exact: a limit of 0 or less never ends a turn by itself.
    if (m_addCount == maxAdd)
        m_turnOver = true;
    return m_turnOver ? Next::HandOver : Next::Play;
}

void TurnRules::handOver() {
    if (m_gameOver)
        return;
    m_turnOver = false;
    m_addCount = 0;
}

} // namespace game
