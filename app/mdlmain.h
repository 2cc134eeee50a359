#pragma once

#include "common/product.h"

#include <QString>

namespace rt {
class Forms;
}

namespace mdlMain {

// The application title: every message box that is given no title of its own bears it.
inline const QString ApplicationTitle = QString::fromUtf16(product::Title);

// The start-up procedure, called once by the run time before its event loop: shows the start
// screen and returns. Reads no command line, environment or file.
void Main(rt::Forms& forms);

} // namespace mdlMain
