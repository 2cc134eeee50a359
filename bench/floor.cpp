// The benchmark's floor: the least a Qt 6 Widgets program does to show a window like the start
// screen, 250 × 198 pixels with one label and two buttons, in the same font. Quibbet's start-up
// time and memory are given as ratios to this program's.

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QFont font;
    font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
    font.setPointSize(9);
    app.setFont(font);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.setFixedSize(250, 198);
    QLabel label(QStringLiteral("Quibbet"), &window);
    label.setGeometry(80, 12, 110, 28);
    QPushButton start(QStringLiteral("ゲーム開始"), &window);
    start.setGeometry(130, 128, 114, 20);
    QPushButton help(QStringLiteral("ヘルプ"), &window);
    help.setGeometry(131, 152, 113, 18);
    // With --measure the label fits its caption before the window shows, as an auto-sized label
    // must: the font then loads before the window maps instead of at its first paint.
    if (QCoreApplication::arguments().contains(QStringLiteral("--measure")))
        label.adjustSize();
    window.show();
    return app.exec();
}
