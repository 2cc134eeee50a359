#include "rt/qtservices.h"
#include "tests/support/keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

// The real message box, opened by a key press on its owner as the game screen's "＋" opens the
// hand-over box: a key held down meanwhile does not close it, a fresh press or a click does.
class tst_MessageBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyFreshKeysClose_data();
    void onlyFreshKeysClose();
};

void tst_MessageBox::onlyFreshKeysClose_data() {
    QTest::addColumn<QString>("stale");
    QTest::addColumn<QString>("fresh");
    QTest::newRow("Enter held") << "Return* Return*"
                                << "Return- Return+";
    QTest::newRow("Enter held, repeats unmarked") << "Return= Return="
                                                  << "Return- Return+";
    // It went up on the owner, which the modal box keeps from all input: the program never saw
    // it go up.
    QTest::newRow("Enter gone up unseen") << ""
                                          << "Return+";
    QTest::newRow("Enter held, Esc pressed") << "Return*"
                                             << "Escape+";
    QTest::newRow("Enter held, Space on OK") << "Return* Space* Space*"
                                             << "Space+ Space-";
    QTest::newRow("Enter held, OK clicked") << "Return* Return="
                                            << "click";
}

void tst_MessageBox::onlyFreshKeysClose() {
    QFETCH(QString, stale);
    QFETCH(QString, fresh);
    const QStringList events =
        stale.split(u' ', Qt::SkipEmptyParts) + fresh.split(u' ', Qt::SkipEmptyParts);
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    QVERIFY(QTest::qWaitForWindowActive(&owner));

    // Plays the events into the box once it shows, one per turn of its event loop, and notes how
    // many had been played when it closed.
    qsizetype played = 0;
    qsizetype closedAfter = -1;
    QPointer<QMessageBox> box;
    QTimer player;
    connect(&player, &QTimer::timeout, [&] {
        if (!box) {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return;
        }
        if (played == events.size() || !box->isVisible())
            return;
        const QString event = events.at(played++);
        if (event == QLatin1String("click"))
            QTest::mouseClick(box->buttons().constFirst(), Qt::LeftButton);
        else
            sendKey(box, event);
        if (!box->isVisible())
            closedAfter = played;
    });
    player.start(10);
    // A box that does not close still ends the test.
    QTimer::singleShot(5000, &owner, [&] {
        if (box)
            box->done(0);
    });

    // Enter on the owner opens the box and is still down.
    sendKey(&owner, QStringLiteral("Return+"));
    rt::QtMessageBox messageBox;
    messageBox.show(&owner, QStringLiteral("次の人に交代して下さい。"), QStringLiteral("Quibbet"));
    QCOMPARE(closedAfter, events.size());
}

QTEST_MAIN(tst_MessageBox)
#include "tst_messagebox.moc"
