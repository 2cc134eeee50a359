#include "rt/qtservices.h"

#include "rt/freshkeys.h"
#include "rt/values/runtimeerror.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <new>

namespace rt {

namespace {

// A box of the owner's, transient for its window and placed over it, yet modal for the whole
// program. An owner whose window is not on the screen (not shown yet, or closed) would hide the
// box or misplace it: the box then stands alone. Made on the heap and watched: should the owner
// go while the box is open, it takes the box with it. Once closed, the box gives the keyboard
// back to its owner, which nothing else does where no window manager runs.
void runBox(QMessageBox::Icon icon, QWidget* owner, const QString& text, const QString& title) {
    const QPointer<QWidget> parent = owner && owner->isVisible() ? owner : nullptr;
    QPointer<QMessageBox> box = new QMessageBox(icon, title, text, QMessageBox::NoButton, parent);
    // An OK button of the box's own, with the standard one's text: for a standard button the
    // style looks an icon up in the desktop's icon theme, which reads the theme's index and scans
    // Qt's image plugins (0.4 MB more at the program's peak) for an icon these boxes have no use
    // for. The only button, it is the box's default and its escape button too.
    box->addButton(QCoreApplication::translate("QPlatformTheme", "OK"), QMessageBox::AcceptRole);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    // The key that opened the box may still be down: its repeats must not close it.
    takeFreshKeysOnly(*box);
    box->exec();
    delete box;
    if (parent && parent->isVisible())
        parent->activateWindow();
}

} // namespace

void QtMessageBox::show(QWidget* owner, const QString& text, const QString& title) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    runBox(QMessageBox::NoIcon, owner, lines, title);
}

QString QtProgram::folder() const {
    // As the platform writes it: callers append names after the platform's own separator.
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

void QtProgram::end(int status) {
    if (m_ended)
        return;
    m_ended = true;
    m_status = status;
    QCoreApplication::exit(status);
}

namespace {

// Room for the error box's widgets and their first paint. Left uninitialised, its pages are
// never touched: it takes address space, not memory, and where even that is short the program
// goes on without it.
constexpr std::size_t ReserveBytes = 1024 * 1024;

} // namespace

QtErrorReporter::QtErrorReporter(ProgramService& program, const QString& title)
    : m_program(program)
    , m_title(title)
    , m_reserve(new (std::nothrow) char[ReserveBytes]) {}

void QtErrorReporter::unhandled(const RuntimeError& error, QWidget* owner) {
    if (m_reporting) {
        m_program.end(2);
        return;
    }
    m_reporting = true;
    // The error may be the memory running out; the program ends after the box in any case.
    m_reserve.reset();
    try {
        runBox(QMessageBox::Critical, owner,
               QStringLiteral("実行時エラーが発生したため、プログラムを終了します。\n\n") +
                   error.description(),
               m_title);
    } catch (...) {
        // Not even the box could be made: the end, with the status it would have had.
    }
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

QtServices::QtServices(const QString& applicationTitle)
    : m_errors(m_program, applicationTitle)
    , m_services{m_messageBox, m_program, m_errors,        m_pictures,
                 m_help,       m_screens, applicationTitle} {}

} // namespace rt
