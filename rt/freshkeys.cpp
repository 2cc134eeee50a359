#include "rt/freshkeys.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QWidget>

namespace rt {

namespace {

// Keeps repeated key presses from a window: see takeFreshKeysOnly. It keeps no list of the keys
// that are down: Qt sends a window blocked by a modal one no key event at all, its key releases
// included, so a key that went up there would stay on such a list for good, and its next, fresh
// press would be taken for a held key's.
class FreshKeys : public QObject {
public:
    explicit FreshKeys(QWidget* window)
        : QObject(window)
        , m_window(window) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        // Every event of the program passes here, the fuse's behind this window too: the type
        // is the cheap test, so it comes first.
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyRelease) {
            // A key may go up in whichever window has the focus.
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat())
                m_lastRelease.insert(key->key(), key->timestamp());
            return false;
        }
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget || widget->window() != m_window)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // A key held down repeats as a release and a press at the same instant; the window system
        // marks them as repeats, unless the press comes too late for it to see the pair (on a
        // busy X server). Events the program makes itself carry no time.
        const bool pairedWithRelease =
            key->timestamp() != 0 && m_lastRelease.value(key->key()) == key->timestamp();
        if (!key->isAutoRepeat() && !pairedWithRelease)
            return false;
        // An accepted override keeps the key from the shortcuts; the press itself is dropped
        // here.
        event->accept();
        return true;
    }

private:
    QWidget* m_window;
    QHash<int, quint64> m_lastRelease;
};

} // namespace

void takeFreshKeysOnly(QWidget& window) {
    new FreshKeys(&window);
}

} // namespace rt
