#include "rt/qtservices.h"

#include "rt/freshkeys.h"
#include "rt/values/runtimeerror.h"
#include "rt/windowhints.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <new>

namespace rt {

namespace {

// The frame the window system draws around a top-level window, as far as it is known.
QMargins frameOf(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - outer.left(), client.top() - outer.top(),
            outer.right() - client.right(), outer.bottom() - client.bottom()};
}

// Where a box of the owner's goes, given its size and its frame: beside the owner's window,
// frame to frame, so that the window it speaks of stays in sight whole while it is open (the
// count and the bomb number at a hand-over, the entries that were refused). Below the window,
// else above it, to its right or to its left, whichever the owner's screen has room for first,
// centred on the window along that side and kept on the screen; when no side has room, over the
// window, centred on it and kept on the screen. The place of the box's client area, always on
// the owner's screen.
QRect besideOwner(const QWidget& owner, QSize boxSize, QMargins boxFrame) {
    const QRect window = owner.frameGeometry();
    const QSize outer = boxSize.grownBy(boxFrame);
    const QRect screen = owner.screen()->availableGeometry();
    const auto across = [](int centre, int low, int high, int length) {
        return std::clamp(centre - length / 2, low, std::max(low, high - length + 1));
    };
    const int x = across(window.center().x(), screen.left(), screen.right(), outer.width());
    const int y = across(window.center().y(), screen.top(), screen.bottom(), outer.height());
    QPoint corner(x, y);
    if (window.bottom() + outer.height() <= screen.bottom())
        corner = QPoint(x, window.bottom() + 1);
    else if (window.top() - outer.height() >= screen.top())
        corner = QPoint(x, window.top() - outer.height());
    else if (window.right() + outer.width() <= screen.right())
        corner = QPoint(window.right() + 1, y);
    else if (window.left() - outer.width() >= screen.left())
        corner = QPoint(window.left() - outer.width(), y);
    return QRect(corner + QPoint(boxFrame.left(), boxFrame.top()), boxSize);
}

// A message box that goes beside its owner: once it knows its size, before the window system
// maps it, with a frame taken to be its owner's; and again once its own frame is known, when
// that differs (IceWM frames a dialog more thickly): as the window manager tells it, or as Qt
// has it once the box is drawn where the window manager tells none. Placed by its client area: its
// native window, made before this, expects no frame in the place it is given (X11's static
// gravity).
class OwnedBox final : public QMessageBox {
public:
    OwnedBox(Icon icon, const QString& title, const QString& text, QWidget* owner)
        : QMessageBox(icon, title, text, NoButton, owner) {
        // Placed here, never by the dialog's own centring, which moves it by its frame's corner:
        // a window made after that asks the window manager to place it by its frame, and the
        // box's client area, given below, would stand a title bar higher than asked.
        if (owner)
            setAttribute(Qt::WA_Moved);
    }

    void setVisible(bool visible) override {
        // Its native window is made on its owner's screen before the box is laid out, so that
        // the box is laid out for that screen's scale and placed without changing screens. Once
        // laid out, a change of screen brings the native window's first size and place back
        // into the box (Qt 6.8 sends them as a move and a resize with every change of screen,
        // before the new place reaches the window system): the box stood on the first screen
        // again, or beside its owner by that stale size.
        if (visible && parentWidget() && !testAttribute(Qt::WA_WState_Created)) {
            create();
            setScreen(parentWidget()->screen());
            // The frame as the window manager gives it, whenever it does: on a busy machine the
            // box may be drawn, for the last time, before the window manager has framed it.
            watchFrame(*this, [this](QMargins frame) {
                m_frameTold = true;
                if (frame != m_frame) {
                    m_frame = frame;
                    place();
                }
            });
        }
        QMessageBox::setVisible(visible);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (event->spontaneous() || !parentWidget())
            return;
        m_frame = frameOf(*parentWidget()->window());
        place();
    }

    void paintEvent(QPaintEvent* event) override {
        QMessageBox::paintEvent(event);
        // Painted, the box is on the screen, in its frame once the window manager has framed
        // it: a frame not known yet (none) tells nothing, and where no window manager runs the
        // owner has none either. A frame that the window manager has told of stands: what Qt
        // has may be older.
        const QMargins frame = frameOf(*this);
        if (parentWidget() && !m_frameTold && !frame.isNull() && frame != m_frame) {
            m_frame = frame;
            QMetaObject::invokeMethod(this, &OwnedBox::place, Qt::QueuedConnection);
        }
    }

private:
    void place() {
        if (const QRect beside = besideOwner(*parentWidget()->window(), size(), m_frame);
            beside != geometry())
            setGeometry(beside);
    }

    QMargins m_frame;
    bool m_frameTold = false;
};

// A box of the owner's, transient for its window and beside it, yet modal for the whole
// program. An owner whose window is not on the screen (not shown yet, or closed) would hide the
// box or misplace it: the box then stands alone. Made on the heap and watched: should the owner
// go while the box is open, it takes the box with it. Once closed, the box gives the keyboard
// back to its owner, which nothing else does where no window manager runs.
void runBox(QMessageBox::Icon icon, QWidget* owner, const QString& text, const QString& title) {
    const QPointer<QWidget> parent = owner && owner->isVisible() ? owner : nullptr;
    QPointer<QMessageBox> box = new OwnedBox(icon, title, text, parent);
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

// Null where even the reserve cannot be had.
char* takeReserve() noexcept {
    try {
        return new char[ReserveBytes];
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

QtErrorReporter::QtErrorReporter(ProgramService& program, const QString& title)
    : m_program(program)
    , m_title(title)
    , m_reserve(takeReserve()) {}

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
