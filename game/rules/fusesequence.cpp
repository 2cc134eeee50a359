/*
 * Alternates two picture names; asking changes nothing, so the caller must advance after each
 * tick.
 */
#include "game/rules/fusesequence.h"

namespace game {

QString FuseSequence::nextFileName() const {
    return m_pictureState == 1 ? QStringLiteral("bomb001.jpg") : QStringLiteral("bomb002.jpg");
}

void FuseSequence::advance() {
    m_pictureState = m_pictureState == 1 ? 2 : 1;
}

} // namespace game
