/*
 * Drives the controls through QAccessible interfaces and checks the answers against tables of
 * expected spans or the widgets' own state. init() gives each test function, and each data row of
 * one, a fresh shown window with one text box, and cleanup() destroys both, so no text, caret or
 * mode carries over. The text tests reach that box through boxInterface() and text(), changing it
 * now through the interface and now through the widget, so that both directions are covered. The
 * remaining tests put their own control or message box on the same window.
 */
#include "rt/announcer.h"
#include "rt/application.h"
#include "rt/image.h"
#include "rt/line.h"
#include "rt/qtservices.h"
#include "rt/textbox.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

// What screen readers get from the run-time layer's controls, through the accessible
// interfaces that the program's application installs: the text boxes' text, caret, selection,
// editing and units at every offset, the announcer's notifications, the message box's text, and
// the roles of pictures and lines. A query that never returns is caught by the test's watchdog.
class tst_Accessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // QtTest pairs a slot with the one of the same name plus _data and runs it once for each row
    // added there, with init() and cleanup() around each run.
    void unitsAtEveryOffset_data();
    void unitsAtEveryOffset();
    void offsetsOutsideTheText_data();
    void offsetsOutsideTheText();
    void editing_data();
    void editing();
    void caretAndSelection();
    void stateAndValue();
    void characterPlaces_data();
    void characterPlaces();
    void announcerIsANotification();
    void messageBoxReadsItsText();
    void picturesAndLines();

private:
    // Qt keeps the interface in its own cache for as long as the widget lives. Callers borrow the
    // pointer and must not delete it, and may hold it only until cleanup().
    QAccessibleInterface* boxInterface() const {
        return QAccessible::queryAccessibleInterface(m_box);
    }
    QAccessibleTextInterface* text() const { return boxInterface()->textInterface(); }

    // Owns the text box and the controls that the tests add, as their parent widget.
    std::unique_ptr<QWidget> m_window;
    rt::TextBox* m_box = nullptr;
};

namespace {

// A half-open range of UTF-16 offsets: 1-2 covers the one unit at offset 1, and 2-2 is an empty
// piece of text at offset 2. The pair -1 and -1 stands for an offset that has no answer.
struct Span {
    int start;
    int end;
    bool operator==(const Span&) const = default;
};

// "0-1 1-2 2-2": one span for each offset from 0 to the end.
QList<Span> spans(const char* written) {
    QList<Span> found;
    for (const QString& span : QString::fromLatin1(written).split(u' ')) {
        // The hyphen separates the two ends, so this notation cannot hold negative numbers. Rows
        // that expect -1 build their Span directly.
        const QStringList ends = span.split(u'-');
        found.append({ends[0].toInt(), ends[1].toInt()});
    }
    return found;
}

using Query = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*,
                                                    int*) const;

} // namespace

// Lets addColumn() and QFETCH carry these types in test data. The macro specialises a Qt template,
// so it has to stay outside the unnamed namespace.
Q_DECLARE_METATYPE(Span)
Q_DECLARE_METATYPE(QList<Span>)
Q_DECLARE_METATYPE(QAccessible::TextBoundaryType)

