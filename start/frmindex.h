#pragma once

#include "rt/form.h"

#include <array>

class QPushButton;
namespace rt {
class Label;
class TextBox;
} // namespace rt

// The start screen: the bomb number and the most presses per turn, the start of the game and
// the help page. Keeps no fields of its own; the entries live in the text boxes until accepted.
class frmIndex : public rt::Form {
    Q_OBJECT

public:
    frmIndex(rt::Forms& forms, rt::Services& services);

private Q_SLOTS:
    // Checks both entries; refuses them with one message, or stores MaxAdd then MaxNumber,
    // shows the game screen and unloads this screen.
    void cmdStart_Click();
    // Opens the program folder's help page in the desktop's browser; the start screen stays
    // as it is.
    void cmdHelp_Click();

private:
    rt::Label* lblTitle;
    rt::TextBox* txtMaxNumber;
    std::array<rt::Label*, 2> lblETC;
    rt::TextBox* txtMaxAdd;
    QPushButton* cmdStart;
    rt::Label* Label1;
    rt::Label* Label2;
    QPushButton* cmdHelp;
};
