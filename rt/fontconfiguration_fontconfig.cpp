// The font configuration loaded through fontconfig's public calls, as its own start-up loads it.
#include "rt/fontconfiguration.h"

#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace rt {

namespace {

bool namesCacheFolder(FcConfig* config) {
    FcStrList* folders = FcConfigGetCacheDirs(config);
    if (!folders)
        return false;
    const bool named = FcStrListNext(folders) != nullptr;
    FcStrListDone(folders);
    return named;
}

// fontconfig's start-up (FcInitLoadOwnConfig, then FcConfigBuildFonts) up to its pass over the
// templates; null where any step of it fails, which fontconfig's own start-up then meets with
// its fallback configuration or the cache folders it adds, and says so.
FcConfig* loadConfiguration() {
    // Its debugging output starts in its own start-up.
    if (const char* debug = std::getenv("FC_DEBUG"); debug && *debug)
        return nullptr;
    FcConfig* config = FcConfigCreate();
    if (!config)
        return nullptr;
    // A missing file is reported once, by fontconfig's own start-up.
    FcChar8* file = FcConfigGetFilename(config, nullptr);
    const bool loaded = file && FcConfigParseAndLoad(config, nullptr, FcTrue) &&
                        namesCacheFolder(config) && FcConfigBuildFonts(config);
    FcStrFree(file);
    if (!loaded) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

struct Load {
    FcConfig* config = nullptr;
    std::thread thread;

    // Should the program end before the application object is made.
    ~Load() {
        if (thread.joinable())
            thread.join();
        if (config)
            FcConfigDestroy(config);
    }
};
std::optional<Load> started;

} // namespace

void startLoadingFontConfiguration() {
    if (started)
        return;
    started.emplace();
    try {
        started->thread = std::thread([load = &*started] { load->config = loadConfiguration(); });
    } catch (const std::system_error&) {
        // No thread to be had: fontconfig starts up on its own, on the GUI thread.
        started.reset();
    }
}

bool finishLoadingFontConfiguration() {
    if (!started)
        return false;
    started->thread.join();
    FcConfig* const config = std::exchange(started->config, nullptr);
    started.reset();
    if (!config)
        return false;
    // The current configuration keeps a reference of its own.
    const bool current = FcConfigSetCurrent(config);
    FcConfigDestroy(config);
    return current;
}

} // namespace rt
