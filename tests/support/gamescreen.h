#pragma once

#include "game/frmmain.h"
#include "rt/forms.h"
#include "rt/qtpictures.h"
#include "tests/support/fakeservices.h"

#include <QImage>
#include <QPushButton>
#include <QString>

// The game screen as the start screen leaves it: both settings stored, frmMain shown through
// the forms' registry, every service watched by the fakes (or the real ones given). Its fuse
// asks FakePictures, which hands out grey pictures unless told otherwise; readPicturesFrom()
// makes it read real files through the real picture service instead, still recording each
// request.
class GameScreen {
public:
    explicit GameScreen(int maxNumber = 21, int maxAdd = 3, RealServices real = {});
    GameScreen(const GameScreen&) = delete;
    GameScreen& operator=(const GameScreen&) = delete;

    // From the next tick on, the fuse reads its pictures from this program folder.
    void readPicturesFrom(const QString& folder);

    // The game screen's control of that name in the layout, or null.
    template <typename W = QWidget> W* child(const char* name) const {
        return form ? form->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
    QPushButton* add() const { return child<QPushButton>("cmdAdd"); }
    QPushButton* next() const { return child<QPushButton>("cmdNext"); }
    // The count as lblNumber shows it.
    QString count() const;

    // One tick of Timer1, through its signal as the event loop delivers it, so that the
    // handler runs inside its error net; returns once its picture has been answered, and no
    // timer fires meanwhile. False when the screen has no such timer, or no answer came.
    [[nodiscard]] bool tick();
    // The bomb picture as it is painted now.
    QImage shown() const;
    // No run-time error and no end of the program so far.
    bool goesOn() const { return fakes.errors.kinds.isEmpty() && !fakes.program.ended; }

    FakeServices fakes;
    rt::QtPictures pictures;
    rt::Forms forms{fakes.services};
    frmMain* form = nullptr;
};
