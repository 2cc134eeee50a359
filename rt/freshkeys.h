#pragma once

class QWidget;

namespace rt {

// From now on the top-level window takes fresh key presses only: a press that repeats a key held
// down, as the window system marks it or at the very instant the key went up (the release and
// press by which a held key repeats where the window system missed the pair), reaches none of its
// controls and none of its shortcuts. A key that was already down when the window showed reaches
// it only once pressed anew. Clicks are untouched. The rule goes with the window.
void takeFreshKeysOnly(QWidget& window);

} // namespace rt
