#pragma once

#include "app/runtimeerror.h"
#include "app/services.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

// Services that record what the forms ask of them, so tests can watch message boxes, errors,
// the end of the program, pictures and the help page without modal windows.
struct ShownMessage {
    QString text;
    QString title;
};

class FakeMessageBox final : public rt::MessageBoxService {
public:
    void show(const QString& text, const QString& title) override;
    QList<ShownMessage> shown;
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
    void unhandled(const rt::RuntimeError& error) override { kinds.append(error.kind()); }
    QList<rt::RuntimeError::Kind> kinds;
};

class FakePictures final : public rt::PictureService {
public:
    std::optional<QImage> load(const QString& path, QSize size) override;
    QStringList requested;
    // What load returns; the default is a picture of the asked size.
    std::function<std::optional<QImage>(const QString&, QSize)> answer;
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
    QScreen* screen(const QWidget*) const override;
    QRect screenGeometry(const QWidget*) const override { return geometry; }
    QRect geometry{0, 0, 1024, 768};
    QScreen* chosen = nullptr;
};

// All fakes together, and the Services that point at them.
class FakeServices {
public:
    FakeServices();
    FakeMessageBox messageBox;
    FakeProgram program;
    FakeErrors errors;
    FakePictures pictures;
    FakeHelp help;
    FakeScreens screens;
    rt::Services services;
};
