#include "explosion/frmbomb.h"
#include "rt/announcer.h"
#include "rt/label.h"
#include "tests/support/gamescreen.h"
#include "tests/support/texts.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>

// The game screen's wiring, driven through its buttons with watched services: what it shows and
// opens for each outcome of a press. The rules' own cases are tst_turnrules'.
class tst_FrmMain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadShowsTheSettings();
    void presses_data();
    void presses();
    void handOverShowsTheNewCount();
    void screenReadersHearEachCount();
    void nothingWhileTheBoxIsOpen_data();
    void nothingWhileTheBoxIsOpen();
    void enterAndTab();
    void nothingAfterTheExplosion_data();
    void nothingAfterTheExplosion();
};

namespace {

const QString HandOver = QStringLiteral("次の人に交代して下さい。");

// Presses "＋" the given number of times; returns how many hand-over boxes they brought.
long press(GameScreen& game, int times) {
    const long before = game.fakes.messageBox.count;
    for (int i = 0; i < times; ++i)
        game.add()->click();
    return game.fakes.messageBox.count - before;
}

} // namespace

void tst_FrmMain::loadShowsTheSettings() {
    GameScreen game(-7, 3);
    QCOMPARE(game.form->windowTitle(), texts::ApplicationTitle);
    QCOMPARE(game.child<rt::Label>("lblMaxNumber")->text(), QStringLiteral("-7"));
    QCOMPARE(game.count(), QStringLiteral("00"));
    QVERIFY(game.fakes.messageBox.shown.isEmpty());
}

void tst_FrmMain::presses_data() {
    QTest::addColumn<int>("maxNumber");
    QTest::addColumn<int>("maxAdd");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("shownCount");
    QTest::addColumn<int>("handOvers");
    QTest::addColumn<bool>("exploded");

    QTest::newRow("the last press of a turn hands over") << 21 << 3 << 3 << "03" << 1 << false;
    QTest::newRow("the explosion leaves the count as it was") << 1 << 3 << 1 << "00" << 0 << true;
    QTest::newRow("three digits widen the count") << 0 << 0 << 100 << "100" << 0 << false;
}

void tst_FrmMain::presses() {
    QFETCH(int, maxNumber);
    QFETCH(int, maxAdd);
    QFETCH(int, presses);
    QFETCH(QString, shownCount);
    QFETCH(int, handOvers);
    QFETCH(bool, exploded);

    GameScreen game(maxNumber, maxAdd);
    const int narrowWidth = game.child("lblNumber")->width();
    QCOMPARE(press(game, presses), long(handOvers));

    QCOMPARE(game.count(), shownCount);
    for (const ShownMessage& message : std::as_const(game.fakes.messageBox.shown)) {
        QCOMPARE(message.text, HandOver);
        QCOMPARE(message.title, texts::ApplicationTitle);
        QCOMPARE(message.owner, game.form);
    }
    frmBomb* bomb = game.forms.instance<frmBomb>();
    QCOMPARE(bomb != nullptr, exploded);
    if (exploded)
        QVERIFY(bomb->isVisible());
    QVERIFY(game.form->isVisible());
    QVERIFY(game.fakes.errors.kinds.isEmpty());
    if (shownCount.size() > 2)
        QVERIFY(game.child("lblNumber")->width() > narrowWidth);
}

// The players see the new count while the box is open; after it the next player starts a
// turn of their own.
void tst_FrmMain::handOverShowsTheNewCount() {
    GameScreen game(21, 2);
    QStringList countsWhileOpen;
    game.fakes.messageBox.whileOpen = [&] {
        countsWhileOpen.append(game.count());
    };
    QCOMPARE(press(game, 4), 2);
    QCOMPARE(countsWhileOpen, QStringList({QStringLiteral("02"), QStringLiteral("04")}));
    QCOMPARE(press(game, 1), 0);
    QCOMPARE(press(game, 1), 1);
}

// Screen readers are told each new count with the bomb number, before any hand-over box, and
// can tell the two numbers and the picture apart.
void tst_FrmMain::screenReadersHearEachCount() {
    GameScreen game(4, 2);
    QCOMPARE(game.child("lblNumber")->accessibleDescription(), QStringLiteral("現在の数"));
    QCOMPARE(game.child("lblMaxNumber")->accessibleDescription(),
             QStringLiteral("ボンバーナンバー"));
    QCOMPARE(game.child("imgBomb")->accessibleName(), QStringLiteral("爆弾"));
    const auto* spoken = game.form->findChild<rt::Announcer*>();
    QVERIFY(spoken);
    QStringList heardWhileOpen;
    game.fakes.messageBox.whileOpen = [&] {
        heardWhileOpen.append(spoken->text());
    };
    QStringList heard;
    for (int i = 0; i < 3; ++i) {
        press(game, 1);
        heard.append(spoken->text());
    }
    QCOMPARE(heard, QStringList({QStringLiteral("01、ボンバーナンバー 4"),
                                 QStringLiteral("02、ボンバーナンバー 4"),
                                 QStringLiteral("03、ボンバーナンバー 4")}));
    QCOMPARE(heardWhileOpen, QStringList{QStringLiteral("02、ボンバーナンバー 4")});
}

