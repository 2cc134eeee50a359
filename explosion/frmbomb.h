#pragma once

#include "rt/form.h"

class QPushButton;
class QScreen;
namespace rt {
class Label;
}

// The explosion screen, shown by the press that reaches the bomb number: a red window without
// frame or title bar over the whole screen of the game window, with the sound word and a
// button that ends the program. Keeps no state; the game screen stays loaded behind it, and
// takes no more input while this screen shows.
class frmBomb : public rt::Form {
    Q_OBJECT

public:
    frmBomb(rt::Forms& forms, rt::Services& services);

protected:
    // Puts the window over the whole screen the program is seen on (that of the active window,
    // the game screen's when it shows this screen), in the full-screen state, before it is first
    // visible. The controls keep their places from the window's top-left corner. While it shows,
    // it covers the whole screen again when that screen's size changes (another mode, another
    // monitor layout) or the window goes to another screen (its own has gone).
    void Form_Load() override;
    // Closing the window in any way ends the program as "終了" does.
    void Form_Unload() override;
    void showEvent(QShowEvent* event) override;
    // Minimised by the window manager (a key, a taskbar's "show desktop"), the window comes back
    // at once, full screen and with the keyboard: it is the last screen of the game, and the
    // game screen behind it takes no input, not even a close, while it shows.
    void changeEvent(QEvent* event) override;

private Q_SLOTS:
    // Ends the program with status 0. Esc does the same.
    void Command1_Click();

private:
    // From now on, covers the screen anew whenever its size or place changes.
    void followScreen(QScreen* screen);

    QPushButton* Command1;
    rt::Label* Label1;
    QMetaObject::Connection m_screenChanges;
    bool m_following = false;
};
