#pragma once

#include "rt/twips.h"

#include <QWidget>

namespace rt {

// A horizontal line control, one pixel wide, solid, in the default text colour whatever the
// desktop's scheme (it lies over the program's own ground or picture). It takes no input: clicks
// fall through to what lies behind it.
class Line : public QWidget {
    Q_OBJECT

public:
    // From (x1, y) to (x2, y), in twips of the parent's client area.
    Line(QWidget* parent, twips::Point from, twips::Point to);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace rt
