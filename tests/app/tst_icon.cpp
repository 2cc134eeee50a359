#include <QFile>
#include <QImageReader>
#include <QSet>
#include <QTest>

// The window icon that the shell gives all three screens, and the executable file's icon.
class tst_Icon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void icon_data();
    void icon();
};

void tst_Icon::icon_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("window icon") << QStringLiteral(QUIBBET_SOURCE_DIR "/assets/quibbet.xpm")
                                 << QByteArray("xpm");
    QTest::newRow("menu icon") << QStringLiteral(QUIBBET_SOURCE_DIR "/assets/quibbet.png")
                               << QByteArray("png");
    QTest::newRow("icon file") << QStringLiteral(QUIBBET_SOURCE_DIR "/assets/quibbet.ico")
                               << QByteArray("ico");
}

// 32 x 32, at most 16 colours, no transparent pixel: a black bomb, a white highlight and a red
// spark on a cyan ground.
void tst_Icon::icon() {
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    QImageReader reader(path, format);
    if (format == "ico") {
        // The file holds the icon at several sizes; its 32 x 32 image is the window icon,
        // declared as 16 colours at 4 bits per pixel.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray directory = file.read(6 + 16 * 16);
        QVERIFY(directory.size() >= 6);
        const int count = quint8(directory[4]) | quint8(directory[5]) << 8;
        QVERIFY(directory.size() >= 6 + 16 * count);
        int entry = -1;
        for (int i = 0; i < count; ++i)
            if (quint8(directory[6 + 16 * i]) == 32) {
                QCOMPARE(entry, -1); // only one
                entry = i;
            }
        QVERIFY2(entry >= 0, "no 32 x 32 image");
        const char* at = directory.constData() + 6 + 16 * entry;
        QCOMPARE(quint8(at[1]), quint8(32));
        QCOMPARE(quint8(at[2]), quint8(16));
        QCOMPARE(quint8(at[6]) | quint8(at[7]) << 8, 4);
        QCOMPARE(reader.imageCount(), count);
        QVERIFY(reader.jumpToImage(entry));
    }
    const QImage icon = reader.read();
    QVERIFY2(!icon.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(icon.size(), QSize(32, 32));

    QSet<QRgb> colours;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb pixel = icon.pixel(x, y);
            QCOMPARE(qAlpha(pixel), 255);
            colours.insert(pixel);
        }
    QVERIFY(colours.size() <= 16);
    QCOMPARE(QColor(icon.pixel(0, 0)), QColor(0, 255, 255));
    for (const QRgb wanted : {qRgb(0, 0, 0), qRgb(255, 255, 255)})
        QVERIFY(colours.contains(wanted));
    QVERIFY(colours.contains(qRgb(255, 0, 0)));

    if (format != "xpm") {
        // The same pixels as the window icon.
        QCOMPARE(icon.convertToFormat(QImage::Format_RGB32),
                 QImage(QStringLiteral(QUIBBET_SOURCE_DIR "/assets/quibbet.xpm"), "xpm")
                     .convertToFormat(QImage::Format_RGB32));
    }
}

QTEST_GUILESS_MAIN(tst_Icon)
#include "tst_icon.moc"
