#include "app/forms.h"
#include "app/mdlpublic.h"
#include "explosion/frmbomb.h"
#include "game/frmmain.h"
#include "support/fakeservices.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using Kind = rt::RuntimeError::Kind;

// The game screen's turn rules, driven through its buttons with watched services.
class tst_FrmMain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void loadShowsTheSettings();
    void presses_data();
    void presses();
    void handOverShowsTheNewCount();
    void handOverAtAnyTime();
    void countOverflowIsARunTimeError();
    void enterAndTab();

private:
    void start(int maxNumber, int maxAdd);
    QString count() const { return label("lblNumber")->text(); }
    QLabel* label(const char* name) const {
        return m_form->findChild<QLabel*>(QString::fromLatin1(name));
    }
    QPushButton* button(const char* name) const {
        return m_form->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    std::unique_ptr<FakeServices> m_fakes;
    std::unique_ptr<Forms> m_forms;
    frmMain* m_form = nullptr;
};

void tst_FrmMain::init() {
    m_fakes = std::make_unique<FakeServices>();
    m_forms = std::make_unique<Forms>(m_fakes->services);
}

void tst_FrmMain::cleanup() {
    m_forms.reset();
    m_fakes.reset();
    m_form = nullptr;
}

void tst_FrmMain::start(int maxNumber, int maxAdd) {
    mdlPublic::MaxNumber = std::int16_t(maxNumber);
    mdlPublic::MaxAdd = std::int16_t(maxAdd);
    m_forms->show<frmMain>();
    m_form = m_forms->instance<frmMain>();
    QVERIFY(m_form);
}

void tst_FrmMain::loadShowsTheSettings() {
    start(-7, 3);
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Quibbet 1.1"));
    QCOMPARE(label("lblMaxNumber")->text(), QStringLiteral("-7"));
    QCOMPARE(count(), QStringLiteral("00"));
    QVERIFY(m_fakes->messageBox.shown.isEmpty());
}

void tst_FrmMain::presses_data() {
    QTest::addColumn<int>("maxNumber");
    QTest::addColumn<int>("maxAdd");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("shownCount");
    QTest::addColumn<int>("handOvers");
    QTest::addColumn<bool>("exploded");

    QTest::newRow("21 and 3: the third press hands over") << 21 << 3 << 3 << "03" << 1 << false;
    QTest::newRow("21 and 3: a second turn") << 21 << 3 << 7 << "07" << 2 << false;
    QTest::newRow("one press per turn") << 21 << 1 << 4 << "04" << 4 << false;
    QTest::newRow("zero per turn never forces") << 21 << 0 << 5 << "05" << 0 << false;
    QTest::newRow("negative per turn never forces") << 21 << -3 << 5 << "05" << 0 << false;
    QTest::newRow("bomb number 1: count stays 00") << 1 << 3 << 1 << "00" << 0 << true;
    QTest::newRow("explosion press would end the turn") << 3 << 3 << 3 << "02" << 0 << true;
    QTest::newRow("presses after the explosion") << 2 << 5 << 4 << "04" << 0 << true;
    QTest::newRow("three digits") << 0 << 0 << 100 << "100" << 0 << false;
    QTest::newRow("negative bomb number never explodes") << -1 << 0 << 30 << "30" << 0 << false;
}

void tst_FrmMain::presses() {
    QFETCH(int, maxNumber);
    QFETCH(int, maxAdd);
    QFETCH(int, presses);
    QFETCH(QString, shownCount);
    QFETCH(int, handOvers);
    QFETCH(bool, exploded);

    start(maxNumber, maxAdd);
    const int narrowWidth = label("lblNumber")->width();
    for (int i = 0; i < presses; ++i)
        button("cmdAdd")->click();

    QCOMPARE(count(), shownCount);
    QCOMPARE(m_fakes->messageBox.shown.size(), qsizetype(handOvers));
    for (const ShownMessage& message : std::as_const(m_fakes->messageBox.shown)) {
        QCOMPARE(message.text, QStringLiteral("次の人に交代して下さい。"));
        QCOMPARE(message.title, QStringLiteral("Quibbet 1.1"));
    }
    frmBomb* bomb = m_forms->instance<frmBomb>();
    QCOMPARE(bomb != nullptr, exploded);
    if (exploded)
        QVERIFY(bomb->isVisible());
    QVERIFY(m_form->isVisible());
    QVERIFY(m_fakes->errors.kinds.isEmpty());
    if (shownCount.size() > 2)
        QVERIFY(label("lblNumber")->width() > narrowWidth);
}

