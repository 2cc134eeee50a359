// Closed pipes on POSIX systems, where writing to one raises SIGPIPE.
#include "rt/brokenpipes.h"

#include <csignal>

namespace rt {

void survivePipesClosed() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

} // namespace rt
