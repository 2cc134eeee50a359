// The window hints where there is no X11 (or no XCB to write them with): Qt's own stand.
#include "rt/windowhints.h"

namespace rt {

void prepareWindowHints() {}
void offerMinimiseAndCloseOnly(QWidget&) {}
void coverScreenPixels(QWidget&) {}
void followScreenPixels(QWidget&) {}
void watchFrame(QWidget&, std::function<void(QMargins)>) {}

} // namespace rt
