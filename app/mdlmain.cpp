#include "mdlmain.h"

#include "forms.h"
#include "start/frmindex.h"

namespace mdlMain {

void Main(Forms& forms) {
    forms.show<frmIndex>();
}

} // namespace mdlMain
