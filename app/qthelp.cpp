/*
 * Runs xdg-open as a child process without waiting for it; the process object's signals report a
 * failure and free it.
 */
#include "qthelp.h"

#include <QCoreApplication>
#include <QProcess>

namespace rt {

void QtHelp::open(const QUrl& url, std::function<void()> onFailure) {
    auto* opener = new QProcess(QCoreApplication::instance());
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, onFailure](QProcess::ProcessError error) {
                         // A failed start never emits finished, so it is handled here. A crash
                         // emits both signals and is left to finished, which keeps onFailure to
                         // one call.
                         if (error == QProcess::FailedToStart) {
                             onFailure();
                             opener->deleteLater();
                         }
                     });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, onFailure](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0)
                             onFailure();
                         opener->deleteLater();
                     });
    opener->start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

} // namespace rt
