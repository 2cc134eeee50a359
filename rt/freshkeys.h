#pragma once

class QWidget;

namespace rt {

// From now on the top-level window takes fresh key presses only: a held key's repeats (marked so
// by the window system, or a release and press at the same instant where it did not mark them)
// reach none of its controls or shortcuts, nor does a key that was already down when the window
// showed until it is pressed anew. Clicks are untouched. The rule goes with the window.
void takeFreshKeysOnly(QWidget& window);

} // namespace rt
