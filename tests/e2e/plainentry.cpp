#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

// A window with one plain text field, which takes composition as text fields do: the
// real-window tests type into it first, to see that the input method they started is on and
// composes, before they type into the program's own boxes.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("plain entry"));
    auto* entry = new QLineEdit(&window);
    entry->setAccessibleName(QStringLiteral("plain entry"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(entry);
    window.resize(240, 60);
    window.show();
    return application.exec();
}
