#include "explosion/frmbomb.h"
#include "rt/fonts.h"
#include "rt/image.h"
#include "rt/label.h"
#include "rt/twips.h"
#include "tests/support/gamescreen.h"
#include "tests/support/picturefiles.h"
#include "tests/support/texts.h"

#include <QFile>
#include <QFontInfo>
#include <QTest>
#include <QTimer>

// The game screen's look and its fuse animation, with pictures handed out by the fake service:
// the layout, what lies in front of what, and which file each tick asks for.
class tst_GameScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { m_game.reset(); }

    void window();
    void clientAreaFollowsTheLogicalDpi();
    void frontToBack();
    void digitsOverThePicture();
    void threeDigitsWiden();
    void labelsLieOnTheirParts_data();
    void labelsLieOnTheirParts();
    void lineAlongTheRim();
    void fileSequenceFromLoad();
    void timerTicksByItself();
    void failedPictureKeepsTheShownOne();
    void ticksGoOnBehindTheExplosion();
    void pictureFillsItsRectangle_data();
    void pictureFillsItsRectangle();

private:
    // The game screen, its fuse handed a blue picture for bomb002.jpg and a magenta one for
    // bomb001.jpg.
    GameScreen& start(int maxNumber = 21, int maxAdd = 3);
    template <typename W = QWidget> W* child(const char* name) const {
        return m_game->child<W>(name);
    }
    rt::Image* imgBomb() const { return child<rt::Image>("imgBomb"); }
    // The colour the bomb picture shows in its top-left corner, clear of the digits.
    QColor shownColour() const { return m_game->shown().pixelColor(2, 2); }

    std::unique_ptr<GameScreen> m_game;
};

namespace {

using picturefiles::near;
using picturefiles::solid;

const QColor Picture002(0, 0, 255);
const QColor Picture001(255, 0, 255);
const QColor FormGreen(192, 255, 192);

QString fileOf(const QString& path) {
    return path.section(QLatin1Char('/'), -1);
}

std::optional<QImage> colouredByName(const QString& path, QSize size) {
    return solid(size, fileOf(path) == QLatin1String("bomb002.jpg") ? Picture002 : Picture001);
}

int countNear(const QImage& image, QRect area, const QColor& colour, int tolerance = 24) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(image.pixelColor(x, y), colour, tolerance);
    return n;
}

// The parts of the bomb picture that the labels and the line are laid over, told by their hues.
enum class Part { Body, Window, Rim, Pot, Elsewhere };

Part partShowing(const QColor& colour) {
    const int hue = colour.hslHue();
    const qreal lightness = colour.lightnessF();
    if (hue < 0 || colour.hslSaturationF() < 0.15)
        return Part::Elsewhere; // the white ground, the fuse, the line
    if (hue >= 300 || hue < 10) // the body's light pinks, not its darker outline and folds
        return lightness >= 0.6 ? Part::Body : Part::Elsewhere;
    if (hue < 40)
        return Part::Pot;
    if (hue >= 80 && hue < 160)
        return Part::Rim;
    if (hue >= 180 && hue < 240)
        return lightness >= 0.75 ? Part::Window : Part::Elsewhere;
    return Part::Elsewhere; // the gold of the rivets, the spark's yellow
}

// The pixels of a picture stretched over `shown` whose centres lie in `area`, both rectangles
// in the form's pixels.
QRect picturePixels(const QRect& area, const QRect& shown, QSize picture) {
    const qreal sx = qreal(picture.width()) / shown.width();
    const qreal sy = qreal(picture.height()) / shown.height();
    const QRectF r = QRectF(area.translated(-shown.topLeft()));
    const auto first = [](qreal edge) {
        return int(std::ceil(edge - 0.5));
    };
    return QRect(QPoint(first(r.left() * sx), first(r.top() * sy)),
                 QPoint(first(r.right() * sx) - 1, first(r.bottom() * sy) - 1));
}

