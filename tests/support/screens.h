#pragma once

class QTemporaryDir;

// Has Qt's offscreen platform show the screens that the JSON layout names (the platform's
// "configfile": name, place, size and DPI of each screen), written into folder, which must
// outlive the application. Call before the application is made; false when the layout could not
// be written.
bool useOffscreenScreens(QTemporaryDir& folder, const char* layout);
