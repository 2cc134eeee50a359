#include "rt/qthelp.h"

#include <QDesktopServices>
#include <QProcess>
#include <QTimer>
#include <memory>

namespace rt {

namespace {

// One click's request: settled once, by success, by the end of its window, or after its
// failure has been reported.
struct Request {
    bool failing = false;
    bool settled = false;
};

} // namespace

QtHelp::QtHelp(QString opener, std::chrono::milliseconds failureWindow)
    : m_opener(std::move(opener))
    , m_window(failureWindow) {}

QtHelp::~QtHelp() {
    for (QProcess* opener : m_owner.findChildren<QProcess*>()) {
        // Its end must reach no callback now: the forms that asked are going too.
        opener->disconnect();
        if (opener->state() != QProcess::NotRunning) {
            opener->kill();
            opener->waitForFinished(1000);
        }
    }
}

void QtHelp::open(const QUrl& url, std::function<void()> onFailure) {
    auto request = std::make_shared<Request>();
    auto settle = [request] {
        request->settled = true;
    };
    // Always queued: the caller's handler has returned before the user hears of the failure.
    auto fail = [this, request, settle, onFailure = std::move(onFailure)] {
        if (request->settled || request->failing)
            return;
        request->failing = true;
        QTimer::singleShot(0, &m_owner, [settle, onFailure] {
            onFailure();
            settle();
        });
    };

    if (m_opener.isEmpty()) {
        if (QDesktopServices::openUrl(url))
            settle();
        else
            fail();
        return;
    }

    auto* opener = new QProcess(&m_owner);
    // The opener may wait for the browser it starts, which inherits its channels: neither may
    // block on a pipe that nobody reads, nor take the terminal's input.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());

    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, fail](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             fail();
                             opener->deleteLater();
                         }
                     });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, fail, settle](int code, QProcess::ExitStatus status) {
                         if (status == QProcess::NormalExit && code == 0)
                             settle();
                         else
                             fail();
                         opener->deleteLater();
                     });
    // After the window a late end is no longer the click's failure; the opener runs on.
    QTimer::singleShot(m_window, opener, [request, settle] {
        if (!request->failing)
            settle();
    });

    opener->start(m_opener, {url.toString(QUrl::FullyEncoded)});
}

} // namespace rt
