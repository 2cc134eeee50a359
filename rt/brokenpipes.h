#pragma once

namespace rt {

// Makes a write to a pipe that nobody reads any more (the standard error that Qt writes its
// warnings to, where the reader has closed it) fail as a write, instead of ending the program
// by SIGPIPE. Call first of all. Programs that the program starts get the default back (QProcess
// gives it them). Changes nothing on Windows, which has no such signal (brokenpipes_other.cpp).
void survivePipesClosed();

} // namespace rt
