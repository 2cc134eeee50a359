#pragma once

namespace rt {

// Has every thread of the program allocate from one heap, where the C library keeps one per
// thread otherwise (glibc): a thread's own heap keeps up to its trim threshold of freed pages
// (128 kB) that no trim gives back, the font configuration's thread, the picture reader's and
// Qt's own each, while the trim that the forms ask for gives back all of the one heap's. The
// program's threads rarely allocate at the same time. Call first of all, before any thread
// starts. Changes nothing where the C library has no such heaps (freedmemory_other.cpp).
void shareOneHeap();

} // namespace rt
