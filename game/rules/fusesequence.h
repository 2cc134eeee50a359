#pragma once

#include <QString>
#include <cstdint>

namespace game {

// Which fuse picture each timer tick loads. State 0 (before the first tick) and 2 lead to
// "bomb002.jpg" and state 1; state 1 leads to "bomb001.jpg" and state 2.
class FuseSequence {
public:
    // The file name, without folder, that the coming tick loads.
    QString nextFileName() const;
    // Moves the state on, whether or not the tick's picture could be shown.
    void advance();

private:
    std::uint8_t m_pictureState = 0;
};

} // namespace game
