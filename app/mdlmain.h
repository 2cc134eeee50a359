#pragma once

class Forms;

namespace mdlMain {

// The start-up procedure, called once by the run time before its event loop: shows the start
// screen and returns. Reads no command line, environment or file.
void Main(Forms& forms);

} // namespace mdlMain
