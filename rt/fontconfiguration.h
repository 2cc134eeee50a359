#pragma once

namespace rt {

// The system's font configuration, loaded ahead of the font system's own start-up where that
// system is fontconfig (Linux and the other Unix systems): the administrator's and the user's
// font settings and the installed fonts, read from the same files and caches as fontconfig's own
// start-up reads them, without the second, parse-only pass over the configuration templates
// (conf.avail) that only a listing of them reads, and on a thread of its own while the
// application object is made. Where fonts come from elsewhere both calls do nothing.

// Starts the load. Called before the application object is made.
void startLoadingFontConfiguration();

// Waits for the load that was started and makes what it loaded the configuration that every
// font is resolved in; called before the first font is asked for. Returns whether it did so.
// Where anything failed on the way (no configuration file, a file that does not parse, no cache
// folder named, the fonts not loaded), where fontconfig's debugging output is asked for
// (FC_DEBUG), or where nothing was started, it leaves fontconfig to
// start up on its own at the first font, with its own fallbacks and messages, as it would without
// this. A configuration that fontconfig started on its own meanwhile (a platform theme that asks
// for a font while the application object is made) is replaced by the one loaded from the same
// files, before the program registers or asks for any font.
bool finishLoadingFontConfiguration();

} // namespace rt
