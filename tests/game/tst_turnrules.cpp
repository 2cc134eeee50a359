#include "game/rules/turnrules.h"
#include "rt/values/runtimeerror.h"

#include <QTest>

using Next = game::TurnRules::Next;

// Whole presses of the rules alone, without widgets. After a press that forces the hand-over,
// the test hands over, as the game screen's hand-over does once its message is closed.
class tst_TurnRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void presses_data();
    void presses();
    void handOverAtAnyTime();
    void overflowLeavesTheCount();
};

void tst_TurnRules::presses_data() {
    QTest::addColumn<QString>("bombNumber");
    QTest::addColumn<int>("maxAdd");
    // What each press leads to, a letter a press: P plays on, H hands over, E explodes, O finds
    // the game over.
    QTest::addColumn<QString>("outcomes");

    QTest::newRow("three per turn") << "21" << 3 << "PPHPPHP";
    QTest::newRow("one per turn") << "21" << 1 << "HHH";
    QTest::newRow("zero never forces") << "21" << 0 << "PPPP";
    QTest::newRow("negative never forces") << "21" << -2 << "PPP";
    QTest::newRow("bomb 1 at the first press") << "1" << 3 << "E";
    QTest::newRow("the bomb before the turn's end") << "3" << 3 << "PPE";
    QTest::newRow("the bomb after a hand-over") << "4" << 3 << "PPHE";
    QTest::newRow("the bomb with one per turn") << "3" << 1 << "HHE";
    QTest::newRow("bomb 0 is never reached") << "0" << 2 << "PHPH";
    QTest::newRow("a negative bomb is never reached") << "-5" << 2 << "PHP";
    QTest::newRow("after the bomb, nothing changes") << "2" << 5 << "PEOO";
}

void tst_TurnRules::presses() {
    QFETCH(QString, bombNumber);
    QFETCH(int, maxAdd);
    QFETCH(QString, outcomes);

    game::TurnRules rules;
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        const std::int16_t numberBefore = rules.number();
        const std::int16_t addCountBefore = rules.addCount();
        const Next next = rules.press(bombNumber, std::int16_t(maxAdd));
        const bool over = outcomes[i] == u'O';
        QCOMPARE(rules.number(), std::int16_t(over ? numberBefore : numberBefore + 1));
        QCOMPARE(rules.gameOver(), over || outcomes[i] == u'E');
        switch (outcomes[i].unicode()) {
        case u'E':
            QCOMPARE(next, Next::Explosion);
            // The exploding press counts nowhere but in the count.
            QCOMPARE(rules.addCount(), addCountBefore);
            QVERIFY(!rules.turnOver());
            break;
        case u'O':
            QCOMPARE(next, Next::GameOver);
            QCOMPARE(rules.addCount(), addCountBefore);
            // Nor does a hand-over start a turn.
            rules.handOver();
            QCOMPARE(rules.addCount(), addCountBefore);
            QCOMPARE(rules.number(), numberBefore);
            break;
        case u'H':
            QCOMPARE(next, Next::HandOver);
            QVERIFY(rules.turnOver());
            QCOMPARE(rules.addCount(), std::int16_t(maxAdd));
            rules.handOver();
            QVERIFY(!rules.turnOver());
            QCOMPARE(rules.addCount(), std::int16_t(0));
            break;
        default:
            QCOMPARE(next, Next::Play);
            QVERIFY(!rules.turnOver());
            QCOMPARE(rules.addCount(), std::int16_t(addCountBefore + 1));
        }
        QVERIFY(rules.addCount() <= rules.number());
    }
}

void tst_TurnRules::handOverAtAnyTime() {
    game::TurnRules rules;
    rules.handOver();
    QCOMPARE(rules.number(), std::int16_t(0));
    QCOMPARE(rules.press(u"21", 3), Next::Play);
    QCOMPARE(rules.press(u"21", 3), Next::Play);
    rules.handOver();
    QCOMPARE(rules.addCount(), std::int16_t(0));
    QCOMPARE(rules.number(), std::int16_t(2));
    // The new turn has all its presses again.
    QCOMPARE(rules.press(u"21", 3), Next::Play);
    QCOMPARE(rules.press(u"21", 3), Next::Play);
    QCOMPARE(rules.press(u"21", 3), Next::HandOver);
    rules.handOver();
    // One more right after the forced one changes nothing else: the next turn has all three.
    rules.handOver();
    QCOMPARE(rules.number(), std::int16_t(5));
    QCOMPARE(rules.addCount(), std::int16_t(0));
    QVERIFY(!rules.turnOver());
    QCOMPARE(rules.press(u"21", 3), Next::Play);
    QCOMPARE(rules.press(u"21", 3), Next::Play);
    QCOMPARE(rules.press(u"21", 3), Next::HandOver);
}

void tst_TurnRules::overflowLeavesTheCount() {
    game::TurnRules rules;
    for (int i = 0; i < 32767; ++i)
        QCOMPARE(rules.press(u"0", 0), Next::Play);
    QCOMPARE(rules.number(), std::int16_t(32767));
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, rules.press(u"0", 0));
    QCOMPARE(rules.number(), std::int16_t(32767));
    QCOMPARE(rules.addCount(), std::int16_t(32767));
}

QTEST_GUILESS_MAIN(tst_TurnRules)
#include "tst_turnrules.moc"
