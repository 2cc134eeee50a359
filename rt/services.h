#pragma once

#include <QDir>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QScreen;

namespace rt {

class RuntimeError;

// A box with one OK button and no icon, modal for the whole program. Returns once the user has
// closed it. The text may hold line breaks (LF or CR LF), each of which starts a new line. The
// box belongs to its owner, the form whose handler opens it: the window system keeps it with
// that window, as a dialog of its parent, and the box stands beside that window, on its screen,
// covering none of it, wherever the screen has room and the window system lets a program place
// its windows (on Wayland the compositor places it). Without an owner (null, or a form that has
// gone) the box stands alone. Only a fresh key press closes it: a key that was
// already down when it opened, and that key's repeats, do not (a click does, at once).
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual void show(QWidget* owner, const QString& text, const QString& title) = 0;
};

// The executable's folder, and the end of the program.
class ProgramService {
public:
    virtual ~ProgramService() = default;
    // The folder of the running executable, with the platform's native separators (backslashes
    // on Windows), without a trailing separator.
    virtual QString folder() const = 0;
    // The file of that name in the program folder: the folder, asked for anew, then the
    // separator, then the name.
    QString file(const QString& name) const { return folder() + QDir::separator() + name; }
    // Ends the program with the given exit status: every window goes and no further handler
    // runs. Returns to the caller, which must do nothing more.
    virtual void end(int status) = 0;
    virtual bool hasEnded() const = 0;
    // The status given to the first end; 0 while the program runs.
    virtual int exitStatus() const = 0;
};

// What happens to a run-time error that leaves a handler: the error box, owned as a message
// box is by the form whose handler failed (null when no form's handler was running), then the
// end with a non-zero status. A second error while the box is open ends the program at once.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void unhandled(const RuntimeError& error, QWidget* owner) = 0;
};

// Reads pictures from files for one control, away from the GUI thread, decoded straight to the
// size they are shown at. Its cache is bounded, and goes with it.
class PictureReader {
public:
    // The picture the file holds, or nullopt when the file is missing, is not a regular file,
    // cannot be read or is not a valid JPEG picture, or when a later read overtook this one
    // before it began.
    using Answer = std::function<void(std::optional<QImage>)>;

    // Stops any read under way; no answer runs after this.
    virtual ~PictureReader() = default;
    // Asks for the picture that the file at path holds at the time of the read, at size (device
    // pixels; not empty). Returns at once; onAnswer runs once, later, on the GUI thread, unless
    // the reader goes first. No picture is answered after that of a later read.
    virtual void read(const QString& path, QSize size, Answer onAnswer) = 0;
};

class PictureService {
public:
    virtual ~PictureService() = default;
    // A reader of its own for one control.
    virtual std::unique_ptr<PictureReader> reader() = 0;
};

// Hands a URL to the desktop's opener. Returns at once; onFailure runs later, on the event
// loop, if the page cannot be shown.
class HelpService {
public:
    virtual ~HelpService() = default;
    virtual void open(const QUrl& url, std::function<void()> onFailure) = 0;
};

// The screen the program is seen on: that of its active window, the primary screen while none of
// its windows is active. Having no screen at all is a run-time error.
class ScreenService {
public:
    virtual ~ScreenService() = default;
    // That screen; never null.
    virtual QScreen* screen() const = 0;
    // Its geometry, in device-independent pixels.
    virtual QRect screenGeometry() const = 0;
};

// The services handed to every form. Owned by whoever runs the program (main, or a test).
struct Services {
    MessageBoxService& messageBox;
    ProgramService& program;
    ErrorReporter& errors;
    PictureService& pictures;
    HelpService& help;
    ScreenService& screens;
    // The application title, which every message box given no title of its own bears.
    QString title;

    // The message box, owned by the given form; a box given no title bears the application
    // title.
    void MsgBox(QWidget* owner, const QString& text,
                const std::optional<QString>& ownTitle = std::nullopt) {
        messageBox.show(owner, text, ownTitle.value_or(title));
    }
};

} // namespace rt
