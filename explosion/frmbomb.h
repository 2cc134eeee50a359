#pragma once

#include "rt/form.h"

class QPushButton;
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
    // visible. The controls keep their places from the window's top-left corner.
    void Form_Load() override;
    // Closing the window in any way ends the program as "終了" does.
    void Form_Unload() override;
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    // Ends the program with status 0. Esc does the same.
    void Command1_Click();

private:
    QPushButton* Command1;
    rt::Label* Label1;
};
