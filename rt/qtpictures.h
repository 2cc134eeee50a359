#pragma once

#include "rt/services.h"

namespace rt {

// The picture service of the program: each reader a PictureFileReader of its own
// (rt/pictures/filereader.h), on a thread of its own with a cache of its last two decodes.
class QtPictures final : public PictureService {
public:
    std::unique_ptr<PictureReader> reader() override;
};

} // namespace rt