void tst_Accessibility::init() {
    m_window = std::make_unique<QWidget>();
    m_box = new rt::TextBox(m_window.get());
    // The width is kept small on purpose: three full-width digits must not fit, or the scrolled
    // rows of characterPlaces() would test nothing.
    m_box->setGeometry(10, 20, 26, 18);
    m_box->setAccessibleName(QStringLiteral("ボンバーナンバー"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_Accessibility::cleanup() {
    m_window.reset();
    // The box went with its parent window, so the pointer would dangle.
    m_box = nullptr;
}

// Each list holds the expected span for every offset from 0 to the text's length. The three lists
// fit together: "before" is the unit ending where the one at the offset starts, and "after" the
// unit starting where it ends. In "-10" by words, offset 2 lies in 1-3, so before it comes 0-1 and
// after it the empty 3-3.
void tst_Accessibility::unitsAtEveryOffset_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QAccessible::TextBoundaryType>("unit");
    QTest::addColumn<QList<Span>>("at");
    QTest::addColumn<QList<Span>>("before");
    QTest::addColumn<QList<Span>>("after");

    using A = QAccessible;
    struct Unit {
        const char* name;
        A::TextBoundaryType unit;
    };
    // Every text here is a single sentence on a single line, so both units share the same expected
    // spans.
    const Unit wholeLine[] = {{"sentences", A::SentenceBoundary}, {"lines", A::LineBoundary}};

    for (const auto& [name, unit] : {Unit{"characters", A::CharBoundary},
                                     Unit{"words", A::WordBoundary}, wholeLine[0], wholeLine[1]})
        QTest::addRow("empty, %s", name)
            << "" << unit << spans("0-0") << spans("0-0") << spans("0-0");

    // At the end offset no character follows, so the unit there is the empty 1-1, and the one
    // before it is the last character, 0-1.
    QTest::newRow("one digit, characters")
        << "3" << A::CharBoundary << spans("0-1 1-1") << spans("0-0 0-1") << spans("1-1 1-1");
    // Unlike a character, a word still counts as being at the end offset: both offsets give 0-1,
    // and nothing comes before it.
    QTest::newRow("one digit, words")
        << "3" << A::WordBoundary << spans("0-1 0-1") << spans("0-0 0-0") << spans("1-1 1-1");
    QTest::newRow("two digits, characters") << "21" << A::CharBoundary << spans("0-1 1-2 2-2")
                                            << spans("0-0 0-1 1-2") << spans("1-2 2-2 2-2");
    QTest::newRow("two digits, words") << "21" << A::WordBoundary << spans("0-2 0-2 0-2")
                                       << spans("0-0 0-0 0-0") << spans("2-2 2-2 2-2");
    QTest::newRow("three digits, characters")
        << "100" << A::CharBoundary << spans("0-1 1-2 2-3 3-3") << spans("0-0 0-1 1-2 2-3")
        << spans("1-2 2-3 3-3 3-3");
    QTest::newRow("three digits, words") << "100" << A::WordBoundary << spans("0-3 0-3 0-3 0-3")
                                         << spans("0-0 0-0 0-0 0-0") << spans("3-3 3-3 3-3 3-3");
    QTest::newRow("full-width digits, characters")
        << "２１" << A::CharBoundary << spans("0-1 1-2 2-2") << spans("0-0 0-1 1-2")
        << spans("1-2 2-2 2-2");
    QTest::newRow("full-width digits, words") << "２１" << A::WordBoundary << spans("0-2 0-2 0-2")
                                              << spans("0-0 0-0 0-0") << spans("2-2 2-2 2-2");
    QTest::newRow("sign, characters") << "-10" << A::CharBoundary << spans("0-1 1-2 2-3 3-3")
                                      << spans("0-0 0-1 1-2 2-3") << spans("1-2 2-3 3-3 3-3");
    // The sign is no part of a word: the digits start one.
    QTest::newRow("sign, words") << "-10" << A::WordBoundary << spans("0-1 1-3 1-3 1-3")
                                 << spans("0-0 0-1 0-1 0-1") << spans("1-3 3-3 3-3 3-3");
    // A character is what is seen as one: two UTF-16 units here.
    QTest::newRow("digit beyond 16 bits, characters")
        << "𝟐1" << A::CharBoundary << spans("0-2 0-2 2-3 3-3") << spans("0-0 0-0 0-2 2-3")
        << spans("2-3 2-3 3-3 3-3");

    // Lines and sentences take in the sign, which words split off: "-10" is 0-3 at each of its
    // four offsets.
    for (const auto& [name, unit] : wholeLine) {
        QTest::addRow("one digit, %s", name)
            << "3" << unit << spans("0-1 0-1") << spans("0-0 0-0") << spans("1-1 1-1");
        QTest::addRow("two digits, %s", name)
            << "21" << unit << spans("0-2 0-2 0-2") << spans("0-0 0-0 0-0") << spans("2-2 2-2 2-2");
        QTest::addRow("three digits, %s", name)
            << "100" << unit << spans("0-3 0-3 0-3 0-3") << spans("0-0 0-0 0-0 0-0")
            << spans("3-3 3-3 3-3 3-3");
        QTest::addRow("full-width digits, %s", name)
            << "２１" << unit << spans("0-2 0-2 0-2") << spans("0-0 0-0 0-0")
            << spans("2-2 2-2 2-2");
        QTest::addRow("sign, %s", name) << "-10" << unit << spans("0-3 0-3 0-3 0-3")
                                        << spans("0-0 0-0 0-0 0-0") << spans("3-3 3-3 3-3 3-3");
    }
}

void tst_Accessibility::unitsAtEveryOffset() {
    QFETCH(QString, shown);
    QFETCH(QAccessible::TextBoundaryType, unit);
    QFETCH(QList<Span>, at);
    QFETCH(QList<Span>, before);
    QFETCH(QList<Span>, after);
    // A row needs one span more than the text has UTF-16 units, because the end offset is asked
    // too: four for "-10". The other two lists need the same length, as they are indexed by the
    // same offsets.
    QCOMPARE(at.size(), shown.size() + 1);

    m_box->setText(shown);
    QCOMPARE(text()->characterCount(), shown.size());
    const std::pair<const char*, Query> queries[] = {
        {"at", &QAccessibleTextInterface::textAtOffset},
        {"before", &QAccessibleTextInterface::textBeforeOffset},
        {"after", &QAccessibleTextInterface::textAfterOffset}};
    // In the same order as the queries above, since one index picks from both arrays.
    const QList<Span>* expected[] = {&at, &before, &after};
    for (int query = 0; query < 3; ++query) {
        // Steps by UTF-16 units, not by visible characters, so some offsets fall inside a
        // surrogate pair. Offset 1 of the digit beyond 16 bits must answer 0-2, just as offset 0
        // does.
        for (int offset = 0; offset <= shown.size(); ++offset) {
            const QByteArray where =
                QByteArray(queries[query].first) + " offset " + QByteArray::number(offset);
            // No row expects -9, so a query that leaves its output arguments unwritten fails.
            Span found{-9, -9};
            const QString unitText =
                (text()->*queries[query].second)(offset, unit, &found.start, &found.end);
            const Span wanted = expected[query]->at(offset);
            QVERIFY2(found == wanted, where + ": " + QByteArray::number(found.start) + "-" +
                                          QByteArray::number(found.end));
            // The returned text must be exactly the piece that the span marks, and empty where
            // both ends are equal.
            QVERIFY2(unitText == shown.mid(wanted.start, wanted.end - wanted.start), where);
        }
    }
}

void tst_Accessibility::offsetsOutsideTheText_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<Span>("at");
    QTest::addColumn<Span>("before");

    // "21" with the caret between the digits.
    QTest::newRow("-1 is the end") << -1 << Span{0, 2} << Span{0, 0};
    // With the caret at 1 the character there is 1-2 and the one before it 0-1.
    QTest::newRow("-2 is the caret") << -2 << Span{1, 2} << Span{0, 1};
    QTest::newRow("below -2") << -3 << Span{-1, -1} << Span{-1, -1};
    // Offset 2, the text's length, would still be valid; 3 is the first that is not.
    QTest::newRow("past the end") << 3 << Span{-1, -1} << Span{-1, -1};
}

void tst_Accessibility::offsetsOutsideTheText() {
    QFETCH(int, offset);
    QFETCH(Span, at);
    QFETCH(Span, before);

    m_box->setText(QStringLiteral("21"));
    // Comes after setText(), which moves the caret to the end.
    m_box->setCursorPosition(1);
    Span found{};
    // Words for the end, characters for the caret: each has a unit there.
    const auto unit = offset == -1 ? QAccessible::WordBoundary : QAccessible::CharBoundary;
    // Since found begins as 0-0, the rows that expect -1 pass only if this query writes it.
    text()->textAtOffset(offset, unit, &found.start, &found.end);
    QCOMPARE(found, at);
    text()->textBeforeOffset(offset, unit, &found.start, &found.end);
    QCOMPARE(found, before);
}

void tst_Accessibility::editing_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("result");

    // Each row starts from "21" with a length limit of 3. Inserting "4" at offset 1 gives "241",
    // which just fills it.
    QTest::newRow("insert") << "insert"
                            << "241";
    QTest::newRow("delete") << "delete"
                            << "1";
    QTest::newRow("replace") << "replace"
                             << "５1";
    QTest::newRow("whole text, as AT-SPI sets it") << "contents"
                                                   << "12";
    QTest::newRow("value") << "value"
                           << "7";
    // Replacing both digits by "12345" keeps only what fits, so the text is cut to "123" and not
    // refused.
    QTest::newRow("past the length limit") << "long"
                                           << "123";
}