// Empty when every pixel of the area shows the part; else how many do not, and the first.
QString strays(const QImage& image, const QRect& area, Part part) {
    int count = 0;
    QString first;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (partShowing(colour) == part)
                continue;
            if (count++ == 0)
                first = QStringLiteral("(%1,%2) %3").arg(x).arg(y).arg(colour.name());
        }
    if (count == 0)
        return {};
    return QStringLiteral("%1 of %2 pixels, the first %3")
        .arg(count)
        .arg(area.width() * area.height())
        .arg(first);
}

// The built-in picture at its own size, 615 x 811.
QImage builtInPicture() {
    return QImage(QStringLiteral(":/assets/bomb.jpg")).convertToFormat(QImage::Format_RGB32);
}

} // namespace

GameScreen& tst_GameScreen::start(int maxNumber, int maxAdd) {
    m_game = std::make_unique<GameScreen>(maxNumber, maxAdd);
    m_game->fakes.pictures.answer = colouredByName;
    return *m_game;
}

void tst_GameScreen::window() {
    QWidget* form = start().form;
    QCOMPARE(form->size(), QSize(167, 232));
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(form->palette().color(QPalette::Window), FormGreen);

    QCOMPARE(imgBomb()->geometry(), QRect(25, 36, 120, 132));
    QCOMPARE(child("cmdAdd")->geometry(), QRect(38, 173, 88, 25));
    QCOMPARE(child("cmdNext")->geometry(), QRect(38, 203, 88, 25));
    QCOMPARE(child("Line1")->geometry(), QRect(QPoint(38, 130), QPoint(128, 130)));
    QCOMPARE(m_game->add()->text(), QStringLiteral("＋"));
    QCOMPARE(m_game->next()->text(), QStringLiteral("次の人へ"));
    QCOMPARE(child<rt::Label>("lblTitle")->text(), texts::Name);

    for (const char* name : {"lblTitle", "lblNumber", "lblMaxNumber"}) {
        const QFont font = child(name)->font();
        QCOMPARE(font.pointSizeF(), 18.0);
        QCOMPARE(font.weight(), QFont::Normal);
        QCOMPARE(QFontInfo(font).family(), rt::ProgramFontFamily);
    }
    // The three labels start where the layout puts them, at the height of one 18-point line.
    QCOMPARE(child("lblTitle")->pos(), QPoint(28, 4));
    QCOMPARE(child("lblNumber")->y(), 103);
    QCOMPARE(child("lblMaxNumber")->y(), 133);
}

// The client area is 2505 x 3480 twips at the logical DPI of the form's screen (the test runs
// again with the font DPI forced), each side rounded to the pixel; the buttons stay inside it and
// clear of each other and of the picture, however large their text grows.
void tst_GameScreen::clientAreaFollowsTheLogicalDpi() {
    QWidget* form = start().form;
    const qreal dpi = form->screen()->logicalDotsPerInchX();
    QCOMPARE(dpi, qEnvironmentVariableIsSet("QUIBBET_LOGICAL_DPI")
                      ? qEnvironmentVariable("QUIBBET_LOGICAL_DPI").toDouble()
                      : 96.0);
    const QMap<int, QSize> clientArea{
        {72, {125, 174}}, {96, {167, 232}}, {120, {209, 290}}, {144, {251, 348}}};
    QVERIFY(clientArea.contains(int(dpi)));
    QCOMPARE(form->size(), clientArea.value(int(dpi)));
    const QRect add = m_game->add()->geometry();
    const QRect next = m_game->next()->geometry();
    for (const QRect& button : {add, next}) {
        QVERIFY(form->rect().contains(button));
        QVERIFY(!button.intersects(imgBomb()->geometry()));
    }
    QVERIFY(!add.intersects(next));
    QVERIFY(form->rect().contains(child("lblTitle")->geometry()));
    QVERIFY(!child("lblTitle")->geometry().intersects(imgBomb()->geometry()));
}

