#pragma once

#include "rt/services.h"
#include "rt/twips.h"

#include <QWidget>
#include <functional>
#include <type_traits>

class QAbstractButton;
class QPushButton;

namespace rt {

class Forms;
class Label;

// Runs one handler of the program's code, of the form `owner` (null for none). A run-time error
// that leaves it goes to the error reporter, with that owner, instead of crossing Qt's event
// loop; once the program has ended, nothing runs.
void dispatch(Services& services, QWidget* owner, const std::function<void()>& handler);

// A top-level window of the program, one instance per kind, made and loaded by Forms.
class Form : public QWidget {
    Q_OBJECT

public:
    Form(Forms& forms, Services& services);

    // Called by Forms once, on the first show, before the window is visible.
    void load();

protected:
    // The form's own load step; the default does nothing.
    virtual void Form_Load() {}
    // Runs, through dispatch, when the window is closed in any way but the end of the program
    // (the title bar's close, the window manager's or the session's request, an unload); the
    // window closes after it. The default does nothing.
    virtual void Form_Unload() {}

    Forms& forms() const { return m_forms; }
    Services& services() const { return m_services; }

    // The message box, owned by this form; a box given no title bears the application title.
    void MsgBox(const QString& text, const std::optional<QString>& title = std::nullopt) {
        m_services.MsgBox(this, text, title);
    }

    // Wires a signal to a handler of the derived form, through dispatch. A button's handler does
    // not run while another window that is modal for the whole program is open: the button's
    // window takes no input then, not even a screen reader's press.
    template <typename Sender, typename Signal, typename Derived>
    void connectHandler(Sender* sender, Signal signal, void (Derived::*handler)()) {
        connect(sender, signal, this, [this, handler] {
            // Qt's accessible press clicks the button without the window system, which keeps
            // clicks and keys from a window that a modal one blocks.
            if constexpr (std::is_base_of_v<QAbstractButton, Sender>) {
                if (blockedByModalWindow())
                    return;
            }
            dispatch(m_services, this,
                     [this, handler] { (static_cast<Derived*>(this)->*handler)(); });
        });
    }

    // Sets the fixed client size and a title bar with window menu, minimise and close, no
    // maximise: a window the user cannot resize.
    void setFixedSingleBorder(QSize clientSize);
    void setBackground(const QColor& colour);

    // A push button of this form at its place in the layout, named after its name there. Enter
    // presses it while it has the focus.
    QPushButton* addButton(const char* name, const QString& caption, twips::Rect rect);
    // A label of this form at its place in the layout, named after its name there: transparent,
    // without border and of fixed size until told otherwise.
    Label* addLabel(const char* name, const QString& caption, twips::Rect rect);

    // Enter that no focused button takes presses this button, and it is drawn as the default
    // button while the focus is on no other push button, as in a dialog.
    void setDefaultButton(QPushButton* button);
    void keyPressEvent(QKeyEvent* event) override;
    // Asks for the keyboard for every form that shows: without a window manager nothing else
    // gives a new window the keyboard.
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // From now on this window takes fresh key presses only, as a message box does: see
    // rt::takeFreshKeysOnly.
    void takeFreshKeysOnly();

private:
    // On a screen of another scale, the client area takes its size in that screen's pixels.
    void keepClientSize();
    // Another window than this one, modal for the whole program, is open.
    bool blockedByModalWindow() const;

    Forms& m_forms;
    Services& m_services;
    QPushButton* m_defaultButton = nullptr;
    bool m_fixedSingleBorder = false;
    QSize m_clientSize;
    // The scale the client size was last laid out at; 0 until the window first shows.
    qreal m_scale = 0;
};

} // namespace rt
