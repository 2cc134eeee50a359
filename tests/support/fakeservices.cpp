#include "fakeservices.h"

#include "texts.h"

#include <QGuiApplication>

void FakeMessageBox::show(QWidget* owner, const QString& text, const QString& title) {
    ++count;
    if (keep)
        shown.append({text, title, owner});
    if (whileOpen)
        whileOpen();
}

void FakeProgram::end(int exitStatus) {
    ++endCalls;
    if (ended)
        return;
    ended = true;
    status = exitStatus;
}

std::optional<QImage> FakePictures::load(const QString& path, QSize size) {
    requested.append(path);
    if (answer)
        return answer(path, size);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

void FakeHelp::open(const QUrl& url, std::function<void()> onFailure) {
    opened.append(url);
    failures.push_back(std::move(onFailure));
}

QScreen* FakeScreens::screen() const {
    return chosen ? chosen : QGuiApplication::primaryScreen();
}

FakeServices::FakeServices(RealServices real)
    : services{messageBox,
               program,
               errors,
               pictures,
               real.help ? *real.help : help,
               real.screens ? *real.screens : screens,
               texts::ApplicationTitle} {}
