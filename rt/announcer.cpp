#include "rt/announcer.h"

#include <QAccessible>
#include <QWidget>

namespace rt {

Announcer::Announcer(QWidget* window)
    : QObject(window) {}

void Announcer::announce(const QString& text) {
    m_text = text;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt's own announcement: the bridge hands the words themselves to screen readers, which
    // read them out as they come, whatever they have read of this object before.
    QAccessibleAnnouncementEvent event(this, text);
    QAccessible::updateAccessibility(&event);
#else
    // Screen readers read a notification out when it shows, and Qt's bridge passes a show of
    // any accessible object on: no widget has to appear for it. A reader that keeps the names
    // it has read (Orca 48 does) reads the new one only once told that it changed.
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
#endif
}

} // namespace rt
