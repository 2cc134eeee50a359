#pragma once

#include "rt/services.h"

namespace rt {

// The program's picture service: each reader is a PictureFileReader of its own
// (rt/pictures/filereader.h), with its own thread and its own cache of two decodes.
class QtPictures final : public PictureService {
public:
    std::unique_ptr<PictureReader> reader() override;
};

} // namespace rt
