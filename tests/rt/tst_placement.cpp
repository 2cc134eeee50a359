#include "rt/application.h"
#include "rt/form.h"
#include "rt/forms.h"
#include "rt/qtservices.h"
#include "tests/support/fakeservices.h"
#include "tests/support/screens.h"

#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Where the run time puts windows, on a platform with two screens: a form that opens on the
// screen the program is seen on, and a message box beside the window of its owner, on its
// owner's screen, wherever that screen has room.
class tst_Placement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formOpensOnTheProgramsScreen_data();
    void formOpensOnTheProgramsScreen();
    void boxStandsBesideItsOwner_data();
    void boxStandsBesideItsOwner();
};

namespace {

constexpr char ScreensConfig[] = R"({"screens": [
    {"name": "first", "x": 0, "y": 0, "width": 800, "height": 600,
     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "second", "x": 800, "y": 0, "width": 1024, "height": 768,
     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
]})";

// A form with a fixed client area, left where the window system puts it unless told.
class PlainForm final : public rt::Form {
    Q_OBJECT

public:
    PlainForm(rt::Forms& forms, rt::Services& services)
        : rt::Form(forms, services) {
        setFixedSingleBorder({167, 232});
    }
};

// The same, placing its window itself.
class PlacedForm final : public rt::Form {
    Q_OBJECT

public:
    PlacedForm(rt::Forms& forms, rt::Services& services)
        : rt::Form(forms, services) {
        setFixedSingleBorder({167, 232});
        move(10, 20);
    }
};

enum class Side { Below, Above, Right, Left, Over };

} // namespace

void tst_Placement::formOpensOnTheProgramsScreen_data() {
    QTest::addColumn<int>("screen");
    QTest::addColumn<bool>("placesItself");
    QTest::newRow("the first screen") << 0 << false;
    QTest::newRow("the second screen") << 1 << false;
    QTest::newRow("the second, a form that places itself") << 1 << true;
}

void tst_Placement::formOpensOnTheProgramsScreen() {
    QFETCH(int, screen);
    QFETCH(bool, placesItself);
    QScreen* seenOn = QGuiApplication::screens().at(screen);
    FakeServices fakes;
    fakes.screens.chosen = seenOn;
    rt::Forms forms(fakes.services);
    rt::Form* form = nullptr;
    if (placesItself) {
        forms.show<PlacedForm>();
        form = forms.instance<PlacedForm>();
    } else {
        forms.show<PlainForm>();
        form = forms.instance<PlainForm>();
    }
    QVERIFY(QTest::qWaitForWindowExposed(form));
    if (placesItself) {
        // Its place decides its screen.
        QCOMPARE(form->pos(), QPoint(10, 20));
    } else {
        QCOMPARE(form->windowHandle()->screen(), seenOn);
        QVERIFY(seenOn->availableGeometry().contains(form->frameGeometry()));
        QVERIFY(qAbs(form->geometry().center().x() - seenOn->availableGeometry().center().x()) <=
                2);
        QVERIFY(qAbs(form->geometry().center().y() - seenOn->availableGeometry().center().y()) <=
                2);
    }
}

void tst_Placement::boxStandsBesideItsOwner_data() {
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<Side>("side");
    // On the first screen, 800 x 600; the box is smaller than 250 x 150 in any font.
    QTest::newRow("room below") << QRect(300, 200, 167, 232) << Side::Below;
    QTest::newRow("at the screen's top-left corner") << QRect(0, 0, 250, 198) << Side::Below;
    QTest::newRow("room above only") << QRect(300, 360, 167, 232) << Side::Above;
    QTest::newRow("as tall as the screen, room to the right")
        << QRect(100, 0, 300, 590) << Side::Right;
    QTest::newRow("as tall as the screen, room to the left")
        << QRect(450, 0, 340, 590) << Side::Left;
    QTest::newRow("the whole screen") << QRect(0, 0, 796, 590) << Side::Over;
    // The second screen lies to the right of the first.
    QTest::newRow("on the second screen") << QRect(1500, 400, 167, 232) << Side::Below;
    QTest::newRow("the whole second screen") << QRect(800, 0, 1020, 758) << Side::Over;
}

void tst_Placement::boxStandsBesideItsOwner() {
    QFETCH(QRect, owner);
    QFETCH(Side, side);
    QWidget window;
    window.setFixedSize(owner.size());
    window.move(owner.topLeft());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect around = window.frameGeometry();
    const QRect screen = window.screen()->availableGeometry();

    // Where the box is once it shows, then closed.
    QRect box;
    QScreen* boxScreen = nullptr;
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, &window, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible())
            return;
        // Settled: its frame is known, and its place follows the frame's.
        if (box != shown->frameGeometry()) {
            box = shown->frameGeometry();
            return;
        }
        boxScreen = shown->screen();
        shown->done(0);
    });
    watch.start();
    QTimer::singleShot(5000, &window, [] {
        if (QWidget* stuck = QApplication::activeModalWidget())
            stuck->close();
    });
    rt::QtMessageBox().show(&window, QStringLiteral("次の人に交代して下さい。"),
                            QStringLiteral("Quibbet 1.1"));
    QVERIFY(box.isValid());
    QCOMPARE(boxScreen, window.screen());

    if (side == Side::Over) {
        QVERIFY(around.contains(box.center()));
        return;
    }
    QVERIFY2(!box.intersects(around), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                     .arg(box.x())
                                                     .arg(box.y())
                                                     .arg(box.width())
                                                     .arg(box.height())));
    QVERIFY(screen.contains(box));
    switch (side) {
    case Side::Below:
        QCOMPARE(box.top(), around.bottom() + 1);
        break;
    case Side::Above:
        QCOMPARE(box.bottom(), around.top() - 1);
        break;
    case Side::Right:
        QCOMPARE(box.left(), around.right() + 1);
        break;
    case Side::Left:
        QCOMPARE(box.right(), around.left() - 1);
        break;
    case Side::Over:
        break;
    }
    // Centred on the window along that side, as far as the screen allows.
    if (side == Side::Below || side == Side::Above) {
        const int centred = around.center().x() - box.width() / 2;
        QCOMPARE(box.left(), std::clamp(centred, screen.left(), screen.right() + 1 - box.width()));
    } else {
        const int centred = around.center().y() - box.height() / 2;
        QCOMPARE(box.top(), std::clamp(centred, screen.top(), screen.bottom() + 1 - box.height()));
    }
}

int main(int argc, char* argv[]) {
    QTemporaryDir folder;
    if (!useOffscreenScreens(folder, ScreensConfig))
        return 3;
    rt::Application app(argc, argv);
    tst_Placement test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_placement.moc"
