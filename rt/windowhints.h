#pragma once

class QWidget;

namespace rt {

// Tells the window manager, in the hints it reads beyond Qt's own, that the window offers a
// window menu, minimise and close, and neither resizing nor maximising: on X11 the Motif hints,
// whose functions and decorations Qt always writes with resizing allowed. Nothing to do on
// other platforms. Call once the window has its native window and before it maps.
void offerMinimiseAndCloseOnly(QWidget& window);

} // namespace rt
