#include "game/rules/fusesequence.h"

#include <QTest>

// Which file each fuse tick loads, without widgets.
class tst_FuseSequence : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filesAlternateFromTheSecond();
};

void tst_FuseSequence::filesAlternateFromTheSecond() {
    game::FuseSequence fuse;
    QStringList files;
    for (int tick = 0; tick < 5; ++tick) {
        files.append(fuse.nextFileName());
        // Asking again before the tick has moved on names the same file.
        QCOMPARE(fuse.nextFileName(), files.last());
        fuse.advance();
    }
    QCOMPARE(files, QStringList({"bomb002.jpg", "bomb001.jpg", "bomb002.jpg", "bomb001.jpg",
                                 "bomb002.jpg"}));
}

QTEST_GUILESS_MAIN(tst_FuseSequence)
#include "tst_fusesequence.moc"
