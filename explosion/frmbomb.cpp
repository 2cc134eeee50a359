#include "frmbomb.h"

frmBomb::frmBomb(Forms& forms, rt::Services& services)
    : rt::Form(forms, services) {
    setObjectName(QStringLiteral("frmBomb"));
    setWindowTitle(QStringLiteral("Form1"));
    setBackground(QColor(255, 0, 0));
}
