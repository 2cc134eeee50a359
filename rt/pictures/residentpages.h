#pragma once

#include <QtGlobal>

namespace rt {

// Gives back to the system the whole pages within [data, data + bytes) of a read-only file
// mapping (the executable's constant data), which then holds them as the file's; they are read
// from the file again if they are read again. Does nothing where the system cannot be told
// (residentpages_other.cpp).
void releasePages(const void* data, qsizetype bytes);

} // namespace rt
