/*
 * Implements the run-time services over Qt's dialogs, application object and screens. An unhandled
 * error shows one critical box and then ends the program through QtProgram, which records the exit
 * status.
 */
#include "qtservices.h"

#include "runtimeerror.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace rt {

void QtMessageBox::show(const QString& text, const QString& title) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::NoIcon, title, lines, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString QtProgram::folder() const {
    return QCoreApplication::applicationDirPath();
}

void QtProgram::end(int status) {
    if (m_ended)
        return;
    m_ended = true;
    m_status = status;
    // Has no effect before the event loop runs; Application::run checks hasEnded() for that case.
    QCoreApplication::exit(status);
}

QtErrorReporter::QtErrorReporter(ProgramService& program, const QString& title)
    : m_program(program)
    , m_title(title) {}

void QtErrorReporter::unhandled(const RuntimeError& error) {
    // box.exec() runs a nested event loop, so a second error can arrive while the box is open.
    // That one ends the program with status 2 and no second box; the end(1) that follows is
    // ignored, because the first status wins.
    if (m_reporting) {
        m_program.end(2);
        return;
    }
    m_reporting = true;
    QMessageBox box(QMessageBox::Critical, m_title,
                    QStringLiteral("実行時エラーが発生したため、プログラムを終了します。\n\n") +
                        error.description(),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    m_program.end(1);
}

QScreen* QtScreens::screen() const {
    const QWidget* active = QApplication::activeWindow();
    QScreen* screen = active ? active->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        throw RuntimeError(RuntimeError::Kind::Internal, QStringLiteral("画面がありません。"));
    return screen;
}

QRect QtScreens::screenGeometry() const {
    return screen()->geometry();
}

// The values for m_services are positional and must follow the field order of Services.
QtServices::QtServices(const QString& applicationTitle)
    : m_errors(m_program, applicationTitle)
    , m_services{m_messageBox, m_program, m_errors,        m_pictures,
                 m_help,       m_screens, applicationTitle} {}

} // namespace rt
