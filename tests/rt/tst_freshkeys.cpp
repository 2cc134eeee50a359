#include "explosion/frmbomb.h"
#include "rt/freshkeys.h"
#include "rt/qtservices.h"
#include "tests/support/gamescreen.h"
#include "tests/support/keys.h"
#include "tests/support/texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <functional>

// The fresh-keys rule: on a window of its own, with a button and a shortcut, and on each window
// of the program that takes it. A key held down, or repeating, reaches none of them; a fresh
// press or a click does.
class tst_FreshKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyFreshKeysReach_data();
    void onlyFreshKeysReach();
};

namespace {

// Plays key events (see sendKey) and clicks on its focused button into a window once it shows,
// one per turn of the event loop, as a modal window's own loop lets timers run, and notes how
// many had been played when the window first took one.
class Player {
public:
    Player(QStringList events, std::function<QWidget*()> window, std::function<bool()> took)
        : m_events(std::move(events))
        , m_window(std::move(window))
        , m_took(std::move(took)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { playOne(); });
        m_timer.start(10);
    }
    bool done() const { return tookAfter >= 0 || played == m_events.size(); }

    qsizetype played = 0;
    // -1 while the window has taken none.
    qsizetype tookAfter = -1;

private:
    void playOne() {
        QWidget* window = m_window();
        if (done() || !window || !window->isVisible())
            return;
        const QString event = m_events.at(played++);
        if (event == QLatin1String("click")) {
            if (auto* button = qobject_cast<QAbstractButton*>(window->focusWidget()))
                QTest::mouseClick(button, Qt::LeftButton);
        } else {
            sendKey(window, event);
        }
        if (m_took())
            tookAfter = played;
    }

    QStringList m_events;
    std::function<QWidget*()> m_window;
    std::function<bool()> m_took;
    QTimer m_timer;
};

QStringList split(const QString& events) {
    return events.split(u' ', Qt::SkipEmptyParts);
}

} // namespace

void tst_FreshKeys::onlyFreshKeysReach_data() {
    QTest::addColumn<QString>("window");
    // Whether Enter, pressed on the window that opened this one, is still down when it shows.
    QTest::addColumn<bool>("held");
    // None of these may reach the window; the last of the fresh ones must, and none before it.
    QTest::addColumn<QString>("stale");
    QTest::addColumn<QString>("fresh");

    const QString own = QStringLiteral("own");
    QTest::newRow("Enter repeating") << own << false << "Return* Return*"
                                     << "Return- Return+";
    QTest::newRow("Esc repeating, on a shortcut") << own << false << "Escape* Escape*"
                                                  << "Escape- Escape+";
    QTest::newRow("Space repeating") << own << false << "Space* Space*"
                                     << "Space- Space+ Space-";
    QTest::newRow("Enter held from the opener") << own << true << "Return* Return*"
                                                << "Return- Return+";
    QTest::newRow("Enter held, repeats unmarked") << own << true << "Return= Return= Return="
                                                  << "Return- Return+";
    // It went up on the opener, which a modal window keeps from all input: the program never
    // saw it go up, and the next press is a fresh one all the same.
    QTest::newRow("Enter gone up unseen") << own << true << ""
                                          << "Return+";
    QTest::newRow("Enter held, Esc pressed") << own << true << "Return*"
                                             << "Escape+";
    QTest::newRow("Enter held, Space pressed") << own << true << "Return* Space* Space*"
                                               << "Space+ Space-";
    QTest::newRow("Enter held, button clicked") << own << true << "Return* Return="
                                                << "click";

    // The press that opened them may still be down.
    QTest::newRow("the message box") << "message box" << true << "Return* Return= Return*"
                                     << "Return- Return+";
    QTest::newRow("the explosion screen") << "explosion" << true << "Return* Return= Return*"
                                          << "Return- Return+";
}

void tst_FreshKeys::onlyFreshKeysReach() {
    QFETCH(QString, window);
    QFETCH(bool, held);
    QFETCH(QString, stale);
    QFETCH(QString, fresh);
    const QStringList events = split(stale) + split(fresh);

    if (window == QLatin1String("own")) {
        QWidget opener;
        opener.show();
        QVERIFY(QTest::qWaitForWindowActive(&opener));
        if (held)
            sendKey(&opener, QStringLiteral("Return+"));

        QWidget own;
        auto* button = new QPushButton(QStringLiteral("OK"), &own);
        // Enter presses it, as a dialog's button.
        button->setAutoDefault(true);
        int taken = 0;
        connect(button, &QPushButton::clicked, [&taken] { ++taken; });
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &own);
        connect(escape, &QShortcut::activated, [&taken] { ++taken; });
        rt::takeFreshKeysOnly(own);
        own.show();
        QVERIFY(QTest::qWaitForWindowActive(&own));
        button->setFocus();

        const auto ownWindow = [&own] {
            return &own;
        };
        Player player(events, ownWindow, [&taken] { return taken > 0; });
        QTRY_VERIFY(player.done());
        QCOMPARE(player.tookAfter, events.size());
        QCOMPARE(taken, 1);
    } else if (window == QLatin1String("message box")) {
        QWidget owner;
        owner.show();
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        QPointer<QMessageBox> box;
        bool found = false;
        Player player(
            events,
            [&]() -> QWidget* {
                if (!found) {
                    box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    found = box;
                }
                return box;
            },
            [&] { return found && (!box || !box->isVisible()); });
        // A box that does not close still ends the test.
        QTimer::singleShot(5000, &owner, [&] {
            if (box)
                box->done(0);
        });
        if (held)
            sendKey(&owner, QStringLiteral("Return+"));
        rt::QtMessageBox().show(&owner, QStringLiteral("次の人に交代して下さい。"),
                                texts::ApplicationTitle);
        QCOMPARE(player.tookAfter, events.size());
    } else {
        // Enter on "＋" at bomb number 1 shows the explosion screen; a click leaves no key down.
        GameScreen game(1, 3);
        QVERIFY(QTest::qWaitForWindowActive(game.form));
        if (held)
            sendKey(game.form, QStringLiteral("Return+"));
        else
            game.add()->click();
        auto* bomb = game.forms.instance<frmBomb>();
        QVERIFY(bomb);
        QVERIFY(QTest::qWaitForWindowActive(bomb));

        Player player(
            events, [bomb] { return bomb; }, [&game] { return game.fakes.program.ended; });
        QTRY_VERIFY(player.done());
        QCOMPARE(player.tookAfter, events.size());
    }
}

QTEST_MAIN(tst_FreshKeys)
#include "tst_freshkeys.moc"