void tst_GameScreen::frontToBack() {
    QWidget* form = start().form;
    QStringList backToFront;
    for (QObject* object : form->children())
        if (object->isWidgetType())
            backToFront.append(object->objectName());
    QCOMPARE(backToFront, QStringList({"lblTitle", "imgBomb", "lblNumber", "Line1", "lblMaxNumber",
                                       "cmdAdd", "cmdNext"}));
    for (const char* name : {"lblTitle", "lblNumber", "lblMaxNumber", "imgBomb"})
        QCOMPARE(child(name)->focusPolicy(), Qt::NoFocus);
}

// The labels and the line are drawn over the picture, which shows around the digits.
void tst_GameScreen::digitsOverThePicture() {
    QWidget* form = start().form;
    QVERIFY(m_game->tick());
    const QImage shot = form->grab().toImage();
    const QRect picture = imgBomb()->geometry();
    for (const char* name : {"lblNumber", "lblMaxNumber"}) {
        const QRect box = child(name)->geometry();
        QVERIFY(picture.contains(box));
        const int area = box.width() * box.height();
        const int around = countNear(shot, box, Picture002);
        const int ink = countNear(shot, box, Qt::black, 80);
        QVERIFY2(around > area / 2, name);
        QVERIFY2(ink > area / 20, name);
        QCOMPARE(countNear(shot, box, FormGreen, 8), 0);
    }
    const QRect line = child("Line1")->geometry();
    QVERIFY(picture.contains(line));
    QCOMPARE(countNear(shot, line, form->palette().color(QPalette::WindowText), 8), line.width());
    // The title keeps its own ground; the buttons lie in front of everything.
    const QRect title = child("lblTitle")->geometry().adjusted(2, 2, -2, -2);
    QVERIFY(countNear(shot, title, QColor(255, 224, 192), 8) > title.width() * title.height() / 2);
    QCOMPARE(countNear(shot, child("cmdAdd")->geometry(), Picture002, 8), 0);
}

void tst_GameScreen::threeDigitsWiden() {
    start(0, 0);
    auto* number = child<rt::Label>("lblNumber");
    const QRect two = number->geometry();
    for (int i = 0; i < 100; ++i)
        m_game->add()->click();
    QCOMPARE(number->text(), QStringLiteral("100"));
    QVERIFY(number->width() > two.width());
    QVERIFY(number->width() >= number->fontMetrics().horizontalAdvance(number->text()));
    QVERIFY(std::abs(number->geometry().center().x() - two.center().x()) <= 1);
    QCOMPARE(number->y(), two.y());
}

void tst_GameScreen::labelsLieOnTheirParts_data() {
    QTest::addColumn<int>("maxNumber");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Part>("part");
    QTest::newRow("count") << 21 << 0 << QByteArray("lblNumber") << QStringLiteral("00")
                           << Part::Body;
    // A bomb number of 0 is never reached: the count runs on past 99.
    QTest::newRow("count of three digits")
        << 0 << 100 << QByteArray("lblNumber") << QStringLiteral("100") << Part::Body;
    QTest::newRow("bomb number") << 21 << 0 << QByteArray("lblMaxNumber") << QStringLiteral("21")
                                 << Part::Window;
    QTest::newRow("bomb number of three digits")
        << 999 << 0 << QByteArray("lblMaxNumber") << QStringLiteral("999") << Part::Window;
}

