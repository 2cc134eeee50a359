#pragma once

#include "app/form.h"

// The explosion screen, shown by the press that reaches the bomb number.
class frmBomb : public rt::Form {
    Q_OBJECT

public:
    frmBomb(Forms& forms, rt::Services& services);
};
