#pragma once

#include "rt/qthelp.h"
#include "rt/qtpictures.h"
#include "rt/services.h"

#include <memory>

namespace rt {

class QtMessageBox final : public MessageBoxService {
public:
    void show(QWidget* owner, const QString& text, const QString& title) override;
};

class QtProgram final : public ProgramService {
public:
    QString folder() const override;
    void end(int status) override;
    bool hasEnded() const override { return m_ended; }
    int exitStatus() const override { return m_status; }

private:
    bool m_ended = false;
    int m_status = 0;
};

// Shows the error box, under the given title, then ends the program with status 1; a second
// error meanwhile ends it at once with status 2. Where memory has run out the box is shown all
// the same: a reserve of memory, held from the start and never touched, is given back before
// the box is made; a box that cannot be made even so is left out, and the program ends as it
// would after it.
class QtErrorReporter final : public ErrorReporter {
public:
    QtErrorReporter(ProgramService& program, const QString& title);
    void unhandled(const RuntimeError& error, QWidget* owner) override;

private:
    ProgramService& m_program;
    QString m_title;
    bool m_reporting = false;
    std::unique_ptr<char[]> m_reserve;
};

class QtScreens final : public ScreenService {
public:
    QScreen* screen() const override;
    QRect screenGeometry() const override;
};

// The real services, as the program runs with them; message boxes given no title of their own
// bear the application title.
class QtServices {
public:
    explicit QtServices(const QString& applicationTitle);
    Services& services() { return m_services; }

private:
    QtMessageBox m_messageBox;
    QtProgram m_program;
    QtErrorReporter m_errors;
    QtPictures m_pictures;
    QtHelp m_help;
    QtScreens m_screens;
    Services m_services;
};

} // namespace rt
