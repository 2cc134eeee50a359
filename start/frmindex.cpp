/*
 * Builds the start screen in code from fixed twip rectangles and carries its two typed entries
 * into the game. The constructor creates the labels, boxes and buttons, sets the tab order and
 * connects both buttons to their handlers. The start handler passes the boxes' text through
 * start::acceptEntries; on success it writes the mdlPublic settings and replaces this screen with
 * the game screen, while a refusal leaves the settings unwritten and the screen open. The help
 * handler gives the help service a local page and a failure callback that may outlive the form.
 */
#include "start/frmindex.h"

#include "common/mdlpublic.h"
#include "common/product.h"
#include "common/title.h"
#include "game/frmmain.h"
#include "rt/fonts.h"
#include "rt/forms.h"
#include "rt/label.h"
#include "rt/textbox.h"
#include "rt/twips.h"
#include "start/rules/entries.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

using rt::twips::Rect;

// A twip is 1/1440 inch, so at 96 dpi 15 of them make one pixel and this area comes to 250 by 198
// pixels.
constexpr rt::twips::Size ClientSize{3750, 2970};
const QColor FormColour(255, 255, 192);

constexpr Rect lblTitleRect{1200, 180, 1650, 420};
constexpr qreal lblTitlePoints = 18;

constexpr Rect txtMaxNumberRect{2052, 1008, 396, 276};
// Counts characters, not a value: three digits reach at most 999, well inside the 16-bit range
// that the entry is checked against.
constexpr int txtMaxNumberLength = 3;
constexpr Rect txtMaxAddRect{2052, 1512, 396, 288};
constexpr int txtMaxAddLength = 2;

// Same index as lblETC: 0 captions txtMaxNumber, 1 captions txtMaxAdd. The rectangles end at 1872
// and 1896, short of the boxes' left edge at 2052.
constexpr std::array<Rect, 2> lblETCRects{{{480, 1044, 1392, 228}, {456, 1560, 1440, 228}}};
const QColor lblETCColour(255, 192, 192);

constexpr Rect cmdStartRect{1956, 1932, 1716, 300};
constexpr Rect Label1Rect{660, 2670, 2490, 240};
constexpr Rect Label2Rect{2895, 690, 600, 240};
const QColor Label2Colour(255, 192, 255);
constexpr Rect cmdHelpRect{1968, 2280, 1704, 264};

rt::TextBox* makeTextBox(QWidget* form, const char* name, const QString& text, Rect rect,
                         int maxLength) {
    auto* box = new rt::TextBox(form);
    box->setObjectName(QString::fromLatin1(name));
    rt::twips::place(*box, rect);
    box->setMaxLength(maxLength);
    box->setText(text);
    // Half-width entry: ask for Latin input, and keep composition out of the box altogether, so
    // that digits typed with an input method on go straight in.
    box->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    return box;
}

// The help page's failure message: two lines joined by CR LF.
QString helpFailureMessage() {
    return QStringLiteral("Microsoft InternetExplorer（Ver 5.0以上推進）がありません。") +
           QStringLiteral("\r\n") +
           QStringLiteral(
               "（あてはまらない場合は、Orlenwickまで連絡下されば適切な処置をします。）");
}

} // namespace

