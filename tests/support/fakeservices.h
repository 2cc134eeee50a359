#pragma once

#include "rt/services.h"
#include "rt/values/runtimeerror.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <vector>

// Services that record what the forms ask of them, so tests can watch message boxes, errors,
// the end of the program, pictures and the help page without modal windows.
struct ShownMessage {
    QString text;
    QString title;
    // The form that owns the box; null for none, or once that form has gone.
    QPointer<QWidget> owner;
};

class FakeMessageBox final : public rt::MessageBoxService {
public:
    void show(QWidget* owner, const QString& text, const QString& title) override;
    // Every box, in order; left empty when keep is false (for very long runs).
    QList<ShownMessage> shown;
    long count = 0;
    bool keep = true;
    // Runs while the box would be open, as a modal box's nested event loop lets timers do.
    std::function<void()> whileOpen;
};

class FakeProgram final : public rt::ProgramService {
public:
    QString folder() const override { return programFolder; }
    void end(int status) override;
    bool hasEnded() const override { return ended; }
    int exitStatus() const override { return status; }

    QString programFolder = QStringLiteral("/opt/quibbet");
    bool ended = false;
    int status = 0;
    int endCalls = 0;
};

class FakeErrors final : public rt::ErrorReporter {
public:
    void unhandled(const rt::RuntimeError& error, QWidget* owner) override {
        kinds.append(error.kind());
        owners.append(owner);
        descriptions.append(error.description());
    }
    QList<rt::RuntimeError::Kind> kinds;
    // The form whose handler each error left, and what its box would say, in the same order.
    QList<QPointer<QWidget>> owners;
    QStringList descriptions;
};

// Its readers record every read and answer it later, through the event loop, as real readers
// do: with what answer makes of it at the time of the read, or, while real is set, with what a
// reader of that service answers.
class FakePictures final : public rt::PictureService {
public:
    std::unique_ptr<rt::PictureReader> reader() override;
    // Hands each answer to its reader as it comes, until no read is left unanswered; false when
    // one still is after timeout. Only queued calls run meanwhile: no timer fires.
    [[nodiscard]] bool settle(int timeout = 10000);

    // The path of every read, in order.
    QStringList requested;
    // The default is a grey picture of the asked size.
    std::function<std::optional<QImage>(const QString&, QSize)> answer;
    rt::PictureService* real = nullptr;
    // Reads of the readers still there that have had no answer yet.
    int unanswered = 0;
};

class FakeHelp final : public rt::HelpService {
public:
    void open(const QUrl& url, std::function<void()> onFailure) override;
    QList<QUrl> opened;
    std::vector<std::function<void()>> failures;
};

// The geometry is made up; the screen is a real one of the platform (the primary screen unless
// another is chosen), for forms that hand it to their window.
class FakeScreens final : public rt::ScreenService {
public:
    QScreen* screen() const override;
    QRect screenGeometry() const override { return geometry; }
    QRect geometry{0, 0, 1024, 768};
    QScreen* chosen = nullptr;
};

// Real services that a test puts in place of the fakes.
struct RealServices {
    rt::HelpService* help = nullptr;
    rt::ScreenService* screens = nullptr;
};

// All fakes together, and the Services that point at them (or at the real ones given), with
// the program's application title.
class FakeServices {
public:
    explicit FakeServices(RealServices real = {});
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    FakeMessageBox messageBox;
    FakeProgram program;
    FakeErrors errors;
    FakePictures pictures;
    FakeHelp help;
    FakeScreens screens;
    rt::Services services;
};
