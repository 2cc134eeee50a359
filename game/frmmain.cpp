/*
 * Builds the game screen and runs one game on it. The constructor lays out the controls from
 * measures in twips and wires the handlers, and Form_Load then writes the bomb number and starts
 * the fuse timer. A press goes to m_rules, whose answer decides whether the screen refreshes,
 * hands over or gives way to the explosion screen. The bomb number is held as the text of
 * lblMaxNumber, which is what the rules compare with the count. Timer ticks change the picture
 * alone and never touch the count.
 */
#include "game/frmmain.h"

#include "common/mdlpublic.h"
#include "common/product.h"
#include "common/title.h"
#include "explosion/frmbomb.h"
#include "rt/announcer.h"
#include "rt/fonts.h"
#include "rt/forms.h"
#include "rt/image.h"
#include "rt/label.h"
#include "rt/line.h"
#include "rt/pictures/jpeg.h"
#include "rt/twips.h"
#include "rt/values/conversion.h"

#include <QPushButton>
#include <QTimer>

namespace {

using rt::twips::Rect;

// In twips, 15 to a pixel at 96 dots per inch: 2505 × 3480 gives 167 × 232 pixels.
constexpr rt::twips::Size ClientSize{2505, 3480};
const QColor FormColour(192, 255, 192);
constexpr qreal LabelPoints = 18;

constexpr Rect lblTitleRect{420, 60, 1650, 420};
constexpr Rect imgBombRect{372, 540, 1800, 1980};
const QString BuiltInBomb = QStringLiteral(":/assets/bomb.jpg");
// Both numbers and the line between them lie inside imgBombRect, so they must be created after the
// picture or it would cover them.
constexpr Rect lblNumberRect{1032, 1548, 372, 360};
constexpr rt::twips::Point Line1From{564, 1944};
constexpr rt::twips::Point Line1To{1920, 1944};
constexpr Rect lblMaxNumberRect{1020, 1992, 372, 360};
constexpr Rect cmdAddRect{576, 2592, 1320, 372};
constexpr Rect cmdNextRect{564, 3048, 1320, 372};
// The fuse alternates between two files, so a full flicker takes two ticks, one second.
constexpr int Timer1Interval = 500; // milliseconds

// What screen readers call the picture and the two numbers, which show no caption.
const QString BombName = QStringLiteral("爆弾");
const QString NumberDescription = QStringLiteral("現在の数");
const QString MaxNumberDescription = QStringLiteral("ボンバーナンバー");

} // namespace