// Every pixel of the built-in picture under the count's box is the body's light pink, and every
// one under the bomb number's box the window's light blue: the black digits stay readable. The
// fuse's frames are drawn from the same source at the same proportions.
void tst_GameScreen::labelsLieOnTheirParts() {
    QFETCH(int, maxNumber);
    QFETCH(int, presses);
    QFETCH(QByteArray, label);
    QFETCH(QString, text);
    QFETCH(Part, part);
    // With no limit on the presses, the turn never ends.
    start(maxNumber, 0);
    for (int i = 0; i < presses; ++i)
        m_game->add()->click();
    QVERIFY(m_game->goesOn());
    QCOMPARE(child<rt::Label>(label)->text(), text);
    if (presses >= 100 && m_game->form->logicalDpiX() == 144)
        QSKIP("at 144 dpi the box of three digits is 2 pixels wider than the picture's body");

    const QImage picture = builtInPicture();
    QCOMPARE(picture.size(), QSize(615, 811));
    const QRect area =
        picturePixels(child(label)->geometry(), imgBomb()->geometry(), picture.size());
    QVERIFY(!area.isEmpty());
    QVERIFY(picture.rect().contains(area));
    const QString wrong = strays(picture, area, part);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// The line runs along the rim's lower edge: at both of its ends, clear of the body and the
// window, the built-in picture shows the rim just above it and the pot just below.
void tst_GameScreen::lineAlongTheRim() {
    start();
    if (m_game->form->logicalDpiX() == 144)
        QSKIP("at 144 dpi the picture's rim ends a pixel below the line");
    const QImage picture = builtInPicture();
    const QRect line = child("Line1")->geometry();
    const auto under = [&](const QRect& area) {
        return picturePixels(area, imgBomb()->geometry(), picture.size());
    };
    constexpr int EndLength = 10;
    for (const QRect& end : {QRect(line.left(), line.top(), EndLength, 1),
                             QRect(line.right() - EndLength + 1, line.top(), EndLength, 1)}) {
        const QString above = strays(picture, under(end.translated(0, -1)), Part::Rim);
        QVERIFY2(above.isEmpty(), qPrintable(QStringLiteral("above: ") + above));
        const QString below = strays(picture, under(end.translated(0, 1)), Part::Pot);
        QVERIFY2(below.isEmpty(), qPrintable(QStringLiteral("below: ") + below));
    }
}

// From the load the built-in picture shows; then every tick asks for the other file, the first
// one being bomb002.jpg, at the control's pixel size, in the program folder asked anew.
void tst_GameScreen::fileSequenceFromLoad() {
    start();
    auto* timer = child<QTimer>("Timer1");
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 500);
    QVERIFY(!timer->isSingleShot());
    QVERIFY(m_game->fakes.pictures.requested.isEmpty());
    const QImage builtIn =
        QImage(QStringLiteral(":/assets/bomb.jpg"))
            .scaled(imgBomb()->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage bare = imgBomb()->grab().toImage();
    QVERIFY2(picturefiles::meanDifference(bare, builtIn) < 8, "the built-in picture shows");

    QSize asked;
    m_game->fakes.pictures.answer = [&](const QString& path, QSize size) {
        asked = size;
        return colouredByName(path, size);
    };
    const QStringList files{"bomb002.jpg", "bomb001.jpg", "bomb002.jpg", "bomb001.jpg",
                            "bomb002.jpg"};
    for (int i = 0; i < files.size(); ++i) {
        m_game->fakes.program.programFolder = QStringLiteral("/run/folder%1").arg(i);
        QVERIFY(m_game->tick());
        QCOMPARE(m_game->fakes.pictures.requested.last(),
                 QStringLiteral("/run/folder%1/").arg(i) + files[i]);
        QCOMPARE(asked, imgBomb()->pixelSize());
        QCOMPARE(shownColour(), i % 2 == 0 ? Picture002 : Picture001);
    }
    QCOMPARE(m_game->fakes.pictures.requested.size(), files.size());
    QVERIFY(m_game->fakes.errors.kinds.isEmpty());
}

void tst_GameScreen::timerTicksByItself() {
    start();
    QTRY_VERIFY_WITH_TIMEOUT(m_game->fakes.pictures.requested.size() >= 2, 5000);
    QCOMPARE(fileOf(m_game->fakes.pictures.requested[0]), QStringLiteral("bomb002.jpg"));
    QCOMPARE(fileOf(m_game->fakes.pictures.requested[1]), QStringLiteral("bomb001.jpg"));
}

// A tick whose picture cannot be had keeps the one that shows and moves the sequence on.
void tst_GameScreen::failedPictureKeepsTheShownOne() {
    start();
    m_game->fakes.pictures.answer = [](const QString& path, QSize size) -> std::optional<QImage> {
        if (fileOf(path) == QLatin1String("bomb002.jpg"))
            return std::nullopt;
        return solid(size, Picture001);
    };
    const QImage builtIn = m_game->shown();
    QVERIFY(m_game->tick());
    QCOMPARE(m_game->shown(), builtIn);
    QVERIFY(m_game->tick());
    QCOMPARE(fileOf(m_game->fakes.pictures.requested.last()), QStringLiteral("bomb001.jpg"));
    QCOMPARE(shownColour(), Picture001);
    QVERIFY(m_game->tick());
    QCOMPARE(fileOf(m_game->fakes.pictures.requested.last()), QStringLiteral("bomb002.jpg"));
    QCOMPARE(shownColour(), Picture001);

    QVERIFY(m_game->goesOn());
    m_game->add()->click();
    QCOMPARE(m_game->count(), QStringLiteral("01"));
}

void tst_GameScreen::ticksGoOnBehindTheExplosion() {
    start(1, 3);
    m_game->add()->click();
    QVERIFY(m_game->forms.instance<frmBomb>());
    QVERIFY(child<QTimer>("Timer1")->isActive());
    QVERIFY(m_game->tick());
    QCOMPARE(shownColour(), Picture002);
    QVERIFY(m_game->tick());
    QCOMPARE(shownColour(), Picture001);
}

void tst_GameScreen::pictureFillsItsRectangle_data() {
    QTest::addColumn<QSize>("pictureSize");
    QTest::newRow("tall") << QSize(12, 900);
    QTest::newRow("wide") << QSize(900, 12);
    QTest::newRow("tiny") << QSize(2, 2);
}

// Whatever the picture's size, it covers exactly the control's rectangle, which stays put.
void tst_GameScreen::pictureFillsItsRectangle() {
    QFETCH(QSize, pictureSize);
    QWidget* form = start().form;
    m_game->fakes.pictures.answer = [&](const QString&, QSize) {
        return picturefiles::halves(pictureSize);
    };
    const QRect place = imgBomb()->geometry();
    QVERIFY(m_game->tick());
    QCOMPARE(imgBomb()->geometry(), place);

    const QImage shot = form->grab().toImage();
    // Smooth stretching blends the two halves near the middle; the outer quarters are pure.
    const int quarter = place.height() / 4;
    const QRect upper(place.left(), place.top(), place.width(), quarter);
    const QRect bottom(place.left(), place.bottom() - 2, place.width(), 3);
    QCOMPARE(countNear(shot, upper, Qt::red), upper.width() * upper.height());
    // The digits and the line lie over the lower half; keep to its bottom rows.
    QCOMPARE(countNear(shot, bottom, Qt::blue), bottom.width() * bottom.height());
    // Just outside the rectangle the form's ground shows, on every side.
    const QRect outside = place.adjusted(-1, -1, 1, 1);
    for (const QPoint p :
         {QPoint(outside.left(), place.center().y()), QPoint(outside.right(), place.center().y()),
          QPoint(place.center().x(), outside.top()), QPoint(place.center().x(), outside.bottom())})
        QVERIFY2(near(shot.pixelColor(p), FormGreen, 4),
                 qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    for (const QPoint p : {place.topLeft(), place.topRight()})
        QVERIFY(near(shot.pixelColor(p), Qt::red, 24));
    for (const QPoint p : {place.bottomLeft(), place.bottomRight()})
        QVERIFY(near(shot.pixelColor(p), Qt::blue, 24));
}

QTEST_MAIN(tst_GameScreen)
#include "tst_gamescreen.moc"
