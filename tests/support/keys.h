#pragma once

#include <QString>

class QWidget;

// A key event to the window's focus widget (the window itself when none has the focus) as the
// window system delivers it, through the shortcuts first, each at a later time than the one
// before: "Return+" a fresh press, "Return*" an auto-repeated one, "Return-" the key going up,
// and "Return=" a repeat that the window system did not mark, the key going up and down again
// at the same instant. Return, Escape and Space.
void sendKey(QWidget* window, const QString& event);
