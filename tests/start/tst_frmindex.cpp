/*
 * Drives the start screen through its own widgets and checks what reaches the mdlPublic globals,
 * the forms and the faked services. Before each test or data row, new fakes and forms are built
 * and the two globals get marker values, so that a stored number can be told from an untouched
 * one. A typical test fills the two boxes, presses a button and then reads the recorded message
 * boxes, help requests and errors. Tests that depend on the focus first wait for the window to
 * become active, because keys and selection follow the focused box.
 */
#include "common/mdlpublic.h"
#include "game/frmmain.h"
#include "rt/fonts.h"
#include "rt/forms.h"
#include "rt/label.h"
#include "start/frmindex.h"
#include "tests/support/fakeservices.h"
#include "tests/support/texts.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

// The start screen through watched services: its entries, its refusal and the start.
class tst_FrmIndex : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void layout();
    void layoutFollowsTheLogicalDpi();
    void entries_data();
    void entries();
    void outOfRangeIsRefused_data();
    void outOfRangeIsRefused();
    void enterStarts_data();
    void enterStarts();
    void lengthLimits();
    void tabOrder();
    void focusSelectsTheEntry();
    void inputMethodKeptOut();
    void compositionIsCommitted_data();
    void compositionIsCommitted();
    void helpRequests_data();
    void helpRequests();
    void helpFailure_data();
    void helpFailure();