void tst_Accessibility::editing() {
    QFETCH(QString, edit);
    QFETCH(QString, result);

    m_box->setMaxLength(3);
    m_box->setText(QStringLiteral("21"));
    QAccessibleEditableTextInterface* editable = boxInterface()->editableTextInterface();
    QVERIFY(editable);
    // The names come from editing_data(). The last branch takes whatever is not named before it,
    // so a new kind of edit needs its own branch here.
    if (edit == u"insert")
        editable->insertText(1, QStringLiteral("4"));
    else if (edit == u"delete")
        editable->deleteText(0, 1);
    else if (edit == u"replace")
        editable->replaceText(0, 1, QStringLiteral("５"));
    else if (edit == u"contents")
        editable->replaceText(0, text()->characterCount(), QStringLiteral("12"));
    else if (edit == u"value")
        boxInterface()->setText(QAccessible::Value, QStringLiteral("7"));
    else
        editable->replaceText(0, 2, QStringLiteral("12345"));
    QCOMPARE(m_box->text(), result);
    QCOMPARE(text()->text(0, text()->characterCount()), result);
}

void tst_Accessibility::caretAndSelection() {
    m_box->setText(QStringLiteral("100"));
    QCOMPARE(text()->cursorPosition(), 3);
    int start = 0;
    int end = 0;
    QCOMPARE(text()->selectionCount(), 0);
    // Without a selection both ends must be written as -1; the zeros set above would not pass.
    text()->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(-1, -1));

    text()->setCursorPosition(1);
    QCOMPARE(m_box->cursorPosition(), 1);
    // The widget moves its own caret from 1 to 2 here, so the interface has to read the position
    // live and not repeat the one it was given.
    m_box->cursorForward(false);
    QCOMPARE(text()->cursorPosition(), 2);

    // The first argument is the selection's index, and the end is exclusive: 1 to 3 in "100"
    // selects "00".
    text()->setSelection(0, 1, 3);
    QCOMPARE(m_box->selectedText(), QStringLiteral("00"));
    QCOMPARE(text()->selectionCount(), 1);
    text()->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(1, 3));
    text()->removeSelection(0);
    QVERIFY(!m_box->hasSelectedText());

    text()->addSelection(0, 2);
    QCOMPARE(m_box->selectedText(), QStringLiteral("10"));
    m_box->selectAll();
    text()->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(0, 3));
}

