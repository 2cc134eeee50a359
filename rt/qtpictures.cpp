/*
 * Puts PictureFileReader behind the PictureReader interface by forwarding each read to it.
 */
#include "rt/qtpictures.h"

#include "rt/pictures/filereader.h"

namespace rt {

namespace {

class QtPictureReader final : public PictureReader {
public:
    void read(const QString& path, QSize size, Answer onAnswer) override {
        m_reader.read(path, size, std::move(onAnswer));
    }

private:
    // Held by value: it ends with this reader, whose destruction must silence pending answers.
    PictureFileReader m_reader;
};

} // namespace

std::unique_ptr<PictureReader> QtPictures::reader() {
    return std::make_unique<QtPictureReader>();
}

} // namespace rt
