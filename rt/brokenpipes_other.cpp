// Closed pipes on Windows, where a write to one fails and nothing else happens.
#include "rt/brokenpipes.h"

namespace rt {

void survivePipesClosed() {}

} // namespace rt
