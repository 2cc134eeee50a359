// The benchmark's floors: the least a Qt 6 Widgets program does to show what one of Quibbet's
// screens shows, with the same texts in the same font, the same colours and the same places.
// Quibbet's figures are given as ratios to these programs'.
//
//   bench_floor start           the start screen: its title, labels, text boxes and buttons
//   bench_floor game FOLDER     the game screen's layout; its picture swaps every half second
//                               between FOLDER's bomb002.jpg and bomb001.jpg, decoded once at
//                               the shown size
//   bench_floor explosion       a full-screen red window with the sound word and one button

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace {

// Quibbet's own font, registered from the same file in the resources, as Quibbet does where the
// forms' font is not installed.
QFont font(qreal points) {
    QFont f(QStringLiteral("Quibbet Gothic"));
    f.setPointSizeF(points);
    return f;
}

// Places are given in twips, as the screens' own tables give them: 15 to a pixel.
int px(int twips) {
    return int(std::lround(twips / 15.0));
}
QRect rect(int left, int top, int width, int height) {
    return {px(left), px(top), px(width), px(height)};
}

void fill(QWidget& widget, const QColor& colour) {
    QPalette p = widget.palette();
    p.setColor(QPalette::Window, colour);
    widget.setPalette(p);
    widget.setAutoFillBackground(true);
}

// A label fitted to its text, with a sunken edge and a colour of its own where one is given.
QLabel* label(QWidget* parent, const QString& text, QPoint at, const QFont& f,
              const QColor& colour = {}) {
    auto* l = new QLabel(text, parent);
    l->setFont(f);
    if (colour.isValid()) {
        l->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        fill(*l, colour);
    }
    l->move(at);
    l->adjustSize();
    return l;
}

void start(QWidget& w) {
    w.setFixedSize(px(3750), px(2970));
    fill(w, QColor(255, 255, 192));
    const QFont nine = font(9);
    label(&w, QStringLiteral("Quibbet"), rect(1200, 180, 0, 0).topLeft(), font(18),
          QColor(255, 224, 192));
    (new QLineEdit(QStringLiteral("21"), &w))->setGeometry(rect(2052, 1008, 396, 276));
    label(&w, QStringLiteral("ボンバーナンバー"), rect(480, 1044, 0, 0).topLeft(), nine,
          QColor(255, 192, 192));
    (new QLineEdit(QStringLiteral("3"), &w))->setGeometry(rect(2052, 1512, 396, 288));
    label(&w, QStringLiteral("最大追加ナンバー"), rect(456, 1560, 0, 0).topLeft(), nine,
          QColor(255, 192, 192));
    (new QPushButton(QStringLiteral("ゲーム開始"), &w))->setGeometry(rect(1956, 1932, 1716, 300));
    label(&w, QStringLiteral("© Ulmaro　みんなで遊ぼう！"), rect(660, 2670, 0, 0).topLeft(), nine,
          w.palette().color(QPalette::Button));
    label(&w, QStringLiteral("Ver 1.1"), rect(2895, 690, 0, 0).topLeft(), nine,
          QColor(255, 192, 255));
    (new QPushButton(QStringLiteral("ヘルプ"), &w))->setGeometry(rect(1968, 2280, 1704, 264));
}

void game(QWidget& w, const QString& folder) {
    w.setFixedSize(px(2505), px(3480));
    fill(w, QColor(192, 255, 192));
    const QFont eighteen = font(18);
    label(&w, QStringLiteral("Quibbet"), rect(420, 60, 0, 0).topLeft(), eighteen,
          QColor(255, 224, 192));
    auto* picture = new QLabel(&w);
    picture->setGeometry(rect(372, 540, 1800, 1980));
    label(&w, QStringLiteral("00"), rect(1032, 1548, 0, 0).topLeft(), eighteen);
    auto* line = new QFrame(&w);
    line->setFrameStyle(QFrame::HLine | QFrame::Plain);
    line->setGeometry(px(564), px(1944), px(1920 - 564), 1);
    label(&w, QStringLiteral("21"), rect(1020, 1992, 0, 0).topLeft(), eighteen);
    (new QPushButton(QStringLiteral("＋"), &w))->setGeometry(rect(576, 2592, 1320, 372));
    (new QPushButton(QStringLiteral("次の人へ"), &w))->setGeometry(rect(564, 3048, 1320, 372));

    // Both pictures decoded once, at the device pixels they are shown at.
    const qreal ratio = w.devicePixelRatioF();
    QPixmap frames[2];
    const char* names[2] = {"bomb002.jpg", "bomb001.jpg"};
    for (int i = 0; i < 2; ++i) {
        QImageReader reader(folder + u'/' + QLatin1String(names[i]), "jpeg");
        reader.setScaledSize((QSizeF(picture->size()) * ratio).toSize());
        frames[i] = QPixmap::fromImage(reader.read());
        frames[i].setDevicePixelRatio(ratio);
    }
    auto* timer = new QTimer(&w);
    QObject::connect(timer, &QTimer::timeout, picture, [picture, frames, shown = 0]() mutable {
        picture->setPixmap(frames[shown]);
        shown = 1 - shown;
    });
    timer->start(500);
}

void explosion(QWidget& w) {
    w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    fill(w, QColor(255, 0, 0));
    label(&w, QStringLiteral("う\u309Bぉーーーん"), rect(144, 2940, 0, 0).topLeft(), font(100.5));
    (new QPushButton(QStringLiteral("終了"), &w))->setGeometry(rect(996, 1512, 1584, 384));
    // Without a window manager only the geometry covers the screen; with one, the state does.
    w.setGeometry(QGuiApplication::primaryScreen()->geometry());
    w.setWindowState(Qt::WindowFullScreen);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/QuibbetGothic.ttf"));
    app.setFont(font(9));
    const QStringList args = QCoreApplication::arguments();
    const QString screen = args.value(1);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    if (screen == u"start")
        start(window);
    else if (screen == u"game" && args.size() > 2)
        game(window, args[2]);
    else if (screen == u"explosion")
        explosion(window);
    else
        qFatal("usage: bench_floor start | game FOLDER | explosion");
    window.show();
    return app.exec();
}
