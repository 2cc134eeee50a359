#pragma once

#include "game/rules/fusesequence.h"
#include "game/rules/turnrules.h"
#include "rt/form.h"

class QPushButton;
class QTimer;
namespace rt {
class Announcer;
class Image;
class Label;
class Line;
} // namespace rt

// The game screen: the count, the per-turn limit and the hand-over, over the bomb picture whose
// fuse flickers with each tick of Timer1.
class frmMain : public rt::Form {
    Q_OBJECT

public:
    frmMain(rt::Forms& forms, rt::Services& services);

protected:
    // Sets the caption and writes the bomb number, from MaxNumber, into lblMaxNumber; Timer1
    // starts ticking from here on.
    void Form_Load() override;

private Q_SLOTS:
    // One press of "＋", as the turn rules decide it: the explosion screen at the bomb number;
    // otherwise the new count, followed by the hand-over when the turn is used up. Once the
    // explosion screen has shown, the game is over and nothing happens.
    void cmdAdd_Click();
    // The hand-over message, then a new turn. Accepted at any time until the game is over.
    void cmdNext_Click();
    // One fuse tick: asks for the other fuse picture, as its file in the program folder holds
    // it now, and shows it once it has come. A picture that cannot be loaded leaves the one that
    // shows; the sequence moves on all the same.
    void Timer1_Timer();

private:
    void Screen_Fresh();

    game::TurnRules m_rules;
    game::FuseSequence m_fuse;
    // Goes before the controls do, and no picture comes after it.
    std::unique_ptr<rt::PictureReader> m_bombPictures;

    rt::Label* lblTitle;
    rt::Image* imgBomb;
    rt::Label* lblNumber;
    rt::Line* Line1;
    rt::Label* lblMaxNumber;
    QPushButton* cmdAdd;
    QPushButton* cmdNext;
    QTimer* Timer1;
    // Says each new count, with the bomb number, to screen readers.
    rt::Announcer* countSpoken;
};