frmIndex::frmIndex(rt::Forms& forms, rt::Services& services)
    : rt::Form(forms, services) {
    setObjectName(QStringLiteral("frmIndex"));
    setWindowTitle(QString::fromUtf16(product::Title));
    setBackground(FormColour);
    setFixedSingleBorder(rt::twips::toPixels(*this, ClientSize));
    move(services.screens.screenGeometry().topLeft());

    // Every label here has the sunken edge and fits its caption, keeping its left edge.
    const auto makeLabel = [this](const char* name, const QString& caption, Rect rect) {
        rt::Label* label = addLabel(name, caption, rect);
        label->setSunkenBorder();
        label->setAutoSize(rt::Label::Anchor::Left);
        return label;
    };

    lblTitle = makeLabel("lblTitle", QString::fromUtf16(product::Name), lblTitleRect);
    lblTitle->setFont(rt::formsFont(lblTitlePoints));
    lblTitle->setBackground(common::TitleColour);

    txtMaxNumber = makeTextBox(this, "txtMaxNumber", QStringLiteral("21"), txtMaxNumberRect,
                               txtMaxNumberLength);

    lblETC[0] = makeLabel("lblETC(0)", QStringLiteral("ボンバーナンバー"), lblETCRects[0]);
    lblETC[0]->setBackground(lblETCColour);

    txtMaxAdd = makeTextBox(this, "txtMaxAdd", QStringLiteral("3"), txtMaxAddRect, txtMaxAddLength);

    lblETC[1] = makeLabel("lblETC(1)", QStringLiteral("最大追加ナンバー"), lblETCRects[1]);
    lblETC[1]->setBackground(lblETCColour);

    cmdStart = addButton("cmdStart", QStringLiteral("ゲーム開始"), cmdStartRect);
    setDefaultButton(cmdStart);

    Label1 = makeLabel("Label1", QStringLiteral("© Ulmaro　みんなで遊ぼう！"), Label1Rect);
    Label1->setButtonFaceBackground();

    Label2 = makeLabel("Label2", QStringLiteral("Ver ") + QString::fromUtf16(product::Version),
                       Label2Rect);
    Label2->setBackground(Label2Colour);

    cmdHelp = addButton("cmdHelp", QStringLiteral("ヘルプ"), cmdHelpRect);

    // The boxes carry no caption of their own, so a screen reader gets the text of the label
    // beside each. The labels must exist by now.
    txtMaxNumber->setAccessibleName(lblETC[0]->text());
    txtMaxAdd->setAccessibleName(lblETC[1]->text());

    // Each call puts its second widget straight after its first, so the pairs must run in chain
    // order.
    setTabOrder(txtMaxNumber, txtMaxAdd);
    setTabOrder(txtMaxAdd, cmdStart);
    setTabOrder(cmdStart, cmdHelp);
    txtMaxNumber->setFocus();

    connectHandler(cmdStart, &QPushButton::clicked, &frmIndex::cmdStart_Click);
    connectHandler(cmdHelp, &QPushButton::clicked, &frmIndex::cmdHelp_Click);
}

void frmIndex::cmdStart_Click() {
    // A press that leaves the focus where it was (a screen reader's) reads what was typed too.
    txtMaxNumber->commitComposition();
    txtMaxAdd->commitComposition();
    const QString maxAddText = txtMaxAdd->text();
    const QString maxNumberText = txtMaxNumber->text();

    // Both parameters are string views, so swapped arguments would still compile and exchange the
    // settings. The untouched defaults, "3" and "21", give maxAdd 3 and maxNumber 21.
    const auto accepted = start::acceptEntries(maxAddText, maxNumberText);
    if (!accepted) {
        MsgBox(QStringLiteral("数値が異常です。"), QString::fromUtf16(product::Name));
        return;
    }

    // Written before the game screen is shown, so that both values are in place from its first
    // moment.
    mdlPublic::MaxAdd = accepted->maxAdd;
    mdlPublic::MaxNumber = accepted->maxNumber;
    forms().show<frmMain>();
    // Kept last, since nothing here may touch the form's members once it is unloaded.
    forms().unload<frmIndex>();
}

void frmIndex::cmdHelp_Click() {
    const QString page = services().program.file(QStringLiteral("Index.htm"));
    // Held apart from the form because the callback may run after the form is gone; for the same
    // reason it does not capture this.
    rt::Services& shared = services();
    // The failure may be reported after this screen has closed: the box then has no owner.
    const QPointer<frmIndex> screen(this);
    shared.help.open(QUrl::fromLocalFile(page), [&shared, screen] {
        // The QPointer turns null when the form is destroyed; the visibility test also rules out a
        // form that still exists but is hidden.
        QWidget* owner = screen && screen->isVisible() ? screen.data() : nullptr;
        rt::dispatch(shared, owner,
                     [&shared, owner] { shared.MsgBox(owner, helpFailureMessage()); });
    });
}
