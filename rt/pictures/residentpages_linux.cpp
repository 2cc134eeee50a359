#include "rt/pictures/residentpages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace rt {

void releasePages(const void* data, qsizetype bytes) {
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto from = (std::uintptr_t(data) + page - 1) / page * page;
    const auto to = (std::uintptr_t(data) + std::uintptr_t(bytes)) / page * page;
    // A page the mapping never wrote to goes back to being the file's: dropping it loses nothing.
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

} // namespace rt
