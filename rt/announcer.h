#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace rt {

// Words for screen readers alone, about the window it belongs to. Each announce() reaches them
// at once as a notification of that window, which they read out wherever the focus is, while
// nothing on the screen changes. It is no control: it has no place in the window and is found
// by no one walking the window's controls.
class Announcer : public QObject {
    Q_OBJECT

public:
    explicit Announcer(QWidget* window);

    // Has screen readers say text now, even when it is the same as last time.
    void announce(const QString& text);
    // What was said last; empty before the first announcement.
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

} // namespace rt
