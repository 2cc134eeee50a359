#include "fonts.h"
#include "forms.h"
#include "frmbomb.h"
#include "frmindex.h"
#include "frmmain.h"
#include "support/fakeservices.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>
#include <QTest>

// The program's own font: chosen where "ＭＳ Ｐゴシック" is missing, with that font's line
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
    // At 96 dots per inch a point is 4/3 pixels; the forms' font has a line exactly one em high.
    QTest::newRow("default, 9 points") << rt::defaultFont() << 12;
    QTest::newRow("labels, 18 points") << rt::formsFont(18) << 24;
    QTest::newRow("sound word, 100.5 points") << rt::formsFont(100.5) << 134;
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

    // What the three screens show, read from their windows and from every control that has a
    // text to show, whatever its class.
    FakeServices fakes;
    rt::Forms forms(fakes.services);
    forms.show<frmIndex>();
    forms.show<frmMain>();
    forms.show<frmBomb>();
    for (QWidget* form : std::initializer_list<QWidget*>{
             forms.instance<frmIndex>(), forms.instance<frmMain>(), forms.instance<frmBomb>()}) {
        QTest::newRow(qPrintable(form->objectName() + QStringLiteral(": caption")))
            << form->windowTitle();
        for (const QWidget* control : form->findChildren<QWidget*>()) {
            const QVariant text = control->property("text");
            if (text.typeId() != QMetaType::QString)
                continue;
            QTest::newRow(
                qPrintable(form->objectName() + QStringLiteral(": ") + control->objectName()))
                << text.toString();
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
