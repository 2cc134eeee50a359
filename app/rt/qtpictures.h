#pragma once

#include "services.h"

namespace rt {

// Fuse pictures read with Qt's JPEG decoder only, never by guessing the format from the
// content. A file is refused before any decoding when it is larger than MaxFileBytes, does not
// end with the JPEG end-of-image marker, or declares more than MaxSide pixels on a side or
// MaxPixels in all; it is refused after decoding when the decoder reported damaged data. What
// is decoded is decoded straight to the asked size, under an allocation limit of
// AllocationLimitMb.
class QtPictures final : public PictureService {
public:
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;
    static constexpr int MaxSide = 8192;
    static constexpr qint64 MaxPixels = 16 * 1024 * 1024;
    static constexpr int AllocationLimitMb = 64;

    // size is in device pixels and must not be empty. Runs on the GUI thread only: the
    // decoder's warnings are caught through Qt's message handler for the length of the read.
    std::optional<QImage> load(const QString& path, QSize size) override;
};

} // namespace rt
