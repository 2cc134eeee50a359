/*
 * Lets readBuiltInJpeg call releasePages unconditionally; here the pages stay as they are.
 */
#include "rt/pictures/residentpages.h"

namespace rt {

void releasePages(const void*, qsizetype) {}

} // namespace rt
