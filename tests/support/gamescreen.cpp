/*
 * Drives the game form for tests: the constructor stores the two settings and shows the form, and
 * the other methods find its controls by name to read them or act on them.
 */
#include "tests/support/gamescreen.h"

#include "common/mdlpublic.h"

#include <QDir>
#include <QTimer>

GameScreen::GameScreen(int maxNumber, int maxAdd, RealServices real)
    : fakes(real) {
    mdlPublic::MaxNumber = std::int16_t(maxNumber);
    mdlPublic::MaxAdd = std::int16_t(maxAdd);
    forms.show<frmMain>();
    form = forms.instance<frmMain>();
}

void GameScreen::readPicturesFrom(const QString& folder) {
    fakes.program.programFolder = QDir::cleanPath(folder);
    fakes.pictures.real = &pictures;
}

QString GameScreen::count() const {
    const auto* label = child<QWidget>("lblNumber");
    return label ? label->property("text").toString() : QString();
}

bool GameScreen::tick() {
    auto* timer = child<QTimer>("Timer1");
    // The signal goes first, so that settle() delivers the answers this tick asked for.
    return timer && QMetaObject::invokeMethod(timer, "timeout") && fakes.pictures.settle();
}

QImage GameScreen::shown() const {
    auto* bomb = child<QWidget>("imgBomb");
    return bomb ? bomb->grab().toImage() : QImage();
}
