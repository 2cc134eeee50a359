#include "explosion/frmbomb.h"
#include "rt/application.h"
#include "rt/fonts.h"
#include "rt/label.h"
#include "rt/qtservices.h"
#include "tests/support/gamescreen.h"
#include "tests/support/keys.h"
#include "tests/support/screens.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

// Two screens of different sizes side by side, for the offscreen platform: the narrow one cuts
// the sound word off, the wide one shows it whole.
constexpr char ScreensConfig[] = R"({"screens": [
    {"name": "narrow", "x": 0, "y": 0, "width": 640, "height": 480,
     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "wide", "x": 640, "y": 0, "width": 1920, "height": 1080,
     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
]})";

// Remembers the geometry the explosion screen has when it is first shown.
class FirstShow : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !seen &&
            watched->objectName() == QLatin1String("frmBomb")) {
            seen = true;
            geometry = static_cast<QWidget*>(watched)->geometry();
        }
        return false;
    }
    bool seen = false;
    QRect geometry;
};

// The explosion screen as the game screen opens it, with the real screen service and fakes for
// the rest, on a platform with two screens.
class tst_FrmBomb : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void coversTheGameScreensScreen_data();
    void coversTheGameScreensScreen();
    void controlsKeepTheirPlaces_data();
    void controlsKeepTheirPlaces();
    void soundWordFont();
    void redShowsAroundTheLetters();
    void endsTheProgram_data();
    void endsTheProgram();
    void comesBackWhenMinimised();

private:
    // Shows the game screen on the given screen, active, and clicks "＋" with bomb number 1.
    void explode(int screenIndex);
    QPushButton* button(QWidget* form, const char* name) const {
        return form->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    rt::Label* label() const { return m_bomb->findChild<rt::Label*>(QStringLiteral("Label1")); }

    rt::QtScreens m_screens;
    std::unique_ptr<GameScreen> m_screen;
    FirstShow m_firstShow;
    frmMain* m_game = nullptr;
    frmBomb* m_bomb = nullptr;
};

void tst_FrmBomb::init() {
    QCOMPARE(QGuiApplication::screens().size(), 2);
    m_firstShow.seen = false;
    qApp->installEventFilter(&m_firstShow);
}

void tst_FrmBomb::cleanup() {
    qApp->removeEventFilter(&m_firstShow);
    m_screen.reset();
    m_game = nullptr;
    m_bomb = nullptr;
}

void tst_FrmBomb::explode(int screenIndex) {
    m_screen = std::make_unique<GameScreen>(1, 3, RealServices{.screens = &m_screens});
    m_game = m_screen->form;
    QVERIFY(m_game);
    QScreen* screen = QGuiApplication::screens().at(screenIndex);
    m_game->setScreen(screen);
    m_game->move(screen->geometry().topLeft() + QPoint(40, 40));
    m_game->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_game));
    QCOMPARE(m_game->screen(), screen);

    m_screen->add()->click();
    m_bomb = m_screen->forms.instance<frmBomb>();
    QVERIFY(m_bomb);
    QVERIFY(QTest::qWaitForWindowActive(m_bomb));
}

void tst_FrmBomb::coversTheGameScreensScreen_data() {
    QTest::addColumn<int>("screen");
    QTest::newRow("narrow screen") << 0;
    QTest::newRow("wide screen") << 1;
}