frmMain::frmMain(rt::Forms& forms, rt::Services& services)
    : rt::Form(forms, services)
    , m_bombPictures(services.pictures.reader()) {
    setObjectName(QStringLiteral("frmMain"));
    setBackground(FormColour);
    setFixedSingleBorder(rt::twips::toPixels(*this, ClientSize));

    const auto makeLabel = [this](const char* name, const QString& caption, Rect rect,
                                  rt::Label::Anchor anchor) {
        rt::Label* label = addLabel(name, caption, rect);
        label->setFont(rt::formsFont(LabelPoints));
        label->setAutoSize(anchor);
        return label;
    };

    // Created back to front: later siblings are drawn over earlier ones.
    lblTitle = makeLabel("lblTitle", QString::fromUtf16(product::Name), lblTitleRect,
                         rt::Label::Anchor::Left);
    lblTitle->setSunkenBorder();
    lblTitle->setBackground(common::TitleColour);
    lblTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Placed before its picture is read, because pixelSize sets the size to decode at. A failed
    // read leaves a null image.
    imgBomb = new rt::Image(this);
    imgBomb->setObjectName(QStringLiteral("imgBomb"));
    rt::twips::place(*imgBomb, imgBombRect);
    // Decoded at the size it shows at, as the fuse's pictures are.
    imgBomb->setPicture(rt::readBuiltInJpeg(BuiltInBomb, imgBomb->pixelSize()).value_or(QImage()));
    imgBomb->setAccessibleName(BombName);

    // Form_Load does not write this label, so "00" shows until the first press that refreshes the
    // screen.
    lblNumber =
        makeLabel("lblNumber", QStringLiteral("00"), lblNumberRect, rt::Label::Anchor::Centre);
    lblNumber->setAlignment(Qt::AlignCenter);
    lblNumber->setAccessibleDescription(NumberDescription);

    Line1 = new rt::Line(this, Line1From, Line1To);
    Line1->setObjectName(QStringLiteral("Line1"));

    lblMaxNumber = makeLabel("lblMaxNumber", QStringLiteral("21"), lblMaxNumberRect,
                             rt::Label::Anchor::Centre);
    lblMaxNumber->setAlignment(Qt::AlignCenter);
    lblMaxNumber->setAccessibleDescription(MaxNumberDescription);

    cmdAdd = addButton("cmdAdd", QStringLiteral("＋"), cmdAddRect);
    cmdNext = addButton("cmdNext", QStringLiteral("次の人へ"), cmdNextRect);
    setDefaultButton(cmdAdd);
    setTabOrder(cmdAdd, cmdNext);
    cmdAdd->setFocus();

    connectHandler(cmdAdd, &QPushButton::clicked, &frmMain::cmdAdd_Click);
    connectHandler(cmdNext, &QPushButton::clicked, &frmMain::cmdNext_Click);

    // The focus stays on the buttons while the count changes: screen readers hear of each new
    // count from here.
    countSpoken = new rt::Announcer(this);
    countSpoken->setObjectName(QStringLiteral("countSpoken"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(Timer1Interval);
    connectHandler(Timer1, &QTimer::timeout, &frmMain::Timer1_Timer);
}

// Pads the count to two digits: 7 shows as "07" and, with a bomb number of 21, is announced as
// "07、ボンバーナンバー 21".
void frmMain::Screen_Fresh() {
    lblNumber->setText(rt::format(m_rules.number(), u"00"));
    countSpoken->announce(lblNumber->text() + QStringLiteral("、") +
                          lblMaxNumber->accessibleDescription() + QStringLiteral(" ") +
                          lblMaxNumber->text());
}

void frmMain::cmdAdd_Click() {
    // MaxAdd is read at each press. With a limit of 3, the first two presses of a turn give Play
    // and the third HandOver, unless one reaches the bomb number.
    const game::TurnRules::Next next = m_rules.press(lblMaxNumber->text(), mdlPublic::MaxAdd);
    if (next == game::TurnRules::Next::GameOver)
        return;
    // Returns before the refresh, so with a bomb number of 21 the label still reads "20" behind
    // the explosion screen.
    if (next == game::TurnRules::Next::Explosion) {
        forms().show<frmBomb>();
        return;
    }
    // Refreshed before the hand-over, so the new count is already in place when the message
    // appears.
    Screen_Fresh();
    if (next == game::TurnRules::Next::HandOver)
        cmdNext_Click();
}

void frmMain::cmdNext_Click() {
    // The explosion screen keeps clicks and keys from this screen, not a screen reader's press.
    if (m_rules.gameOver())
        return;
    MsgBox(QStringLiteral("次の人に交代して下さい。"));
    // Resets the turn's presses even if some were left: handing over after two of three gives the
    // next player all three.
    m_rules.handOver();
}

void frmMain::Form_Load() {
    setWindowTitle(QString::fromUtf16(product::Title));
    // Has to be set before the first press, since cmdAdd_Click passes this text to the rules.
    lblMaxNumber->setText(rt::toText(mdlPublic::MaxNumber));
    Timer1->start();
}

void frmMain::Timer1_Timer() {
    // nextFileName does not move the sequence, so the name is taken first and advance follows. The
    // first tick asks for "bomb002.jpg".
    const QString path = services().program.file(m_fuse.nextFileName());
    m_bombPictures->read(path, imgBomb->pixelSize(), [this](std::optional<QImage> picture) {
        if (picture)
            imgBomb->setPicture(*picture);
    });
    m_fuse.advance();
}
