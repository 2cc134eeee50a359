#include "explosion/frmbomb.h"
#include "game/frmmain.h"
#include "rt/fonts.h"
#include "rt/forms.h"
#include "start/frmindex.h"
#include "tests/support/fakeservices.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QScopeGuard>
#include <QTest>

// The program's own font: chosen where "ＭＳ Ｐゴシック" is missing, with that font's line
// height, holding a glyph for every character the program shows, and drawing its zeros plain;
// and the screens' alone, whatever font a platform theme gives the application.
class tst_Fonts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void programFontStandsIn_data();
    void programFontStandsIn();
    void holdsEveryShownCharacter_data();
    void holdsEveryShownCharacter();
    void zeroIsAPlainRing_data();
    void zeroIsAPlainRing();
    void aThemesFontReachesNoControl_data();
    void aThemesFontReachesNoControl();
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

void tst_Fonts::zeroIsAPlainRing_data() {
    QTest::addColumn<QChar>("zero");
    QTest::newRow("0") << QChar(u'0');
    QTest::newRow("full-width") << QChar(u'０');
}

// The zero, drawn large in the program's font alone, is a ring with nothing in its counter: the
// middle of the glyph is the ground, the ring on all four sides of it ink. It keeps the advance
// of the other digits, so that a label's size does not depend on its digits.
void tst_Fonts::zeroIsAPlainRing() {
    QFETCH(QChar, zero);
    QFont font = rt::defaultFont();
    font.setFamilies({rt::ProgramFontFamily});
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setPixelSize(256);
    QCOMPARE(QFontInfo(font).family(), rt::ProgramFontFamily);

    const QFontMetrics metrics(font);
    for (char16_t digit = zero.unicode() + 1; digit <= zero.unicode() + 9; ++digit)
        QCOMPARE(metrics.horizontalAdvance(zero), metrics.horizontalAdvance(QChar(digit)));

    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, QString(zero));
    }
    const auto ink = [&image](int x, int y) {
        return qGray(image.pixel(x, y)) < 128;
    };
    QRect glyph;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(x, y))
                glyph |= QRect(x, y, 1, 1);
    QVERIFY(glyph.width() > 100 && glyph.height() > 150);
    QVERIFY(image.rect().adjusted(1, 1, -1, -1).contains(glyph));

    // The middle tenth of the glyph's box.
    const QPoint middle = glyph.center();
    const int dx = glyph.width() / 20, dy = glyph.height() / 20;
    for (int y = middle.y() - dy; y <= middle.y() + dy; ++y)
        for (int x = middle.x() - dx; x <= middle.x() + dx; ++x)
            QVERIFY2(!ink(x, y), qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));

    // Each side of the ring crosses the middle row or column within a fifth of the box's edge.
    const auto inkAlong = [&](QPoint from, QPoint step, int length) {
        for (int i = 0; i < length; ++i)
            if (ink(from.x() + step.x() * i, from.y() + step.y() * i))
                return true;
        return false;
    };
    const int across = glyph.width() / 5, down = glyph.height() / 5;
    QVERIFY(inkAlong(QPoint(glyph.left(), middle.y()), QPoint(1, 0), across));
    QVERIFY(inkAlong(QPoint(glyph.right(), middle.y()), QPoint(-1, 0), across));
    QVERIFY(inkAlong(QPoint(middle.x(), glyph.top()), QPoint(0, 1), down));
    QVERIFY(inkAlong(QPoint(middle.x(), glyph.bottom()), QPoint(0, -1), down));
}

void tst_Fonts::aThemesFontReachesNoControl_data() {
    QTest::addColumn<bool>("once");
    // Empty for the application's font.
    QTest::addColumn<QByteArray>("className");
    // qt6ct sets the application's font as Qt makes the application, and again once the event
    // loop runs, after the first screen is made; Qt takes class fonts from any theme.
    QTest::newRow("the application's, before the screens are made") << false << QByteArray();
    QTest::newRow("the application's, once they show") << true << QByteArray();
    QTest::newRow("the push buttons'") << true << QByteArray("QPushButton");
    QTest::newRow("the text boxes'") << true << QByteArray("QLineEdit");
}

// Every control of the three screens keeps the font and the place it has where no theme sets a
// font, when the theme sets a large font of another family.
void tst_Fonts::aThemesFontReachesNoControl() {
    QFETCH(bool, once);
    QFETCH(QByteArray, className);
    const QFont before = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    // As the program starts.
    QApplication::setFont(rt::defaultFont());

    const auto shown = [](const rt::Forms& forms) {
        QMap<QString, QString> found;
        for (QWidget* form :
             std::initializer_list<QWidget*>{forms.instance<frmIndex>(), forms.instance<frmMain>(),
                                             forms.instance<frmBomb>()}) {
            for (const QWidget* control : form->findChildren<QWidget*>()) {
                const QRect place = control->geometry();
                found.insert(form->objectName() + QLatin1Char('/') + control->objectName(),
                             QStringLiteral("%1 at %2,%3 %4x%5")
                                     .arg(QFontInfo(control->font()).family())
                                     .arg(place.x())
                                     .arg(place.y())
                                     .arg(place.width())
                                     .arg(place.height()) +
                                 QLatin1Char(' ') + control->font().toString());
            }
        }
        return found;
    };
    const auto showAll = [](rt::Forms& forms) {
        forms.show<frmIndex>();
        forms.show<frmMain>();
        forms.show<frmBomb>();
    };

    FakeServices fakes;
    QMap<QString, QString> bare;
    {
        rt::Forms forms(fakes.services);
        showAll(forms);
        bare = shown(forms);
    }
    QVERIFY(!bare.isEmpty());

    const QFont theme(QStringLiteral("DejaVu Sans"), 14);
    QVERIFY(QFontInfo(theme).family() != QFontInfo(rt::defaultFont()).family());
    const auto setThemesFont = [&] {
        QApplication::setFont(theme, className.isEmpty() ? nullptr : className.constData());
    };
    if (!once)
        setThemesFont();
    rt::Forms forms(fakes.services);
    showAll(forms);
    if (once)
        setThemesFont();
    QCoreApplication::processEvents();
    const QMap<QString, QString> themed = shown(forms);
    for (auto it = bare.cbegin(); it != bare.cend(); ++it)
        QCOMPARE(themed.value(it.key()), it.value());
}

QTEST_MAIN(tst_Fonts)
#include "tst_fonts.moc"
