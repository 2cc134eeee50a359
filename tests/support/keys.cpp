/*
 * Delivers one named key action to a window as Qt key events, stamped from a clock that all calls
 * share.
 */
#include "tests/support/keys.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

void sendKey(QWidget* window, const QString& event) {
    static const QHash<QString, std::pair<Qt::Key, QString>> keys{
        {QStringLiteral("Return"), {Qt::Key_Return, QStringLiteral("\r")}},
        {QStringLiteral("Escape"), {Qt::Key_Escape, QStringLiteral("\x1b")}},
        {QStringLiteral("Space"), {Qt::Key_Space, QStringLiteral(" ")}},
    };
    static ulong time = 1000;
    // "Return*" splits into the name "Return" and the action '*'.
    const std::pair<Qt::Key, QString> entry = keys.value(event.chopped(1));
    const Qt::Key key = entry.first;
    const QString text = entry.second;
    const QChar how = event.back();
    QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
    const auto send = [&](QEvent::Type type) {
        const bool repeat = how == u'*';
        // A press that a shortcut takes ends here, so the widget gets no key event for it.
        if (type == QEvent::KeyPress &&
            qt_sendShortcutOverrideEvent(focus, time, key, Qt::NoModifier, text, repeat))
            return;
        QKeyEvent keyEvent(type, key, Qt::NoModifier, text, repeat);
        keyEvent.setTimestamp(time);
        QApplication::sendEvent(focus, &keyEvent);
    };
    time += 40;
    // For '=', release and press share one timestamp and neither carries the repeat flag; the
    // equal times alone mark the repeat.
    if (how == u'-' || how == u'=')
        send(QEvent::KeyRelease);
    if (how != u'-')
        send(QEvent::KeyPress);
}
