/*
 * Stands in for the program's services: each fake records what it is asked, and tests read the
 * records or call the stored callbacks. Picture answers arrive later through the event loop, so a
 * test calls settle() to wait until none is outstanding.
 */
#include "tests/support/fakeservices.h"

#include "tests/support/texts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>

void FakeMessageBox::show(QWidget* owner, const QString& text, const QString& title) {
    ++count;
    if (keep)
        shown.append({text, title, owner});
    // Runs after the message is recorded and before show() returns, which is when a real box would
    // be open.
    if (whileOpen)
        whileOpen();
}

void FakeProgram::end(int exitStatus) {
    ++endCalls;
    // Only the first status counts. The process goes on, so code after the call still runs.
    if (ended)
        return;
    ended = true;
    status = exitStatus;
}

namespace {

class FakeReader final : public rt::PictureReader {
public:
    // Counts its own open reads besides the shared total, so that the destructor takes back just
    // its share.
    explicit FakeReader(FakePictures& pictures)
        : m_pictures(pictures) {}
    // Its answers still on their way go with it.
    ~FakeReader() override { m_pictures.unanswered -= m_unanswered; }

    void read(const QString& path, QSize size, Answer onAnswer) override {
        m_pictures.requested.append(path);
        ++m_pictures.unanswered;
        ++m_unanswered;
        Answer answered = [this, onAnswer](std::optional<QImage> picture) {
            --m_pictures.unanswered;
            --m_unanswered;
            onAnswer(std::move(picture));
        };
        if (m_pictures.real) {
            if (!m_real)
                m_real = m_pictures.real->reader();
            m_real->read(path, size, answered);
            return;
        }
        std::optional<QImage> picture;
        if (m_pictures.answer) {
            picture = m_pictures.answer(path, size);
        } else {
            picture = QImage(size, QImage::Format_RGB32);
            picture->fill(Qt::gray);
        }
        // Queued, so the answer never comes inside read(). With m_answers as context, pending
        // answers are dropped when the reader dies.
        QMetaObject::invokeMethod(
            &m_answers, [answered, picture] { answered(picture); }, Qt::QueuedConnection);
    }

private:
    FakePictures& m_pictures;
    int m_unanswered = 0;
    QObject m_answers;
    std::unique_ptr<rt::PictureReader> m_real;
};

} // namespace

std::unique_ptr<rt::PictureReader> FakePictures::reader() {
    return std::make_unique<FakeReader>(*this);
}

bool FakePictures::settle(int timeout) {
    QDeadlineTimer deadline(timeout);
    for (;;) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        // Tested before the deadline, so even a timeout of 0 delivers what is already queued.
        if (unanswered == 0)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::usleep(50);
    }
}

void FakeHelp::open(const QUrl& url, std::function<void()> onFailure) {
    opened.append(url);
    // Kept at the same index as its URL, for the test to call when it likes.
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
