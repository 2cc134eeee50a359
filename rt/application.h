#pragma once

#include <QApplication>
#include <functional>

namespace rt {

struct Services;

// The program's QApplication, which runs the program: the system's font configuration, loaded
// while the application object is made (rt/fontconfiguration.h), the run time's default font,
// screen readers' view of its controls (rt/accessibility.h), the start-up procedure, the event
// loop, and a last net for a C++ exception that slipped past every handler's dispatch.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    // Runs the start-up procedure through dispatch, then the event loop unless the program has
    // already ended. Returns the exit status.
    int run(Services& services, const std::function<void()>& startUp);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    Services* m_services = nullptr;
};

} // namespace rt
