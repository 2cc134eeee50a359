#include "mdlmain.h"

#include "forms.h"
#include "frmindex.h"

namespace mdlMain {

void Main(rt::Forms& forms) {
    forms.show<frmIndex>();
}

} // namespace mdlMain
