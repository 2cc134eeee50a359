/*
 * Sets up an rt::Label and a QLabel with the same text, font, border, colours and alignment, then
 * compares their sizes and painted images. A second test changes an already fitted label and
 * checks that it has resized itself around its anchor. In both, setAutoSize comes after the first
 * text and font are set, and the later changes rely on the label to refit without another call.
 */
#include "rt/fonts.h"
#include "rt/label.h"
#include "tests/support/texts.h"

#include <QLabel>
#include <QTest>

// The label control against the QLabel it stands in for: the same fitted box and the same
// pixels for the program's kinds of label, and a fit after every change of caption or font,
// whichever way it is made.
class tst_Label : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matchesQLabel_data();
    void matchesQLabel();
    void fitsAfterEveryChange_data();
    void fitsAfterEveryChange();
};

namespace {

// One row's appearance, passed through a test data column, for which the type must be declared to
// the meta-type system.
struct Look {
    qreal points;
    bool sunken;
    Qt::Alignment alignment;
    QColor ground; // invalid: transparent
};

// Both labels on a parent of one colour, so that a transparent ground shows the same.
QImage painted(QWidget& label) {
    // Converting both to one format without alpha leaves only the visible colours to compare.
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

Q_DECLARE_METATYPE(Look)

void tst_Label::matchesQLabel_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Look>("look");
    const Look title{18, true, Qt::AlignLeft | Qt::AlignVCenter, QColor(255, 224, 192)};
    const Look caption{9, true, Qt::AlignLeft | Qt::AlignVCenter, QColor(255, 192, 192)};
    const Look digits{18, false, Qt::AlignCenter, QColor()};
    const Look sound{100.5, false, Qt::AlignLeft | Qt::AlignVCenter, QColor()};

    QTest::newRow("title") << texts::Name << title;
    QTest::newRow("caption") << "ボンバーナンバー" << caption;
    QTest::newRow("notice line") << "© Ulmaro　みんなで遊ぼう！" << caption;
    QTest::newRow("two digits") << "00" << digits;
    QTest::newRow("three digits") << "100" << digits;
    QTest::newRow("negative bomb number") << "-32768" << digits;
    QTest::newRow("sound word") << "う\u309Bぉーーーん" << sound;
}

void tst_Label::matchesQLabel() {
    QFETCH(QString, text);
    QFETCH(Look, look);

    QWidget ground;
    QPalette palette = ground.palette();
    palette.setColor(QPalette::Window, QColor(10, 120, 40));
    ground.setPalette(palette);
    ground.setAutoFillBackground(true);
    ground.resize(2000, 400);

    rt::Label ours(&ground);
    QLabel theirs(&ground);
    // By default QLabel guesses whether text is rich text; plain text keeps the comparison to
    // characters alone.
    theirs.setTextFormat(Qt::PlainText);
    theirs.setText(text);
    ours.setText(text);
    for (QWidget* label : {static_cast<QWidget*>(&ours), static_cast<QWidget*>(&theirs)})
        label->setFont(rt::formsFont(look.points));
    if (look.sunken) {
        ours.setSunkenBorder();
        theirs.setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    }
    if (look.ground.isValid()) {
        ours.setBackground(look.ground);
        QPalette p = theirs.palette();
        p.setColor(QPalette::Window, look.ground);
        theirs.setPalette(p);
        // A QLabel does not fill its ground from the palette unless told to.
        theirs.setAutoFillBackground(true);
    }
    ours.setAlignment(look.alignment);
    theirs.setAlignment(look.alignment);
    // Our label takes its fitted size by itself; the QLabel is in no layout, so it has to be
    // resized by hand.
    ours.setAutoSize(rt::Label::Anchor::Left);
    theirs.resize(theirs.sizeHint());

    QCOMPARE(ours.size(), theirs.sizeHint());
    QCOMPARE(painted(ours), painted(theirs));
}

void tst_Label::fitsAfterEveryChange_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("setText") << "setText";
    QTest::newRow("text property") << "property";
    QTest::newRow("font") << "font";
}

void tst_Label::fitsAfterEveryChange() {
    QFETCH(QString, how);
    QWidget form;
    rt::Label label(&form);
    label.setFont(rt::formsFont(18));
    label.move(100, 30);
    label.setText(QStringLiteral("00"));
    // Centre keeps the middle in place. An odd change in width cannot be split evenly between two
    // sides, hence the tolerance of one pixel at the end.
    label.setAutoSize(rt::Label::Anchor::Centre);
    const QRect before = label.geometry();

    // Each way must make the label wider: "100" has one digit more than "00", and the font goes
    // from 18 to 36 points. The property is set through QObject, so it goes by the name "text" and
    // not by a direct call of setText.
    if (how == u"setText")
        label.setText(QStringLiteral("100"));
    else if (how == u"property")
        QVERIFY(static_cast<QObject&>(label).setProperty("text", QStringLiteral("100")));
    else
        label.setFont(rt::formsFont(36));

    QVERIFY(label.width() > before.width());
    QCOMPARE(label.size(), label.sizeHint());
    // The fitted box must hold the whole caption, which agreement with sizeHint alone would not
    // prove.
    QVERIFY(label.width() >= label.fontMetrics().horizontalAdvance(label.text()));
    // Centred: it grows to both sides.
    QVERIFY(std::abs(label.geometry().center().x() - before.center().x()) <= 1);
}

QTEST_MAIN(tst_Label)
#include "tst_label.moc"
