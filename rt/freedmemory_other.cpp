// The freed memory where the C library has no way to give it back (Windows' among them): the
// heap keeps it.
#include "rt/forms.h"

namespace rt {

void Forms::releaseFreedMemory() {}

} // namespace rt
