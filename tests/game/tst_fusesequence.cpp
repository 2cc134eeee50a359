#include "game/fusesequence.h"

#include <QTest>

// Which file each fuse tick loads, without widgets.
class tst_FuseSequence : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filesAlternateFromTheSecond();
};

void tst_FuseSequence::filesAlternateFromTheSecond() {
    game::FuseSequence fuse;
    QCOMPARE(fuse.pictureState(), std::uint8_t(0));
    QStringList files;
    QList<int> states;
    for (int tick = 0; tick < 5; ++tick) {
        files.append(fuse.nextFileName());
        fuse.advance();
        states.append(fuse.pictureState());
    }
    QCOMPARE(files, QStringList({"bomb002.jpg", "bomb001.jpg", "bomb002.jpg", "bomb001.jpg",
                                 "bomb002.jpg"}));
    QCOMPARE(states, QList<int>({1, 2, 1, 2, 1}));
}

QTEST_GUILESS_MAIN(tst_FuseSequence)
#include "tst_fusesequence.moc"
