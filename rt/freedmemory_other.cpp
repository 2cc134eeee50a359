// The freed memory where the C library has no way to give it back (Windows' among them): the
// heap keeps it.
#include "rt/forms.h"
#include "rt/heap.h"

namespace rt {

void shareOneHeap() {}

void Forms::releaseFreedMemory() {}

} // namespace rt