void tst_FrmMain::handOverShowsTheNewCount() {
    start(21, 2);
    QStringList countsWhileOpen;
    m_fakes->messageBox.whileOpen = [&] {
        countsWhileOpen.append(count());
    };
    for (int i = 0; i < 4; ++i)
        button("cmdAdd")->click();
    QCOMPARE(countsWhileOpen, QStringList({QStringLiteral("02"), QStringLiteral("04")}));
    QCOMPARE(m_form->rules().addCount(), std::int16_t(0));
    QVERIFY(!m_form->rules().turnOver());
}

void tst_FrmMain::handOverAtAnyTime() {
    start(21, 3);
    button("cmdNext")->click();
    QCOMPARE(m_fakes->messageBox.shown.size(), 1);
    QCOMPARE(count(), QStringLiteral("00"));

    // A voluntary hand-over gives the next player the full number of presses.
    button("cmdAdd")->click();
    button("cmdNext")->click();
    button("cmdAdd")->click();
    button("cmdAdd")->click();
    QCOMPARE(m_fakes->messageBox.shown.size(), 2);
    button("cmdAdd")->click();
    QCOMPARE(m_fakes->messageBox.shown.size(), 3);

    // Right after a forced hand-over, one more hand-over changes nothing else.
    button("cmdNext")->click();
    QCOMPARE(m_fakes->messageBox.shown.size(), 4);
    QCOMPARE(count(), QStringLiteral("04"));
    QCOMPARE(m_form->rules().addCount(), std::int16_t(0));
}

void tst_FrmMain::countOverflowIsARunTimeError() {
    start(0, 0);
    for (int i = 0; i < 32767; ++i)
        button("cmdAdd")->click();
    QCOMPARE(count(), QStringLiteral("32767"));
    QVERIFY(m_fakes->errors.kinds.isEmpty());

    button("cmdAdd")->click();
    QCOMPARE(m_fakes->errors.kinds, QList<Kind>{Kind::Overflow});
    QCOMPARE(m_form->rules().number(), std::int16_t(32767));
    QCOMPARE(count(), QStringLiteral("32767"));
}

void tst_FrmMain::enterAndTab() {
    start(21, 3);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QCOMPARE(QApplication::focusWidget(), button("cmdAdd"));
    // "＋" is drawn as the default button unless "次の人へ" has the focus.
    QVERIFY(button("cmdAdd")->isDefault());
    QVERIFY(!button("cmdNext")->isDefault());

    QTest::keyClick(m_form, Qt::Key_Return);
    QCOMPARE(count(), QStringLiteral("01"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button("cmdNext"));
    QVERIFY(!button("cmdAdd")->isDefault());
    QVERIFY(button("cmdNext")->isDefault());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(m_fakes->messageBox.shown.size(), 1);
    QCOMPARE(count(), QStringLiteral("01"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button("cmdAdd"));
    QVERIFY(button("cmdAdd")->isDefault());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(count(), QStringLiteral("02"));

    // With the focus on no button at all, Enter still presses the default button.
    m_form->setFocus();
    QCOMPARE(QApplication::focusWidget(), m_form);
    QVERIFY(button("cmdAdd")->isDefault());
    QTest::keyClick(m_form, Qt::Key_Return);
    QCOMPARE(count(), QStringLiteral("03"));
}

QTEST_MAIN(tst_FrmMain)
#include "tst_frmmain.moc"
