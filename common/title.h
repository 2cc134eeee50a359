#pragma once

#include <cstdint>

namespace common {

// The ground of the title label that the start and game screens show at their top: RGB (255,
// 224, 192), as a QRgb, from which a QColor is made opaque.
inline constexpr std::uint32_t TitleColour = 0xffe0c0;

} // namespace common
