#pragma once

#include "services.h"

namespace rt {

// Fuse pictures read with Qt's JPEG decoder only.
class QtPictures final : public PictureService {
public:
    std::optional<QImage> load(const QString& path, QSize size) override;
};

} // namespace rt
