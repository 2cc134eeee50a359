#include "app/rt/runtimeerror.h"
#include "game/turnrules.h"

#include <QTest>

// The rules alone, without widgets: a press is raiseNumber, reaches, raiseAddCount, check and,
// when the turn is over, handOver, in that order.
class tst_TurnRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void forcedHandOverAtTheLimit_data();
    void forcedHandOverAtTheLimit();
    void checkNeverClearsTurnOver();
    void overflowLeavesTheCount();
};

namespace {

// One press below the bomb number; returns whether it forced a hand-over.
bool press(game::TurnRules& rules, std::int16_t maxAdd) {
    rules.raiseNumber();
    rules.raiseAddCount();
    rules.check(maxAdd);
    const bool forced = rules.turnOver();
    if (forced)
        rules.handOver();
    return forced;
}

} // namespace

void tst_TurnRules::forcedHandOverAtTheLimit_data() {
    QTest::addColumn<int>("maxAdd");
    QTest::addColumn<QList<bool>>("forced");

    QTest::newRow("three per turn") << 3 << QList<bool>{false, false, true, false, false, true};
    QTest::newRow("one per turn") << 1 << QList<bool>{true, true, true};
    QTest::newRow("zero never forces") << 0 << QList<bool>{false, false, false, false};
    QTest::newRow("negative never forces") << -2 << QList<bool>{false, false, false};
}

void tst_TurnRules::forcedHandOverAtTheLimit() {
    QFETCH(int, maxAdd);
    QFETCH(QList<bool>, forced);

    game::TurnRules rules;
    for (qsizetype i = 0; i < forced.size(); ++i) {
        QCOMPARE(press(rules, std::int16_t(maxAdd)), forced[i]);
        QCOMPARE(rules.number(), std::int16_t(i + 1));
        QVERIFY(rules.addCount() <= rules.number());
        QVERIFY(!rules.turnOver());
    }
}

void tst_TurnRules::checkNeverClearsTurnOver() {
    game::TurnRules rules;
    rules.raiseNumber();
    rules.raiseAddCount();
    rules.check(1);
    QVERIFY(rules.turnOver());
    rules.check(5);
    QVERIFY(rules.turnOver());
    rules.handOver();
    QVERIFY(!rules.turnOver());
    QCOMPARE(rules.addCount(), std::int16_t(0));
    QCOMPARE(rules.number(), std::int16_t(1));
}

void tst_TurnRules::overflowLeavesTheCount() {
    game::TurnRules rules;
    for (int i = 0; i < 32767; ++i)
        rules.raiseNumber();
    QCOMPARE(rules.number(), std::int16_t(32767));
    QVERIFY(rules.reaches(32767.0));
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, rules.raiseNumber());
    QCOMPARE(rules.number(), std::int16_t(32767));
}

QTEST_GUILESS_MAIN(tst_TurnRules)
#include "tst_turnrules.moc"
