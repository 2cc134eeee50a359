#include "explosion/frmbomb.h"
#include "rt/background.h"
#include "rt/forms.h"
#include "rt/label.h"
#include "start/frmindex.h"
#include "tests/support/gamescreen.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The screens under a desktop's dark colour scheme: every text on a ground of the program's own
// is drawn exactly as on a default desktop, in the default text colour, while the buttons, the
// entry boxes and the notice line on its button-face ground follow the scheme.
class tst_ColourScheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void textOnOwnGroundsKeepsItsLook_data();
    void textOnOwnGroundsKeepsItsLook();
    void controlsFollowTheScheme_data();
    void controlsFollowTheScheme();
    void noticeLineFollowsTheScheme();
};

namespace {

// A dark scheme's colours, as Breeze Dark's: light text on dark grounds.
QPalette darkScheme() {
    QPalette dark(QColor(49, 54, 59), QColor(42, 46, 50));
    dark.setColor(QPalette::WindowText, QColor(252, 252, 252));
    dark.setColor(QPalette::Base, QColor(27, 30, 32));
    dark.setColor(QPalette::Text, QColor(252, 252, 252));
    dark.setColor(QPalette::ButtonText, QColor(252, 252, 252));
    dark.setColor(QPalette::Highlight, QColor(61, 174, 233));
    dark.setColor(QPalette::HighlightedText, QColor(252, 252, 252));
    return dark;
}

// Each control of the three screens of one game, by screen and name, as the window shows it
// under the application's palette at the time: for a label its inside (its edge is drawn in
// the scheme's shades, as the buttons' are), for the rest the whole control.
using Pictures = QMap<QString, QImage>;

QImage shownPart(QWidget* form, QWidget* control) {
    QRect part = control->geometry();
    if (auto* label = qobject_cast<rt::Label*>(control))
        part = label->contentsRect().translated(label->pos());
    return form->grab(part & form->rect()).toImage();
}

void takeAll(Pictures& pictures, const QString& screen, QWidget* form) {
    for (QWidget* control : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        pictures.insert(screen + QLatin1Char('/') + control->objectName(),
                        shownPart(form, control));
}

Pictures playOneGame() {
    Pictures pictures;
    {
        FakeServices fakes;
        rt::Forms forms(fakes.services);
        forms.show<frmIndex>();
        takeAll(pictures, QStringLiteral("start"), forms.instance<frmIndex>());
    }
    GameScreen game(1, 3);
    takeAll(pictures, QStringLiteral("game"), game.form);
    game.add()->click();
    auto* bomb = game.forms.instance<frmBomb>();
    if (bomb)
        takeAll(pictures, QStringLiteral("explosion"), bomb);
    return pictures;
}

int pixelsOf(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// How near the picture's nearest pixel comes to the colour: the largest difference of a channel.
int distanceToNearest(const QImage& image, const QColor& colour) {
    int nearest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            nearest = std::min(nearest, std::max({std::abs(c.red() - colour.red()),
                                                  std::abs(c.green() - colour.green()),
                                                  std::abs(c.blue() - colour.blue())}));
        }
    return nearest;
}

// Pixels as dark as text in the default text colour is drawn, its smoothed edges aside.
int inkPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 80;
    return n;
}

int meanGray(const QImage& image) {
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return int(sum / std::max(1, image.width() * image.height()));
}

Pictures onDefaultDesktop;
Pictures onDarkScheme;

} // namespace

void tst_ColourScheme::initTestCase() {
    onDefaultDesktop = playOneGame();
    QApplication::setPalette(darkScheme());
    onDarkScheme = playOneGame();
    QApplication::setPalette(QPalette());
    QCOMPARE(onDarkScheme.keys(), onDefaultDesktop.keys());
}

void tst_ColourScheme::cleanup() {
    QApplication::setPalette(QPalette());
}

void tst_ColourScheme::textOnOwnGroundsKeepsItsLook_data() {
    QTest::addColumn<QString>("control");
    for (const char* control :
         {"start/lblTitle", "start/lblETC(0)", "start/lblETC(1)", "start/Label2", "game/lblTitle",
          "game/lblNumber", "game/Line1", "game/lblMaxNumber", "explosion/Label1"})
        QTest::newRow(control) << QString::fromLatin1(control);
}

void tst_ColourScheme::textOnOwnGroundsKeepsItsLook() {
    QFETCH(QString, control);
    QVERIFY2(onDarkScheme.contains(control), "no such control");
    const QImage dark = onDarkScheme.value(control);
    QVERIFY(inkPixels(dark) > 0);
    QVERIFY(dark == onDefaultDesktop.value(control));
}

void tst_ColourScheme::controlsFollowTheScheme_data() {
    QTest::addColumn<QString>("control");
    for (const char* control :
         {"start/txtMaxNumber", "start/txtMaxAdd", "start/cmdStart", "start/cmdHelp", "game/cmdAdd",
          "game/cmdNext", "explosion/Command1"})
        QTest::newRow(control) << QString::fromLatin1(control);
}

// As the player chose them: the buttons and boxes are dark on the dark scheme, light on the
// default desktop.
void tst_ColourScheme::controlsFollowTheScheme() {
    QFETCH(QString, control);
    QVERIFY2(onDarkScheme.contains(control), "no such control");
    const int dark = meanGray(onDarkScheme.value(control));
    const int light = meanGray(onDefaultDesktop.value(control));
    QVERIFY2(dark < 128 && light > 160,
             qPrintable(QStringLiteral("mean grey %1 on the dark scheme, %2 on the default")
                            .arg(dark)
                            .arg(light)));
}

// The notice line has no ground of its own in the layout: it takes the desktop's button face,
// with the text colour that goes with it.
void tst_ColourScheme::noticeLineFollowsTheScheme() {
    QApplication::setPalette(darkScheme());
    FakeServices fakes;
    rt::Forms forms(fakes.services);
    forms.show<frmIndex>();
    auto* notice = forms.instance<frmIndex>()->findChild<rt::Label*>(QStringLiteral("Label1"));
    QVERIFY(notice);
    const QPalette scheme = darkScheme();
    QCOMPARE(notice->palette().color(QPalette::Window), scheme.color(QPalette::Button));
    QCOMPARE(notice->palette().color(notice->foregroundRole()), scheme.color(QPalette::ButtonText));
    const QImage shown = onDarkScheme.value(QStringLiteral("start/Label1"));
    QVERIFY(pixelsOf(shown, scheme.color(QPalette::Button)) > shown.width() * shown.height() / 2);
    // The letters in the scheme's button text. In the program's font at 9 points the smoothing
    // leaves no pixel at its full colour: the lightest comes within a few levels of it.
    QVERIFY2(distanceToNearest(shown, scheme.color(QPalette::ButtonText)) <= 4,
             qPrintable(QStringLiteral("%1 levels")
                            .arg(distanceToNearest(shown, scheme.color(QPalette::ButtonText)))));
}

QTEST_MAIN(tst_ColourScheme)
#include "tst_colourscheme.moc"