void tst_FrmBomb::coversTheGameScreensScreen() {
    QFETCH(int, screen);
    QScreen* chosen = QGuiApplication::screens().at(screen);
    const QRect whole = chosen->geometry();

    explode(screen);
    if (QTest::currentTestFailed())
        return;
    const QRect gameGeometry = m_game->geometry();

    QVERIFY(m_firstShow.seen);
    QCOMPARE(m_firstShow.geometry, whole);
    QCOMPARE(m_bomb->screen(), chosen);
    QVERIFY(m_bomb->windowState() & Qt::WindowFullScreen);
    QVERIFY(m_bomb->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(m_bomb->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(m_bomb->palette().color(QPalette::Window), QColor(255, 0, 0));
    QTest::qWait(100);
    QCOMPARE(m_bomb->geometry(), whole);
    QCOMPARE(m_bomb->frameGeometry(), whole);

    // The game screen stays as it was, behind.
    QVERIFY(m_game->isVisible());
    QCOMPARE(m_game->geometry(), gameGeometry);
    QVERIFY(button(m_game, "cmdAdd")->isEnabled());
    QVERIFY(button(m_game, "cmdNext")->isEnabled());
    QVERIFY(m_screen->goesOn());
}

void tst_FrmBomb::controlsKeepTheirPlaces_data() {
    coversTheGameScreensScreen_data();
}

void tst_FrmBomb::controlsKeepTheirPlaces() {
    QFETCH(int, screen);
    explode(screen);
    if (QTest::currentTestFailed())
        return;

    // (996, 1512) 1584 x 384 and (144, 2940) in twips, from the screen's top-left corner.
    QPushButton* quit = button(m_bomb, "Command1");
    QCOMPARE(quit->geometry(), QRect(66, 101, 106, 26));
    QCOMPARE(quit->text(), QStringLiteral("終了"));
    QVERIFY(quit->hasFocus());
    QCOMPARE(label()->pos(), QPoint(10, 196));

    // One line as wide as its text: cut off by a narrow screen, never wrapped or shrunk.
    const QFontMetrics metrics(label()->font());
    QCOMPARE(label()->size(), label()->sizeHint());
    QVERIFY(label()->width() >= metrics.horizontalAdvance(label()->text()));
    QVERIFY(label()->height() < 2 * metrics.lineSpacing());
    const bool cutOff = label()->geometry().right() >= m_bomb->width();
    QCOMPARE(cutOff, m_bomb->width() < 1000);
}

void tst_FrmBomb::soundWordFont() {
    explode(1);
    if (QTest::currentTestFailed())
        return;
    const QString caption = label()->text();
    QCOMPARE(caption.size(), 7);
    QCOMPARE(caption, QString::fromUtf8("う\u309Bぉーーーん"));
    QVERIFY(!caption.contains(QChar(0x3094)));

    const QFontInfo font(label()->font());
    QCOMPARE(font.family(), rt::ProgramFontFamily);
    QCOMPARE(font.pointSizeF(), 100.5);
    QCOMPARE(font.weight(), int(QFont::Normal));
    QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
}

void tst_FrmBomb::redShowsAroundTheLetters() {
    explode(1);
    if (QTest::currentTestFailed())
        return;
    // The window as painted: inside the label's box only the letters cover the red.
    const QImage shot = m_bomb->grab().toImage();
    const QRect box = label()->geometry();
    const QRgb red = qRgb(255, 0, 0);
    int letters = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            letters += shot.pixel(x, y) != red;
    QVERIFY2(letters > 0, "no letters drawn");
    QVERIFY2(letters < box.width() * box.height() / 2, qPrintable(QString::number(letters)));
    QCOMPARE(shot.pixel(box.topLeft()), red);
    QCOMPARE(shot.pixel(box.bottomLeft()), red);
    QCOMPARE(shot.pixel(shot.rect().bottomRight()), red);
}

void tst_FrmBomb::endsTheProgram_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("click") << "click";
    QTest::newRow("Enter on the button") << "Return";
    QTest::newRow("Space on the button") << "Space";
    QTest::newRow("Esc") << "Escape";
    // The title bar it lacks, Alt+F4, the window manager or the session: the window system asks
    // the window to close.
    QTest::newRow("closing the window") << "close";
    QTest::newRow("closing it from the program") << "unload";
}

void tst_FrmBomb::endsTheProgram() {
    QFETCH(QString, how);
    explode(0);
    if (QTest::currentTestFailed())
        return;
    QPushButton* quit = button(m_bomb, "Command1");
    if (how == QLatin1String("click"))
        QTest::mouseClick(quit, Qt::LeftButton);
    else if (how == QLatin1String("close"))
        QVERIFY(m_bomb->windowHandle()->close());
    else if (how == QLatin1String("unload"))
        m_screen->forms.unload<frmBomb>();
    else
        for (const QChar step : {u'+', u'-'})
            sendKey(m_bomb, how + step);

    const FakeServices& fakes = m_screen->fakes;
    QVERIFY(fakes.program.ended);
    QCOMPARE(fakes.program.status, 0);
    QCOMPARE(fakes.program.endCalls, 1);
    QVERIFY(fakes.errors.kinds.isEmpty());
    QVERIFY(m_screen->forms.instance<frmMain>());
}

// The window system minimises the window (a window manager's key, a taskbar's "show desktop"):
// it comes back at once, over the whole screen and with the keyboard, so that it can still end
// the program, and the game screen behind it still takes nothing.
void tst_FrmBomb::comesBackWhenMinimised() {
    explode(1);
    if (QTest::currentTestFailed())
        return;
    const QRect whole = QGuiApplication::screens().at(1)->geometry();
    m_bomb->windowHandle()->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(!(m_bomb->windowState() & Qt::WindowMinimized));
    QVERIFY(m_bomb->windowState() & Qt::WindowFullScreen);
    QVERIFY(m_bomb->isVisible());
    QTRY_COMPARE(m_bomb->geometry(), whole);
    QVERIFY(QTest::qWaitForWindowActive(m_bomb));

    sendKey(m_bomb, QStringLiteral("Escape+"));
    const FakeServices& fakes = m_screen->fakes;
    QVERIFY(fakes.program.ended);
    QCOMPARE(fakes.program.status, 0);
    QCOMPARE(m_screen->count(), QStringLiteral("00"));
}

int main(int argc, char* argv[]) {
    QTemporaryDir folder;
    if (!useOffscreenScreens(folder, ScreensConfig))
        return 3;
    rt::Application app(argc, argv);
    tst_FrmBomb test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frmbomb.moc"
