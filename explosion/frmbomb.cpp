#include "explosion/frmbomb.h"

#include "rt/fonts.h"
#include "rt/label.h"
#include "rt/twips.h"
#include "rt/windowhints.h"

#include <QEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

namespace {

using rt::twips::Rect;

constexpr rt::twips::Size ClientSize{8475, 6285};
const QColor FormColour(255, 0, 0);

constexpr Rect Command1Rect{996, 1512, 1584, 384};
constexpr Rect Label1Rect{144, 2940, 11712, 2004};
constexpr qreal Label1Points = 100.5;

} // namespace

frmBomb::frmBomb(rt::Forms& forms, rt::Services& services)
    : rt::Form(forms, services) {
    setObjectName(QStringLiteral("frmBomb"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Form1"));
    setBackground(FormColour);
    resize(rt::twips::toPixels(*this, ClientSize));

    // Created back to front: the button lies in front of the label.
    // The separate voiced sound mark U+309B, not the combined letter.
    Label1 = addLabel("Label1", QStringLiteral("う\u309Bぉーーーん"), Label1Rect);
    Label1->setFont(rt::formsFont(Label1Points));
    // One line as wide as the text, whatever the window's width: the window clips it.
    Label1->setAutoSize(rt::Label::Anchor::Left);
    // Screen readers announce the window by its name: the sound word, not the caption.
    setAccessibleName(Label1->text());

    Command1 = addButton("Command1", QStringLiteral("終了"), Command1Rect);
    Command1->setFocus();

    // A frameless full-screen window offers no close box: Esc is the keyboard's way out.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("Escape"));

    connectHandler(Command1, &QPushButton::clicked, &frmBomb::Command1_Click);
    connectHandler(escape, &QShortcut::activated, &frmBomb::Command1_Click);

    // A key held down for the losing press, on the game screen, must not end the program the
    // moment its repeats reach this window: only a fresh press, or a click, does.
    takeFreshKeysOnly();

    // The game is over: no click or key reaches the game screen behind any more, and the window
    // system gives the keyboard back to this window when the game screen is chosen. The game
    // screen is not greyed out, as a disabled window would be.
    setWindowModality(Qt::ApplicationModal);
}

void frmBomb::showEvent(QShowEvent* event) {
    rt::Form::showEvent(event);
    // Without a window manager nothing sizes a full-screen window, and the geometry set at the
    // load rounds to whole device-independent pixels, which may not make the screen's own; at
    // some scales the drawing falls a pixel short of the window, under a window manager too.
    rt::coverScreenPixels(*this);
    if (!m_following && windowHandle()) {
        m_following = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* screen) {
            followScreen(screen);
            rt::followScreenPixels(*this);
        });
        followScreen(windowHandle()->screen());
    }
}

void frmBomb::followScreen(QScreen* screen) {
    disconnect(m_screenChanges);
    if (screen)
        m_screenChanges = connect(screen, &QScreen::geometryChanged, this,
                                  [this] { rt::followScreenPixels(*this); });
}

void frmBomb::changeEvent(QEvent* event) {
    rt::Form::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized))
        return;
    // Once the window manager has finished with the minimise: asked from inside its state
    // change, the window system may not hear of the way back.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!(windowState() & Qt::WindowMinimized))
                return;
            setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
            activateWindow();
        },
        Qt::QueuedConnection);
}

void frmBomb::Form_Load() {
    setScreen(services().screens.screen());
    setGeometry(services().screens.screenGeometry());
    // Where a program may not place its own windows (Wayland), only the full-screen state puts
    // the window on that screen and over all of it. It comes last: a later setGeometry would
    // drop it.
    setWindowState(windowState() | Qt::WindowFullScreen);
}

void frmBomb::Form_Unload() {
    Command1_Click();
}

void frmBomb::Command1_Click() {
    services().program.end(0);
}
