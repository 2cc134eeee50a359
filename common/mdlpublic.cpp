/*
 * Holds the two settings shared by start and game screens.
 */
#include "common/mdlpublic.h"

namespace mdlPublic {

std::int16_t MaxNumber = 0;
std::int16_t MaxAdd = 0;

} // namespace mdlPublic
