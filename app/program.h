#pragma once

#include <functional>

namespace rt {
class Forms;
struct Services;
} // namespace rt

// Runs Quibbet as its executable does: the application with its window icon, the real
// services, the forms' registry, the start-up procedure and the event loop. Returns the exit
// status. A test driver passes `alongside`, which runs once on the event loop after the
// start-up procedure, to play a game in the real program.
int runProgram(int& argc, char** argv,
               const std::function<void(rt::Forms&, rt::Services&)>& alongside = {});