private:
    // Looks a box up by its object name and returns it as a plain QLineEdit, whatever its
    // subclass. The name must be the one the form sets; a name that matches nothing gives null.
    QLineEdit* box(const char* name) const {
        return m_form->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    QPushButton* button(const char* name) const {
        return m_form->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    std::unique_ptr<FakeServices> m_fakes;
    std::unique_ptr<rt::Forms> m_forms;
    // Not owned here: init() takes it from m_forms, and it is valid only while m_forms still keeps
    // the form's object alive.
    frmIndex* m_form = nullptr;
};

namespace {
// Markers that no data row stores, and different from each other, so that a refused start that
// wrote either global, or swapped them, shows up. They are std::int16_t because QCOMPARE wants
// both sides to have the same type.
constexpr std::int16_t UntouchedAdd = 111;
constexpr std::int16_t UntouchedNumber = 222;
} // namespace

// Qt Test runs this before every test function and again for every data row. The globals outlive
// the forms, so they have to be set back each time or a row would see the numbers of the one
// before. The markers go in before the form is shown, so a form that wrote the globals merely by
// opening would also be caught.
void tst_FrmIndex::init() {
    mdlPublic::MaxAdd = UntouchedAdd;
    mdlPublic::MaxNumber = UntouchedNumber;
    m_fakes = std::make_unique<FakeServices>();
    m_forms = std::make_unique<rt::Forms>(m_fakes->services);
    m_forms->show<frmIndex>();
    m_form = m_forms->instance<frmIndex>();
    QVERIFY(m_form);
}

// The forms were built on the services inside the fakes, so they go first; the other order would
// leave them with services that no longer exist while they are being destroyed.
void tst_FrmIndex::cleanup() {
    m_forms.reset();
    m_fakes.reset();
    m_form = nullptr;
}

void tst_FrmIndex::layout() {
    QCOMPARE(m_form->windowTitle(), texts::ApplicationTitle);
    QCOMPARE(m_form->size(), QSize(250, 198));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(m_form->palette().color(QPalette::Window), QColor(255, 255, 192));
    // The form opens at the top left corner of the screen geometry that the fake reports, not at a
    // place chosen by the window system.
    QCOMPARE(m_form->pos(), m_fakes->screens.geometry.topLeft());

    struct Expected {
        const char* name;
        QString caption;
        QPoint topLeft;
    };
    // The names with an index in brackets are ordinary object names; findChild compares the whole
    // string, brackets included.
    const Expected labels[] = {
        {"lblTitle", texts::Name, {80, 12}},
        {"lblETC(0)", QStringLiteral("ボンバーナンバー"), {32, 70}},
        {"lblETC(1)", QStringLiteral("最大追加ナンバー"), {30, 104}},
        {"Label2", texts::Version, {193, 46}},
        {"Label1", QString(), {44, 178}},
    };
    for (const Expected& e : labels) {
        auto* label = m_form->findChild<rt::Label*>(QString::fromLatin1(e.name));
        QVERIFY2(label, e.name);
        // An empty caption in the table means that the text is not compared. Only Label1 uses
        // this; its place, frame and size are still checked.
        if (!e.caption.isEmpty())
            QCOMPARE(label->text(), e.caption);
        QCOMPARE(label->pos(), e.topLeft);
        QCOMPARE(label->frameWidth(), 2);
        // The label is exactly as large as its text and frame ask for, so its size follows the
        // font and is not listed in the table.
        QCOMPARE(label->size(), label->sizeHint());
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(box("txtMaxNumber")->geometry(), QRect(137, 67, 26, 18));
    QCOMPARE(box("txtMaxAdd")->geometry(), QRect(137, 101, 26, 19));
    QCOMPARE(button("cmdStart")->geometry(), QRect(130, 129, 114, 20));
    QCOMPARE(button("cmdHelp")->geometry(), QRect(131, 152, 114, 18));
    QCOMPARE(box("txtMaxNumber")->text(), QStringLiteral("21"));
    QCOMPARE(box("txtMaxAdd")->text(), QStringLiteral("3"));
    QVERIFY(!box("txtMaxNumber")->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(box("txtMaxAdd")->inputMethodHints() & Qt::ImhPreferLatin);
}

// The layout follows the logical DPI of the form's screen (the test runs again with the font DPI
// forced): the client area is 3750 x 2970 twips at that DPI, each side rounded to the pixel, and
// however far the point-sized texts grow, no text or control runs into another or past the
// window's edge.
void tst_FrmIndex::layoutFollowsTheLogicalDpi() {
    // As the program runs: controls without a font of their own use the default font.
    const QFont before = QApplication::font();
    QApplication::setFont(rt::defaultFont());
    // QCOMPARE and QVERIFY return from the function when they fail, so the font is put back by a
    // guard; otherwise a failure here would change the font for the tests that follow.
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    const qreal dpi = m_form->screen()->logicalDotsPerInchX();
    QCOMPARE(dpi, qEnvironmentVariableIsSet("QUIBBET_LOGICAL_DPI")
                      ? qEnvironmentVariable("QUIBBET_LOGICAL_DPI").toDouble()
                      : 96.0);
    // A twip is 1/1440 inch, so a side is twips * dpi / 1440. At 96 dpi, 3750 gives 250 and 2970
    // gives 198. At 72 dpi they give 187.5 and 148.5, and at 120 dpi 312.5 and 247.5; the halves
    // round up, to 188 x 149 and 313 x 248.
    const QMap<int, QSize> clientArea{
        {72, {188, 149}}, {96, {250, 198}}, {120, {313, 248}}, {144, {375, 297}}};
    // QMap::value() returns an invalid size for an unknown key, so a DPI that is not in the table
    // is reported here and not as a puzzling size mismatch.
    QVERIFY(clientArea.contains(int(dpi)));
    QCOMPARE(m_form->size(), clientArea.value(int(dpi)));

    // Where each control shows something: a label its caption, which its fitted box holds with
    // the edge and the indent after it (the boxes may lie over that, as they do at 96 dpi);
    // the rest its whole rectangle.
    QMap<QString, QRect> shown;
    // Direct children only: their geometry is in the form's coordinates, while that of a deeper
    // child would be relative to its own parent.
    for (const QWidget* control : m_form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QRect area = control->geometry();
        if (const auto* label = qobject_cast<const rt::Label*>(control)) {
            QCOMPARE(label->size(), label->sizeHint());
            // QLabel with a frame and no indent of its own sets its text in by half the width of
            // an "x", so the caption starts that far inside the contents rectangle.
            const int indent = label->fontMetrics().horizontalAdvance(u'x') / 2;
            const QRect inside = label->contentsRect().translated(label->pos());
            area = QRect(inside.left() + indent, inside.top(),
                         label->fontMetrics().horizontalAdvance(label->text()), inside.height());
        }
        shown.insert(control->objectName(), area);
    }
    // Five labels, two boxes and two buttons. The map is keyed by object name, so two controls
    // that shared a name, or had none, would fall together and make the count too small.
    QCOMPARE(shown.size(), 9);
    for (auto one = shown.cbegin(); one != shown.cend(); ++one) {
        QVERIFY2(m_form->rect().contains(one.value()), qPrintable(one.key()));
        // Starting after the current entry compares each pair once and never a control with
        // itself.
        for (auto other = std::next(one); other != shown.cend(); ++other)
            QVERIFY2(!one.value().intersects(other.value()),
                     qPrintable(one.key() + QStringLiteral(" runs into ") + other.key()));
    }
}

void tst_FrmIndex::entries_data() {
    QTest::addColumn<QString>("maxNumber");
    QTest::addColumn<QString>("maxAdd");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("storedNumber");
    QTest::addColumn<int>("storedAdd");

    QTest::newRow("the entries the screen opens with") << "21"
                                                       << "3" << true << 21 << 3;
    QTest::newRow("zero and negative") << "0"
                                       << "-1" << true << 0 << -1;
    // The two numbers are not weighed against each other: a bomb number smaller than the limit is
    // a valid start.
    QTest::newRow("bomb below the limit") << "2"
                                          << "5" << true << 2 << 5;
    QTest::newRow("full-width digits") << "２１"
                                       << "３" << true << 21 << 3;
    // A half goes to the even neighbour, so 2.5 is stored as 2 where rounding up would give 3; .6
    // has no digit before the point and still reads as 1. Both entries just fit the length limits
    // of three and two characters.
    QTest::newRow("fractions round to even") << "2.5"
                                             << ".6" << true << 2 << 1;
    QTest::newRow("both letters") << "ab"
                                  << "c" << false << 0 << 0;
    QTest::newRow("bomb number empty") << ""
                                       << "3" << false << 0 << 0;
    QTest::newRow("limit empty") << "21"
                                 << "" << false << 0 << 0;
    // The good number stands in the first box, so a handler that stored it before reading the
    // second would leave 21 in MaxNumber. Both entries have to be read before either is stored.
    QTest::newRow("valid number, invalid limit") << "21"
                                                 << "x" << false << 0 << 0;
    // An exponent is not accepted: "1e3" is refused and not read as 1000.
    QTest::newRow("invalid number, valid limit") << "1e3"
                                                 << "3" << false << 0 << 0;
    QTest::newRow("two points") << "1.."
                                << "3" << false << 0 << 0;
    QTest::newRow("lone point") << "."
                                << "3" << false << 0 << 0;
}

// Runs each row through the start button and checks one of two complete outcomes. An accepted row
// stores both numbers, shows the game and takes the start screen away; a refused one shows a
// single message and leaves the globals, the screen and both entries as they were.
void tst_FrmIndex::entries() {
    QFETCH(QString, maxNumber);
    QFETCH(QString, maxAdd);
    QFETCH(bool, accepted);
    QFETCH(int, storedNumber);
    QFETCH(int, storedAdd);

    box("txtMaxNumber")->setText(maxNumber);
    box("txtMaxAdd")->setText(maxAdd);
    button("cmdStart")->click();

    if (accepted) {
        QVERIFY(m_fakes->messageBox.shown.isEmpty());
        QCOMPARE(int(mdlPublic::MaxNumber), storedNumber);
        QCOMPARE(int(mdlPublic::MaxAdd), storedAdd);
        frmMain* game = m_forms->instance<frmMain>();
        QVERIFY(game && game->isVisible());
        QCOMPARE(game->findChild<rt::Label*>(QStringLiteral("lblMaxNumber"))->text(),
                 QString::number(storedNumber));
        QVERIFY(!m_forms->instance<frmIndex>());
        // The form is no longer registered but is still read through m_form, so its object has to
        // outlive the click that closed it.
        QVERIFY(!m_form->isVisible());
    } else {
        QCOMPARE(m_fakes->messageBox.shown.size(), 1);
        QCOMPARE(m_fakes->messageBox.shown[0].text, QStringLiteral("数値が異常です。"));
        QCOMPARE(m_fakes->messageBox.shown[0].title, texts::Name);
        // The message belongs to the start screen, which is still open when an entry is refused.
        QCOMPARE(m_fakes->messageBox.shown[0].owner, m_form);
        QCOMPARE(mdlPublic::MaxNumber, UntouchedNumber);
        QCOMPARE(mdlPublic::MaxAdd, UntouchedAdd);
        QVERIFY(!m_forms->instance<frmMain>());
        QCOMPARE(m_forms->instance<frmIndex>(), m_form);
        QCOMPARE(box("txtMaxNumber")->text(), maxNumber);
        QCOMPARE(box("txtMaxAdd")->text(), maxAdd);
    }
    QVERIFY(m_fakes->errors.kinds.isEmpty());
}

void tst_FrmIndex::outOfRangeIsRefused_data() {
    QTest::addColumn<QString>("maxNumber");
    QTest::addColumn<QString>("maxAdd");
    QTest::newRow("bomb number above the top") << "32768"
                                               << "3";
    QTest::newRow("limit below the bottom") << "21"
                                            << "-32769";
    // The range is checked after rounding: 32767.5 lies halfway between 32767 and 32768, goes to
    // the even 32768 and is one above the largest 16-bit value.
    QTest::newRow("rounds out of range") << "32767.5"
                                         << "3";
}

void tst_FrmIndex::outOfRangeIsRefused() {
    QFETCH(QString, maxNumber);
    QFETCH(QString, maxAdd);

    // The length limits keep such entries from being typed; lift them to reach the handler.
    box("txtMaxNumber")->setMaxLength(32);
    // setText() cuts its text to the maximum length as well: with the limit of three, "32768"
    // would arrive as "327" and be accepted.
    box("txtMaxAdd")->setMaxLength(32);
    box("txtMaxNumber")->setText(maxNumber);
    box("txtMaxAdd")->setText(maxAdd);
    button("cmdStart")->click();

    QCOMPARE(m_fakes->messageBox.shown.size(), 1);
    QCOMPARE(m_fakes->messageBox.shown[0].text, QStringLiteral("数値が異常です。"));
    QVERIFY(m_fakes->errors.kinds.isEmpty());
    QCOMPARE(mdlPublic::MaxNumber, UntouchedNumber);
    QCOMPARE(mdlPublic::MaxAdd, UntouchedAdd);
    QVERIFY(!m_forms->instance<frmMain>());
}

void tst_FrmIndex::enterStarts_data() {
    QTest::addColumn<QString>("boxName");
    QTest::newRow("in the bomb number") << "txtMaxNumber";
    QTest::newRow("in the limit") << "txtMaxAdd";
}

// Return is sent to a box and not to the button, so this covers the route from the focused entry
// to the start. The numbers stored are the 21 and 3 that the screen opens with.
void tst_FrmIndex::enterStarts() {
    QFETCH(QString, boxName);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QLineEdit* target = m_form->findChild<QLineEdit*>(boxName);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    QVERIFY(m_forms->instance<frmMain>());
    QCOMPARE(mdlPublic::MaxNumber, std::int16_t(21));
    QCOMPARE(mdlPublic::MaxAdd, std::int16_t(3));
}

void tst_FrmIndex::lengthLimits() {
    QLineEdit* number = box("txtMaxNumber");
    QLineEdit* add = box("txtMaxAdd");
    number->clear();
    QTest::keyClicks(number, QStringLiteral("1234"));
    QCOMPARE(number->text(), QStringLiteral("123"));
    add->clear();
    QTest::keyClicks(add, QStringLiteral("987"));
    QCOMPARE(add->text(), QStringLiteral("98"));

    number->clear();
    // The limit counts characters, not bytes or width: of four full-width digits the first three
    // stay. Pasting is cut off in the same way as typing.
    QGuiApplication::clipboard()->setText(QStringLiteral("４５６７"));
    number->paste();
    QCOMPARE(number->text(), QStringLiteral("４５６"));
}

void tst_FrmIndex::tabOrder() {
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QCOMPARE(QApplication::focusWidget(), box("txtMaxNumber"));
    // "ゲーム開始" is drawn as the default button unless "ヘルプ" has the focus.
    const auto drawnDefault = [this] {
        QStringList names;
        for (const QPushButton* candidate : m_form->findChildren<QPushButton*>()) {
            if (candidate->isDefault())
                names << candidate->objectName();
        }
        return names;
    };
    QCOMPARE(drawnDefault(), QStringList{"cmdStart"});
    // Each entry is the control that the next Tab should reach and the button that should then be
    // drawn as default. The last Tab closes the circle back at the first box.
    const QList<std::pair<QWidget*, const char*>> order{{box("txtMaxAdd"), "cmdStart"},
                                                        {button("cmdStart"), "cmdStart"},
                                                        {button("cmdHelp"), "cmdHelp"},
                                                        {box("txtMaxNumber"), "cmdStart"}};
    for (const auto& [next, drawn] : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
        QCOMPARE(drawnDefault(), QStringList{QString::fromLatin1(drawn)});
    }
}

// As in a dialog: the box that gets the focus as the screen opens, or by Tab, shows its entry
// selected, so that typing replaces it; a click places the caret.
void tst_FrmIndex::focusSelectsTheEntry() {
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QLineEdit* number = box("txtMaxNumber");
    QLineEdit* add = box("txtMaxAdd");
    QCOMPARE(QApplication::focusWidget(), number);
    QCOMPARE(number->selectedText(), QStringLiteral("21"));
    // The first key replaces the selected "21" and the second follows it. Without the selection
    // the old digits would remain in the text.
    QTest::keyClicks(number, QStringLiteral("30"));
    QCOMPARE(number->text(), QStringLiteral("30"));

    QTest::keyClick(number, Qt::Key_Tab);
    QCOMPARE(add->selectedText(), QStringLiteral("3"));
    QTest::keyClick(add, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(number->selectedText(), QStringLiteral("30"));

    // Four pixels from the right edge lies behind the single digit, so the caret lands after it
    // and the typed 5 makes "35", not "53".
    QTest::mouseClick(add, Qt::LeftButton, {}, QPoint(add->width() - 4, add->height() / 2));
    QCOMPARE(QApplication::focusWidget(), add);
    QVERIFY(!add->hasSelectedText());
    QTest::keyClicks(add, QStringLiteral("5"));
    QCOMPARE(add->text(), QStringLiteral("35"));
}

// The boxes take no composition: an input method asks the focus object whether it does, and
// gets no for both, so that keys reach them as typed.
void tst_FrmIndex::inputMethodKeptOut() {
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    for (const char* name : {"txtMaxNumber", "txtMaxAdd"}) {
        QLineEdit* entry = box(name);
        entry->setFocus();
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QCoreApplication::sendEvent(entry, &query);
        // An unanswered query leaves an invalid QVariant, which toBool() also turns into false.
        // Checking validity first proves that the box really answered no.
        QVERIFY2(query.value(Qt::ImEnabled).isValid(), name);
        QVERIFY2(!query.value(Qt::ImEnabled).toBool(), name);
        QCOMPARE(QGuiApplication::inputMethod()->queryFocusObject(Qt::ImEnabled, {}),
                 QVariant(false));
    }
}

// The ways of ending a composition that the rows below try. The metatype declaration lets the enum
// serve as a column type in the test data.
enum class Leaving { Tab, ClickOnStart, PressWithoutFocus };
Q_DECLARE_METATYPE(Leaving)

void tst_FrmIndex::compositionIsCommitted_data() {
    QTest::addColumn<Leaving>("leaving");
    QTest::newRow("Tab") << Leaving::Tab;
    QTest::newRow("a click on the start button") << Leaving::ClickOnStart;
    QTest::newRow("a press that leaves the focus") << Leaving::PressWithoutFocus;
}

// An input method that composes in a box all the same: what it still composes when the focus
// leaves the box, or the start button is pressed, is taken as typed, never dropped. The
// offscreen platform's input method commits nothing itself.
void tst_FrmIndex::compositionIsCommitted() {
    QFETCH(Leaving, leaving);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QLineEdit* number = box("txtMaxNumber");
    QCOMPARE(QApplication::focusWidget(), number);
    QInputMethodEvent composing(QStringLiteral("１５"), {});
    QCoreApplication::sendEvent(number, &composing);
    // The composition has already replaced the selected "21", but its own characters are not part
    // of text() until they are committed.
    QCOMPARE(number->text(), QString());

    switch (leaving) {
    case Leaving::Tab:
        QTest::keyClick(number, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box("txtMaxAdd"));
        QCOMPARE(number->text(), QStringLiteral("１５"));
        // Tab only moves the focus and starts no game, so the checks below the switch do not
        // apply.
        return;
    case Leaving::ClickOnStart:
        QTest::mouseClick(button("cmdStart"), Qt::LeftButton);
        break;
    case Leaving::PressWithoutFocus:
        // click() presses the button without moving the focus, so nothing that depends on the box
        // losing the focus can do the commit here.
        button("cmdStart")->click();
        break;
    }
    QVERIFY(m_forms->instance<frmMain>());
    QCOMPARE(mdlPublic::MaxNumber, std::int16_t(15));
    QCOMPARE(mdlPublic::MaxAdd, std::int16_t(3));
}

void tst_FrmIndex::helpRequests_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("url");

    QTest::newRow("plain folder") << "/opt/quibbet"
                                  << "file:///opt/quibbet/Index.htm";
    // Only what a URL path cannot hold is encoded: a space becomes %20, a double quote %22, and
    // each Japanese character its three UTF-8 bytes. The apostrophes, the dollar sign, the
    // brackets and the hyphen stay.
    QTest::newRow("spaces, Japanese, quotes, command, leading dash")
        << "/home/u/a b 日本語 '$(touch pwned)' \"q\" -leading"
        << "file:///home/u/a%20b%20%E6%97%A5%E6%9C%AC%E8%AA%9E%20'$(touch%20pwned)'%20%22q%22%20"
           "-leading/Index.htm";
    // A URL glued together from text would end its path at "#" or "?".
    QTest::newRow("percent, hash, question mark") << "/srv/100% #1?"
                                                  << "file:///srv/100%25%20%231%3F/Index.htm";
}

void tst_FrmIndex::helpRequests() {
    QFETCH(QString, folder);
    QFETCH(QString, url);
    m_fakes->program.programFolder = folder;
    box("txtMaxNumber")->setText(QStringLiteral("7"));
    // An entry that the start would refuse: help has to open without reading the boxes and without
    // a message about them.
    box("txtMaxAdd")->setText(QStringLiteral("x"));

    button("cmdHelp")->click();
    QCOMPARE(m_fakes->help.opened.size(), 1);
    const QUrl opened = m_fakes->help.opened[0];
    QCOMPARE(opened.toString(QUrl::FullyEncoded), url);
    // Turning the URL back into a path must give the folder unchanged, which shows that the
    // encoding lost nothing.
    QCOMPARE(opened.toLocalFile(), folder + QStringLiteral("/Index.htm"));

    button("cmdHelp")->click();
    QCOMPARE(m_fakes->help.opened.size(), 2);
    QCOMPARE(m_fakes->help.opened[1], opened);

    QVERIFY(m_fakes->messageBox.shown.isEmpty());
    QVERIFY(m_fakes->errors.kinds.isEmpty());
    QVERIFY(!m_fakes->program.ended);
    QCOMPARE(m_forms->instance<frmIndex>(), m_form);
    QVERIFY(m_form->isVisible());
    QVERIFY(!m_forms->instance<frmMain>());
    QCOMPARE(box("txtMaxNumber")->text(), QStringLiteral("7"));
    QCOMPARE(box("txtMaxAdd")->text(), QStringLiteral("x"));
    QCOMPARE(mdlPublic::MaxNumber, UntouchedNumber);
    QCOMPARE(mdlPublic::MaxAdd, UntouchedAdd);
}

void tst_FrmIndex::helpFailure_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("boxes");
    // The box belongs to the start screen while it is open.
    QTest::addColumn<bool>("owned");
    QTest::newRow("start screen open") << "" << 1 << true;
    // The opener may report after the game has begun and the start screen is gone.
    QTest::newRow("after the game started") << "start" << 1 << false;
    QTest::newRow("after the program ended") << "end" << 0 << false;
}

// Two requests are left pending, then the program moves on as the row says, and only then do both
// report failure. Each report has to produce its own box, so the count goes from 1 to 2, or stays
// 0 once the program has ended.
void tst_FrmIndex::helpFailure() {
    QFETCH(QString, before);
    QFETCH(int, boxes);
    QFETCH(bool, owned);

    button("cmdHelp")->click();
    button("cmdHelp")->click();
    QCOMPARE(m_fakes->help.failures.size(), size_t(2));
    if (before == QLatin1String("start"))
        button("cmdStart")->click();
    else if (before == QLatin1String("end"))
        m_fakes->program.end(0);

    m_fakes->help.failures[0]();
    QCOMPARE(m_fakes->messageBox.shown.size(), boxes);
    m_fakes->help.failures[1]();
    QCOMPARE(m_fakes->messageBox.shown.size(), 2 * boxes);
    for (const ShownMessage& shown : m_fakes->messageBox.shown) {
        QCOMPARE(shown.text,
                 QStringLiteral(
                     "Microsoft InternetExplorer（Ver 5.0以上推進）がありません。\r\n"
                     "（あてはまらない場合は、Orlenwickまで連絡下されば適切な処置をします。）"));
        QCOMPARE(shown.title, texts::ApplicationTitle);
        // After the start the message has no owner, since the start screen it would belong to is
        // gone.
        QCOMPARE(shown.owner, owned ? m_form : nullptr);
    }
    QVERIFY(m_fakes->errors.kinds.isEmpty());

    if (before.isEmpty()) {
        // Usable as before: the entries are as they were and the buttons still work.
        QCOMPARE(m_forms->instance<frmIndex>(), m_form);
        QVERIFY(m_form->isVisible());
        QCOMPARE(box("txtMaxNumber")->text(), QStringLiteral("21"));
        button("cmdHelp")->click();
        QCOMPARE(m_fakes->help.opened.size(), 3);
        button("cmdStart")->click();
        QVERIFY(m_forms->instance<frmMain>());
        QCOMPARE(mdlPublic::MaxNumber, std::int16_t(21));
    }
}

QTEST_MAIN(tst_FrmIndex)
#include "tst_frmindex.moc"
