#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>

// The help page as the build puts it in the program folder: a self-contained UTF-8 page that
// names the screens' controls as they are captioned.
class tst_HelpPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void page();
};

void tst_HelpPage::page() {
    const QDir folder(QStringLiteral(QUIBBET_PROGRAM_DIR));
    QFile file(folder.filePath(QStringLiteral("Index.htm")));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray bytes = file.readAll();

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    QVERIFY2(!utf8.hasError(), "not valid UTF-8");
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    // Browsers look for the declaration in the first 1024 bytes only.
    QVERIFY(bytes.left(1024).toLower().contains("<meta charset=\"utf-8\">"));
    QVERIFY(text.contains(QStringLiteral("<html lang=\"ja\">")));

    QVERIFY(!text.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    QVERIFY(!text.contains(QStringLiteral("javascript:"), Qt::CaseInsensitive));
    QVERIFY(!text.contains(QRegularExpression(QStringLiteral("\\son[a-z]+\\s*="),
                                              QRegularExpression::CaseInsensitiveOption)));
    QVERIFY(!text.contains(QStringLiteral("@import"), Qt::CaseInsensitive));
    QVERIFY(!text.contains(QStringLiteral("url("), Qt::CaseInsensitive));

    // Every file it refers to is local and lies beside it.
    const QRegularExpression reference(QStringLiteral("\\b(?:src|href)\\s*=\\s*\"([^\"]*)\""),
                                       QRegularExpression::CaseInsensitiveOption);
    int references = 0;
    for (const QRegularExpressionMatch& match : reference.globalMatch(text)) {
        const QString target = match.captured(1);
        ++references;
        QVERIFY2(!target.contains(QLatin1Char(':')) && !target.startsWith(QLatin1Char('/')),
                 qPrintable(target));
        QVERIFY2(QFile::exists(folder.filePath(target)), qPrintable(target));
    }
    QVERIFY(references > 0);

    // The two numbers with their defaults, the turn, the loss and the keys, in the words the
    // screens use.
    const QStringList words{
        QStringLiteral("ボンバーナンバー"),
        QStringLiteral("最大追加ナンバー"),
        QStringLiteral(">21<"),
        QStringLiteral(">3<"),
        QStringLiteral("ゲーム開始"),
        QStringLiteral("ヘルプ"),
        QStringLiteral("数値が異常です。"),
        QStringLiteral("＋"),
        QStringLiteral("次の人へ"),
        QStringLiteral("次の人に交代して下さい。"),
        QStringLiteral("う゛ぉーーーん"),
        QStringLiteral("終了"),
        QStringLiteral("<kbd>Enter</kbd>"),
        QStringLiteral("<kbd>Tab</kbd>"),
        QStringLiteral("<kbd>Esc</kbd>"),
    };
    for (const QString& word : words)
        QVERIFY2(text.contains(word), qPrintable(word));
}

QTEST_GUILESS_MAIN(tst_HelpPage)
#include "tst_helppage.moc"
