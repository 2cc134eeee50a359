#pragma once

#include "app/form.h"
#include "game/turnrules.h"

class QPushButton;
namespace rt {
class Label;
class Line;
} // namespace rt

// The game screen: the count, the per-turn limit and the hand-over.
class frmMain : public rt::Form {
    Q_OBJECT

public:
    frmMain(Forms& forms, rt::Services& services);

    const game::TurnRules& rules() const { return m_rules; }

protected:
    // Sets the caption and writes the bomb number, from MaxNumber, into lblMaxNumber.
    void Form_Load() override;

private Q_SLOTS:
    // One press of "＋": raises the count, then shows the explosion screen at the bomb number,
    // or counts the press in the turn and forces the hand-over when the turn is used up.
    void cmdAdd_Click();
    // The hand-over message, then a new turn. Accepted at any time.
    void cmdNext_Click();

private:
    void Screen_Fresh();
    void Check();

    game::TurnRules m_rules;

    rt::Label* lblTitle;
    rt::Label* lblNumber;
    rt::Line* Line1;
    rt::Label* lblMaxNumber;
    QPushButton* cmdAdd;
    QPushButton* cmdNext;
};