void tst_Accessibility::stateAndValue() {
    m_box->setText(QStringLiteral("21"));
    m_box->setFocus();
    QAccessibleInterface* box = boxInterface();
    QCOMPARE(box->role(), QAccessible::EditableText);
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("ボンバーナンバー"));
    QCOMPARE(box->text(QAccessible::Value), QStringLiteral("21"));
    QAccessible::State state = box->state();
    QVERIFY(state.editable && state.focusable && state.focused && state.selectableText);
    QVERIFY(!state.readOnly && !state.passwordEdit);
    QVERIFY(box->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::setFocusAction()));

    m_box->setReadOnly(true);
    // The state is a snapshot, so it has to be read again after each change to the box.
    state = box->state();
    QVERIFY(state.readOnly && !state.editable);

    // A box that hides its entry gives it to no one.
    m_box->setEchoMode(QLineEdit::Password);
    // The box still holds "21", so a "2" in the value, the plain text or the text by units would
    // give the entry away. Each is a separate way to the text and is checked on its own.
    QVERIFY(box->state().passwordEdit);
    QVERIFY(!box->text(QAccessible::Value).contains(u'2'));
    QVERIFY(!text()->text(0, 2).contains(u'2'));
    int start = 0;
    int end = 0;
    QVERIFY(!text()->textAtOffset(0, QAccessible::LineBoundary, &start, &end).contains(u'2'));
}

void tst_Accessibility::characterPlaces_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("caret");

    QTest::newRow("digits that fit") << "21" << 0;
    QTest::newRow("full-width digits, scrolled to the end") << "２２２" << 3;
    QTest::newRow("full-width digits, scrolled to the start") << "２２２" << 0;
}

