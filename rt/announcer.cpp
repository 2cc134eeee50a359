#include "rt/announcer.h"

#include <QAccessible>
#include <QWidget>

namespace rt {

Announcer::Announcer(QWidget* window)
    : QObject(window) {}

void Announcer::announce(const QString& text) {
    m_text = text;
    // Screen readers read a notification out when it shows, and Qt's bridge passes a show of
    // any accessible object on: no widget has to appear for it.
    QAccessibleEvent event(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

} // namespace rt
