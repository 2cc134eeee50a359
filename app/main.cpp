/*
 * Builds application, services and forms in order of dependence; they are destroyed in reverse.
 */
#include "application.h"
#include "forms.h"
#include "mdlmain.h"
#include "qtservices.h"

int main(int argc, char* argv[]) {
    rt::Application app(argc, argv);
    rt::QtServices qt;
    Forms forms(qt.services());
    return app.run(qt.services(), [&forms] { mdlMain::Main(forms); });
}
