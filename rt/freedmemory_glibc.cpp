// The freed memory given back on glibc, which keeps what closed windows freed (their widgets,
// their back buffers, a message box's too) mapped for reuse: given back before a form is made
// and once one has gone, each screen starts from the least the program holds.
#include "rt/forms.h"
#include "rt/heap.h"

#include <malloc.h>

namespace rt {

void shareOneHeap() {
    mallopt(M_ARENA_MAX, 1);
}

void Forms::releaseFreedMemory() {
    malloc_trim(0);
}

} // namespace rt
