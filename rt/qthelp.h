#pragma once

#include "rt/services.h"

#include <QObject>
#include <chrono>

namespace rt {

// The help page through the desktop's opener (xdg-open on Linux and the BSDs, open on macOS,
// the shell's opener through Qt elsewhere), started as a child process with the fully encoded URL
// as its one argument, no shell between; open returns at once.
//
// The open fails when the opener cannot be started, or ends with a non-zero status or a crash
// within the failure window: onFailure then runs once, later, on the event loop. After the window
// the opener's end is ignored. Openers still running when this object goes (at the program's end)
// are killed; a browser they have already started lives on.
class QtHelp final : public HelpService {
public:
    // One file per platform: qthelp_unix.cpp, qthelp_mac.cpp, qthelp_win.cpp.
    static QString defaultOpener();

    // An empty opener hands the URL to QDesktopServices instead, which reports only whether
    // it could start the desktop's handler.
    explicit QtHelp(QString opener = defaultOpener(),
                    std::chrono::milliseconds failureWindow = std::chrono::seconds(10));
    ~QtHelp() override;
    QtHelp(const QtHelp&) = delete;
    QtHelp& operator=(const QtHelp&) = delete;

    void open(const QUrl& url, std::function<void()> onFailure) override;

private:
    QString m_opener;
    std::chrono::milliseconds m_window;
    // Parent of the running openers and context of the queued reports, so that neither
    // outlives this object.
    QObject m_owner;
};

} // namespace rt