// Walks the characters from left to right. The point given to offsetAtPoint() lies a quarter of
// the width left of the centre, well inside the character's left half, so that rounding to the
// nearest gap between characters still gives its own offset. For a left edge of 10 and a width of
// 8, the centre is 13 and the point 11.
void tst_Accessibility::characterPlaces() {
    QFETCH(QString, shown);
    QFETCH(int, caret);

    m_box->setText(shown);
    m_box->setCursorPosition(caret);
    // In screen coordinates, as characterRect() and offsetAtPoint() use them.
    const QRect box(m_box->mapToGlobal(QPoint(0, 0)), m_box->size());
    QRect previous;
    for (int offset = 0; offset < shown.size(); ++offset) {
        const QRect character = text()->characterRect(offset);
        QVERIFY2(character.width() > 0 && character.height() > 0,
                 qPrintable(QString::number(offset)));
        // QRect's right() is the last column inside, so neighbours touch without a gap at right()
        // + 1: left 10 and width 8 end at 17, and the next starts at 18.
        if (offset > 0)
            QCOMPARE(character.left(), previous.right() + 1);
        previous = character;
        // Where it shows, a point just inside its left edge is at its offset.
        if (box.contains(character.topLeft() + QPoint(1, 1)))
            QCOMPARE(text()->offsetAtPoint(character.center() - QPoint(character.width() / 4, 0)),
                     offset);
    }
    QVERIFY(text()->characterRect(int(shown.size())).isNull());
    // The character at the caret is always in sight.
    const int inSight = std::min(caret, int(shown.size()) - 1);
    QVERIFY(box.contains(text()->characterRect(inSight).center()));
}

void tst_Accessibility::announcerIsANotification() {
    auto* announcer = new rt::Announcer(m_window.get());
    QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(announcer);
    QVERIFY(notification);
    QCOMPARE(notification->role(), QAccessible::Notification);
    QCOMPARE(notification->parent()->object(), m_window.get());
    announcer->announce(QStringLiteral("05、ボンバーナンバー 21"));
    QCOMPARE(notification->text(QAccessible::Name), QStringLiteral("05、ボンバーナンバー 21"));
    QVERIFY(!notification->state().invisible);
    // It is no control of the window's.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_window.get());
    // The announcer names the window as its parent, yet the window must not list it. The one child
    // counted is the text box from init().
    QCOMPARE(window->indexOfChild(notification), -1);
    QCOMPARE(window->childCount(), 1);
}

// A message box is an alert named by its title whose own text is the message, which screen
// readers read before any label of the box: read whole, and by its units up to its end.
void tst_Accessibility::messageBoxReadsItsText() {
    const QString message = QStringLiteral("次の人に交代して下さい。");
    // These starting values satisfy none of the comparisons below, so a callback that finds no box
    // cannot pass unnoticed.
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString whole;
    QString lastWord;
    // Queued before show(), because the box runs its own event loop inside that call and the timer
    // fires there.
    QTimer::singleShot(0, m_window.get(), [&] {
        QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(box);
        role = alert->role();
        name = alert->text(QAccessible::Name);
        if (QAccessibleTextInterface* text = alert->textInterface()) {
            whole = text->text(0, text->characterCount());
            int start = 0;
            int end = 0;
            // Asks at the offset just past the last character, which must still give the final
            // word.
            lastWord =
                text->textAtOffset(text->characterCount(), QAccessible::WordBoundary, &start, &end);
        }
        // Ends the box's loop so that show() returns. The queries have to come first, while the
        // box is still open.
        box->done(0);
    });
    rt::QtMessageBox().show(m_window.get(), message, QStringLiteral("Quibbet 1.1"));
    QCOMPARE(role, QAccessible::AlertMessage);
    QCOMPARE(name, QStringLiteral("Quibbet 1.1"));
    QCOMPARE(whole, message);
    // Every string ends with the empty one, so the next check would prove nothing without this.
    // Where the last Japanese word begins is left open.
    QVERIFY(!lastWord.isEmpty());
    QVERIFY(message.endsWith(lastWord));
}

void tst_Accessibility::picturesAndLines() {
    auto* picture = new rt::Image(m_window.get());
    picture->setAccessibleName(QStringLiteral("爆弾"));
    auto* line = new rt::Line(m_window.get(), {0, 300}, {600, 300});
    QAccessibleInterface* pictureInterface = QAccessible::queryAccessibleInterface(picture);
    QCOMPARE(pictureInterface->role(), QAccessible::Graphic);
    QCOMPARE(pictureInterface->text(QAccessible::Name), QStringLiteral("爆弾"));
    QCOMPARE(QAccessible::queryAccessibleInterface(line)->role(), QAccessible::Separator);
}

// Written out in place of QTEST_MAIN, which would create a plain QApplication and leave no room to
// set the timeout first. A timeout already in the environment is kept; otherwise it is 10000
// milliseconds.
int main(int argc, char* argv[]) {
    // The watchdog: a query that loops for good fails its row within seconds.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "10000");
    rt::Application app(argc, argv);
    tst_Accessibility test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility.moc"
