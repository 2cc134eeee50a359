#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace rt {

// Words for screen readers alone, about the window it belongs to. Each announce() reaches them
// at once, and they read it out wherever the focus is, while nothing on the screen changes:
// built with Qt 6.8 or later, as an announcement (QAccessibleAnnouncementEvent) carrying the
// words; with an older Qt, as a notification of that window named by the words, which is first
// renamed (QAccessible::NameChanged) and then shows (QAccessible::ObjectShow). It is no
// control: it has no place in the window and is found by no one walking the window's controls.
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
