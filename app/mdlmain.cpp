/*
 * Starts the program by having the registry show frmIndex.
 */
#include "app/mdlmain.h"

#include "rt/forms.h"
#include "start/frmindex.h"

namespace mdlMain {

void Main(rt::Forms& forms) {
    forms.show<frmIndex>();
}

} // namespace mdlMain
