#pragma once

#include <QMargins>
#include <functional>

class QWidget;

// On X11 written with XCB (windowhints_x11.cpp); elsewhere, and where the build found no XCB,
// Qt's own hints and sizes stand (windowhints_other.cpp).
namespace rt {

// Tells the window manager, in the hints it reads beyond Qt's own, that the window offers a
// window menu, minimise and close, and neither resizing nor maximising: on X11 the Motif hints,
// whose functions and decorations Qt always writes with resizing allowed. Nothing to do on
// other platforms. Call once the window has its native window and before it maps.
void offerMinimiseAndCloseOnly(QWidget& window);

// Asks the window system now for what offerMinimiseAndCloseOnly needs of it, so that showing the
// window does not wait for the answer; call once the application is made, as early as may be
// before the window shows (a form's constructor). Nothing to do on other platforms.
void prepareWindowHints();

// Makes the window, on X11, cover its screen to the X server's own pixel, where a size in
// device-independent pixels cannot: at a scale of 1.5 a screen 1024 pixels high is 682.67 of
// them, and 683 make 1025. It takes the screen's place and size in those pixels (a window
// manager still sizes a full-screen window itself), and its ground colour (the palette's window
// colour) fills any pixel the program draws nothing on: drawing in whole device-independent
// pixels, at a scale of 3 it may leave a row or column of the window out. Nothing to do on other
// platforms; the size stays as it was where the X server does not tell its monitors. Call once
// the window has its native window and before it maps.
void coverScreenPixels(QWidget& window);

// After the window's screen has changed its size or place, or the window has gone to another
// screen, covers that screen again as coverScreenPixels does, where nothing else would: on X11
// with no window manager running. A window manager sizes a full-screen window to the monitor it
// chooses itself, and the program does not race it. Nothing to do on other platforms.
void followScreenPixels(QWidget& window);

// Tells onFrame the frame that the window manager draws around the window, in device-independent
// pixels, each time it publishes one (on X11 _NET_FRAME_EXTENTS, which openbox, IceWM and KWin
// set when they frame a window and whenever its frame changes), for as long as the window lives.
// Told after the event that brought it, never inside it. A window manager may frame the window
// after the program has drawn it: Qt learns of a frame only with the window's next configure
// event and tells nothing of it. Nothing to do on other platforms. Call once the window has its
// native window and before it maps.
void watchFrame(QWidget& window, std::function<void(QMargins)> onFrame);

} // namespace rt
