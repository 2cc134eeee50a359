#include "app/rt/fonts.h"
#include "app/rt/forms.h"
#include "explosion/frmbomb.h"
#include "game/frmmain.h"
#include "start/frmindex.h"
#include "support/fakeservices.h"

#include <QAbstractButton>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QRawFont>
#include <QTest>

// The program's own font: chosen where the design font is missing, with the design font's line
// height, and holding a glyph for every character the program shows.
class tst_Fonts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void programFontStandsIn_data();
    void programFontStandsIn();
    void holdsEveryShownCharacter_data();
    void holdsEveryShownCharacter();
};

void tst_Fonts::programFontStandsIn_data() {
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("lineHeight");
    // At 96 dots per inch a point is 4/3 pixels; the design's line is exactly one em high.
    QTest::newRow("default, 9 points") << rt::defaultFont() << 12;
    QTest::newRow("labels, 18 points") << rt::designFont(18) << 24;
    QTest::newRow("sound word, 100.5 points") << rt::designFont(100.5) << 134;
}

void tst_Fonts::programFontStandsIn() {
    QFETCH(QFont, font);
    QFETCH(int, lineHeight);
    QCOMPARE(QFontInfo(font).family(), rt::ProgramFontFamily);
    QCOMPARE(QFontMetrics(font).height(), lineHeight);
}

void tst_Fonts::holdsEveryShownCharacter_data() {
    QTest::addColumn<QString>("text");

    QString ascii;
    for (char32_t c = 0x20; c < 0x7F; ++c)
        ascii += QChar(c);
    QTest::newRow("printable ASCII") << ascii;
    QString fullWidth;
    for (char32_t c = 0xFF01; c <= 0xFF5E; ++c)
        fullWidth += QChar(c);
    QTest::newRow("full-width forms") << fullWidth;

    // The list the font was cut from, which holds the messages and the error box's texts.
    QFile list(QStringLiteral(QUIBBET_SOURCE_DIR "/assets/fonts/characters.txt"));
    QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
    for (const QString& line : QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty())
            QTest::newRow(qPrintable(QStringLiteral("list: ") + line)) << line;
    }

    // What the three screens show, read from their windows and controls.
    FakeServices fakes;
    rt::Forms forms(fakes.services);
    forms.show<frmIndex>();
    forms.show<frmMain>();
    forms.show<frmBomb>();
    for (QWidget* form : std::initializer_list<QWidget*>{
             forms.instance<frmIndex>(), forms.instance<frmMain>(), forms.instance<frmBomb>()}) {
        QStringList texts{form->windowTitle()};
        for (const QLabel* label : form->findChildren<QLabel*>())
            texts << label->text();
        for (const QAbstractButton* button : form->findChildren<QAbstractButton*>())
            texts << button->text();
        for (const QString& text : texts) {
            QTest::newRow(qPrintable(form->objectName() + QStringLiteral(": ") + text)) << text;
        }
    }
}

void tst_Fonts::holdsEveryShownCharacter() {
    QFETCH(QString, text);
    const QRawFont font = QRawFont::fromFont(rt::defaultFont());
    QCOMPARE(font.familyName(), rt::ProgramFontFamily);
    QString missing;
    for (const char32_t c : text.toUcs4()) {
        if (!font.supportsCharacter(c))
            missing += QChar(c);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no glyph for ") + missing));
}

QTEST_MAIN(tst_Fonts)
#include "tst_fonts.moc"
