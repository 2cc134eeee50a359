/*
 * Steps the count and the turn's presses up by one, and marks the turn over when the presses equal
 * the limit.
 */
#include "turnrules.h"

#include "app/rt/conversion.h"

namespace game {

void TurnRules::raiseNumber() {
    m_number = rt::plusOne(m_number);
}

bool TurnRules::reaches(double bombNumber) const {
    // Every 16-bit count is exact as a double, so 7.5 never matches.
    return bombNumber == double(m_number);
}

void TurnRules::raiseAddCount() {
    m_addCount = rt::plusOne(m_addCount);
}

void TurnRules::check(std::int16_t maxAdd) {
    if (m_addCount == maxAdd)
        m_turnOver = true;
}

void TurnRules::handOver() {
    m_turnOver = false;
    m_addCount = 0;
}

} // namespace game
