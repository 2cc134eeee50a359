/*
 * Serves as both test and probe, with main() choosing by the argument. Given "ahead" or "alone",
 * it prints its fonts through printFonts() and exits; otherwise it runs the tests. sameFonts()
 * prepares a temporary home and an environment, lets fontsSeen() start the two probes in it one
 * after the other, and compares their answers key by key. Separate processes are needed because a
 * process sets up its fonts once and keeps them.
 */
#include "rt/fontconfiguration.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>

// The font configuration loaded ahead of Qt, against fontconfig's own start-up. Each case runs
// this program twice more in the same environment, once loading the configuration as the program
// does and once leaving fontconfig to start up on its own, and the two must see the same fonts
// and fall back to the same ones.
class tst_FontConfiguration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameFonts_data();
    void sameFonts();
};

namespace {

const QString AliasFamily = QStringLiteral("Quibbet Test Alias");

// What the font system gives this process, printed as one JSON object.
int printFonts(int& argc, char** argv, bool ahead) {
    // The order matters: loading starts before QGuiApplication is constructed and is finished
    // before the first font query below.
    if (ahead)
        rt::startLoadingFontConfiguration();
    QGuiApplication app(argc, argv);
    const bool loaded = ahead && rt::finishLoadingFontConfiguration();
    QJsonObject fonts;
    fonts[QStringLiteral("loaded")] = loaded;
    fonts[QStringLiteral("families")] = QJsonArray::fromStringList(QFontDatabase::families());
    // QFontInfo names the font really chosen, so asking for a family that does not exist shows the
    // general fallback.
    fonts[QStringLiteral("substitute")] =
        QFontInfo(QFont(QStringLiteral("Quibbet No Such Family"))).family();
    fonts[QStringLiteral("japanese")] =
        QRawFont::fromFont(QFont(QStringLiteral("sans-serif")), QFontDatabase::Japanese)
            .familyName();
    fonts[QStringLiteral("alias")] = QFontInfo(QFont(AliasFamily)).family();
    std::fputs(QJsonDocument(fonts).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

// Gives an empty object when the child fails to start, takes over a minute, crashes, returns an
// error or prints no valid JSON. sameFonts() takes an empty object as a failed child.
QJsonObject fontsSeen(const QProcessEnvironment& environment, const char* how) {
    QProcess child;
    child.setProcessEnvironment(environment);
    // Messages from the child go to the test's own error output and stay out of the JSON.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(how)});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(child.readAllStandardOutput()).object();
}

// The checks return from this function only: a failed write marks the test as failed, but the
// caller goes on. The file is closed on return, before any child starts.
void write(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
}

} // namespace

void tst_FontConfiguration::sameFonts_data() {
    QTest::addColumn<QString>("setting");
    // What finishLoadingFontConfiguration() should report in the "ahead" child. Where it is false,
    // both children must still see the same fonts.
    QTest::addColumn<bool>("loaded");

    QTest::newRow("the system's configuration") << "system" << true;
    QTest::newRow("a user's fonts.conf with a folder of fonts and an alias") << "user" << true;
    // fontconfig's own start-up meets these with a fallback configuration, or with the cache
    // folders it adds itself.
    QTest::newRow("no configuration file") << "missing" << false;
    QTest::newRow("a configuration that does not parse") << "broken" << false;
    QTest::newRow("a configuration that names no cache folder") << "nocache" << false;
}

void tst_FontConfiguration::sameFonts() {
    QFETCH(QString, setting);
    QFETCH(bool, loaded);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString config = home.filePath(QStringLiteral("config"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Settings of whoever runs the test must not redirect the children. FC_DEBUG would also make
    // fontconfig print to standard output, in the middle of the JSON.
    for (const char* name :
         {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_DEBUG"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    QVERIFY(QDir().mkpath(config + QStringLiteral("/fontconfig")));

    const QString own = home.filePath(QStringLiteral("own.conf"));
    if (setting == u"user") {
        // A font only this user has, and a family name that only this user's settings know.
        const QString fonts = home.filePath(QStringLiteral("fonts"));
        QVERIFY(QDir().mkpath(fonts));
        QVERIFY(QFile::copy(QStringLiteral(QUIBBET_PROGRAM_FONT),
                            fonts + QStringLiteral("/QuibbetGothic.ttf")));
        // Reached through XDG_CONFIG_HOME, on top of the system's configuration, so this case sets
        // no FONTCONFIG_FILE.
        write(config + QStringLiteral("/fontconfig/fonts.conf"),
              "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" + fonts.toUtf8() +
                  "</dir>\n  <alias binding=\"same\"><family>" + AliasFamily.toUtf8() +
                  "</family><prefer><family>Quibbet Gothic</family></prefer></alias>\n"
                  "</fontconfig>\n");
    } else if (setting == u"missing") {
        // Names a file that is never written in this case.
        environment.insert(QStringLiteral("FONTCONFIG_FILE"), own);
    } else if (setting == u"broken") {
        // The closing fontconfig tag is left out, which makes it invalid XML.
        write(own, "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>/usr/share/fonts</dir>\n");
        environment.insert(QStringLiteral("FONTCONFIG_FILE"), own);
    } else if (setting == u"nocache") {
        write(own,
              "<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share/fonts</dir></fontconfig>\n");
        environment.insert(QStringLiteral("FONTCONFIG_FILE"), own);
    }

    const QJsonObject ahead = fontsSeen(environment, "ahead");
    const QJsonObject alone = fontsSeen(environment, "alone");
    QVERIFY2(!ahead.isEmpty() && !alone.isEmpty(), "a child process failed");
    QCOMPARE(ahead[QStringLiteral("loaded")].toBool(), loaded);
    QVERIFY(!alone[QStringLiteral("loaded")].toBool());

    const QStringList families = ahead[QStringLiteral("families")].toVariant().toStringList();
    QVERIFY(!families.isEmpty());
    QCOMPARE(families, alone[QStringLiteral("families")].toVariant().toStringList());
    for (const char* key : {"substitute", "japanese", "alias"}) {
        const QString name = QString::fromLatin1(key);
        // Two empty names would compare as equal, so each must be present first.
        QVERIFY2(!ahead[name].toString().isEmpty(), key);
        QCOMPARE(ahead[name].toString(), alone[name].toString());
    }
    // Equal answers alone could mean that both children ignored the user's file. The extra family
    // and the resolved alias show that it was read.
    if (setting == u"user") {
        QVERIFY(families.contains(QStringLiteral("Quibbet Gothic")));
        QCOMPARE(ahead[QStringLiteral("alias")].toString(), QStringLiteral("Quibbet Gothic"));
    }
}

int main(int argc, char** argv) {
    // Decided before QCoreApplication is created, since a process may have only one application
    // object and the probe needs a QGuiApplication.
    if (argc == 2 && (std::strcmp(argv[1], "ahead") == 0 || std::strcmp(argv[1], "alone") == 0))
        return printFonts(argc, argv, std::strcmp(argv[1], "ahead") == 0);
    QCoreApplication app(argc, argv);
    tst_FontConfiguration test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fontconfiguration.moc"