void tst_FrmMain::nothingWhileTheBoxIsOpen_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("button");
    QTest::newRow("a click on ＋") << "click"
                                   << "cmdAdd";
    QTest::newRow("a screen reader's press on ＋") << "press"
                                                   << "cmdAdd";
    QTest::newRow("a screen reader's press on 次の人へ") << "press"
                                                         << "cmdNext";
}

// The hand-over box is modal: while it is open the game screen takes no press, whichever way
// it comes, and the turn goes on only once the box has closed.
void tst_FrmMain::nothingWhileTheBoxIsOpen() {
    QFETCH(QString, how);
    QFETCH(QString, button);
    GameScreen game(21, 3);
    QVERIFY(QTest::qWaitForWindowActive(game.form));
    auto* target = game.child<QPushButton>(qPrintable(button));
    QVERIFY(target);
    QString countWhileOpen;
    long boxesWhileOpen = -1;
    bool open = false;
    game.fakes.messageBox.whileOpen = [&] {
        // A press that got through would open a box inside this one.
        if (open)
            return;
        open = true;
        // Stands in for the box: modal for the whole program, as the real one is.
        QWidget box;
        box.setWindowModality(Qt::ApplicationModal);
        box.resize(200, 100);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        if (how == QLatin1String("click")) {
            // As the window system delivers it, to the game window.
            QWindow* window = game.form->windowHandle();
            const QPoint at = target->mapTo(game.form, target->rect().center());
            QTest::mouseClick(window, Qt::LeftButton, {}, at);
        } else {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(target);
            QVERIFY(accessible && accessible->actionInterface());
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        // A screen reader's press clicks a moment later.
        QTest::qWait(300);
        countWhileOpen = game.count();
        boxesWhileOpen = game.fakes.messageBox.count;
    };
    press(game, 1);
    game.next()->click();
    QCOMPARE(countWhileOpen, QStringLiteral("01"));
    QCOMPARE(boxesWhileOpen, 1L);
    QCOMPARE(game.count(), QStringLiteral("01"));
    QCOMPARE(game.fakes.messageBox.count, 1L);
    QVERIFY(game.goesOn());

    // Once the box has closed, the new turn takes all three presses.
    game.fakes.messageBox.whileOpen = nullptr;
    QCOMPARE(press(game, 2), 0);
    QCOMPARE(press(game, 1), 1);
    QCOMPARE(game.count(), QStringLiteral("04"));
}

void tst_FrmMain::enterAndTab() {
    GameScreen game(21, 3);
    QVERIFY(QTest::qWaitForWindowActive(game.form));
    QCOMPARE(QApplication::focusWidget(), game.add());
    // "＋" is drawn as the default button unless "次の人へ" has the focus.
    QVERIFY(game.add()->isDefault());
    QVERIFY(!game.next()->isDefault());

    QTest::keyClick(game.form, Qt::Key_Return);
    QCOMPARE(game.count(), QStringLiteral("01"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), game.next());
    QVERIFY(!game.add()->isDefault());
    QVERIFY(game.next()->isDefault());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(game.fakes.messageBox.shown.size(), 1);
    QCOMPARE(game.count(), QStringLiteral("01"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), game.add());
    QVERIFY(game.add()->isDefault());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(game.count(), QStringLiteral("02"));

    // With the focus on no button at all, Enter still presses the default button.
    game.form->setFocus();
    QCOMPARE(QApplication::focusWidget(), game.form);
    QVERIFY(game.add()->isDefault());
    QTest::keyClick(game.form, Qt::Key_Return);
    QCOMPARE(game.count(), QStringLiteral("03"));
}

void tst_FrmMain::nothingAfterTheExplosion_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("button");
    QTest::newRow("a click on ＋") << "click"
                                   << "cmdAdd";
    QTest::newRow("a click on 次の人へ") << "click"
                                         << "cmdNext";
    QTest::newRow("Enter on ＋") << "Enter"
                                 << "cmdAdd";
    QTest::newRow("a screen reader's press on ＋") << "press"
                                                   << "cmdAdd";
    QTest::newRow("a screen reader's press on 次の人へ") << "press"
                                                         << "cmdNext";
}

// The explosion ends the game: the game screen, loaded and shown as it was behind it, takes no
// more presses, whichever way they come.
void tst_FrmMain::nothingAfterTheExplosion() {
    QFETCH(QString, how);
    QFETCH(QString, button);
    GameScreen game(2, 3);
    QVERIFY(QTest::qWaitForWindowActive(game.form));
    press(game, 2);
    auto* bomb = game.forms.instance<frmBomb>();
    QVERIFY(bomb && bomb->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(bomb));
    auto* target = game.child<QPushButton>(qPrintable(button));

    if (how == QLatin1String("click")) {
        // As the window system delivers it, to the game window; not even pushed in.
        QWindow* window = game.form->windowHandle();
        const QPoint at = target->mapTo(game.form, target->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QVERIFY(!target->isDown());
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    } else if (how == QLatin1String("Enter")) {
        QTest::keyClick(target, Qt::Key_Return);
    } else {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(target);
        QVERIFY(accessible && accessible->actionInterface());
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    // A screen reader's press clicks a moment later.
    QTest::qWait(300);

    QCOMPARE(game.count(), QStringLiteral("01"));
    QCOMPARE(game.fakes.messageBox.count, 0L);
    QVERIFY(game.goesOn());
    QVERIFY(game.form->isVisible());
    QVERIFY(target->isEnabled());
}

QTEST_MAIN(tst_FrmMain)
#include "tst_frmmain.moc"
