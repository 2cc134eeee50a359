#pragma once

#include <QString>

class QAccessibleInterface;
class QObject;

namespace rt {

// What screen readers see of the run-time layer's controls: the factory that QAccessible is
// given (QAccessible::installFactory, done by rt::Application), and one interface for each
// control where Qt's own falls short. Each works around what Qt 6.4.2 (Debian 12's), or a screen
// reader, does without it; once the Qt the program is built with, or the screen readers, do
// better, the interface can go:
//   - Form, Image and Line are plain QWidgets, which Qt exposes as anonymous client areas
//     (QAccessible::Client): a form is made a window, a picture a graphic and a line a
//     separator, so that screen readers announce them by their roles.
//   - Label is a QFrame, which Qt exposes as a frame's border without a name
//     (QAccessible::Border): LabelAccessible makes it static text named by its caption.
//   - Announcer is no widget, and Qt gives an object that is no widget no interface at all:
//     AnnouncerAccessible makes it a notification of its window, named by what it says.
//   - TextBox is a QLineEdit, whose interface takes its words and sentences from
//     QAccessibleTextInterface's generic textAtOffset, which loops for good on a word boundary at
//     the end of the text: a screen reader's Ctrl+Left in a box froze the program.
//     TextBoxAccessible finds every unit itself.
//   - QMessageBox is an alert whose text lies in a label only, which Orca 48 reads only when it
//     has three words or more (a Japanese sentence has one, having no spaces):
//     MessageBoxAccessible gives the alert the message as a text of its own, which screen
//     readers read before its labels, with the units found as in a text box.
// Returns null for any other class, which Qt's own factories then answer for.
QAccessibleInterface* accessibleInterface(const QString& className, QObject* object);

} // namespace rt
