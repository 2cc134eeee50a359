#pragma once

#include "app/forms.h"
#include "app/mdlpublic.h"
#include "app/qtpictures.h"
#include "game/frmmain.h"
#include "support/fakeservices.h"

#include <QDir>
#include <QMetaObject>
#include <QWidget>
#include <cstdint>
#include <memory>

// A game screen whose fuse ticks read real files through the real picture service, from a
// program folder the test chooses; message boxes, errors and the end of the program are
// watched. The hand-over box only counts, so that many presses keep no record of their own.
class CountingBox final : public rt::MessageBoxService {
public:
    void show(const QString&, const QString&) override { ++count; }
    long count = 0;
};

class GameScreenHarness {
public:
    explicit GameScreenHarness(const QString& programFolder, int maxNumber = 21, int maxAdd = 3) {
        fakes.program.programFolder = QDir::cleanPath(programFolder);
        mdlPublic::MaxNumber = std::int16_t(maxNumber);
        mdlPublic::MaxAdd = std::int16_t(maxAdd);
        forms = std::make_unique<Forms>(services);
        forms->show<frmMain>();
        form = forms->instance<frmMain>();
    }

    // Whether the game screen has its fuse timer and the tick handler behind it.
    bool hasFuse() const {
        return form && form->findChild<QObject*>(QStringLiteral("Timer1")) &&
               form->metaObject()->indexOfSlot("Timer1_Timer()") >= 0;
    }
    // One tick of the fuse timer, as the timer would run it.
    void tick() { QMetaObject::invokeMethod(form, "Timer1_Timer", Qt::DirectConnection); }
    // What the bomb picture shows now.
    QImage shown() const {
        auto* bomb = form->findChild<QWidget*>(QStringLiteral("imgBomb"));
        return bomb ? bomb->grab().toImage() : QImage();
    }
    bool goesOn() const { return fakes.errors.kinds.isEmpty() && !fakes.program.ended; }

    FakeServices fakes;
    CountingBox box;
    rt::QtPictures pictures;
    rt::Services services{box, fakes.program, fakes.errors, pictures, fakes.help, fakes.screens};
    std::unique_ptr<Forms> forms;
    frmMain* form = nullptr;
};
