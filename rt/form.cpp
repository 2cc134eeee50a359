#include "form.h"

#include "background.h"
#include "label.h"
#include "runtimeerror.h"
#include "windowhints.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPushButton>
#include <QSet>

namespace rt {

namespace {

// The keys that are down now, as the program's windows have seen them go down and up.
class KeysDown : public QObject {
public:
    static const QSet<int>& instance() {
        static KeysDown* keys = [] {
            auto* made = new KeysDown(qApp);
            qApp->installEventFilter(made);
            return made;
        }();
        return keys->m_down;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            m_down.insert(static_cast<QKeyEvent*>(event)->key());
        else if (event->type() == QEvent::KeyRelease &&
                 !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            m_down.remove(static_cast<QKeyEvent*>(event)->key());
        // Keys that go up while another program has the keyboard are never seen going up.
        else if (event->type() == QEvent::ApplicationDeactivate)
            m_down.clear();
        return false;
    }

private:
    using QObject::QObject;
    QSet<int> m_down;
};

// Keeps stale key presses from a window: see Form::takeFreshKeysOnly.
class FreshKeys : public QObject {
public:
    explicit FreshKeys(QWidget* window)
        : QObject(window)
        , m_window(window) {
        KeysDown::instance();
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        // A key that went down before may come up in whichever window has the focus.
        if (event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat()) {
                m_stale.remove(key->key());
                m_lastRelease.insert(key->key(), key->timestamp());
            }
            return false;
        }
        // Every event of the program passes here, the fuse's behind this window too: the type
        // is the cheap test, so it comes first.
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget || widget->window() != m_window)
            return false;
        switch (type) {
        case QEvent::Show:
            if (widget == m_window)
                m_stale = KeysDown::instance();
            return false;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // A key held down repeats as a release and a press at the same instant; the window
            // system marks them as repeats, unless the press comes too late for it to see the
            // pair (on a busy X server). Events the program makes itself carry no time.
            const bool pairedWithRelease =
                key->timestamp() != 0 && m_lastRelease.value(key->key()) == key->timestamp();
            if (!key->isAutoRepeat() && !m_stale.contains(key->key()) && !pairedWithRelease)
                return false;
            // An accepted override keeps the key from the shortcuts; the press itself is
            // dropped here.
            event->accept();
            return true;
        }
        default:
            return false;
        }
    }

private:
    QWidget* m_window;
    QSet<int> m_stale;
    QHash<int, quint64> m_lastRelease;
};

} // namespace

void dispatch(Services& services, QWidget* owner, const std::function<void()>& handler) {
    if (services.program.hasEnded())
        return;
    try {
        handler();
    } catch (const RuntimeError& error) {
        services.errors.unhandled(error, owner);
    } catch (const std::exception& error) {
        services.errors.unhandled(
            RuntimeError(RuntimeError::Kind::Internal, QString::fromLocal8Bit(error.what())),
            owner);
    } catch (...) {
        services.errors.unhandled(RuntimeError(RuntimeError::Kind::Internal), owner);
    }
}

Form::Form(Forms& forms, Services& services)
    : QWidget(nullptr)
    , m_forms(forms)
    , m_services(services) {
    // From the first window on, so that a window shown later knows which keys are down.
    KeysDown::instance();
}

void Form::load() {
    Form_Load();
}

void Form::setFixedSingleBorder(QSize clientSize) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(clientSize);
    m_fixedSingleBorder = true;
}

void Form::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The native window exists by now and is not mapped yet.
    if (m_fixedSingleBorder)
        offerMinimiseAndCloseOnly(*this);
}

void Form::setBackground(const QColor& colour) {
    fillBackground(*this, colour);
}

QPushButton* Form::addButton(const char* name, const QString& caption, twips::Rect rect) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(name));
    twips::place(*button, rect);
    // Outside a dialog a focused button ignores Enter unless it is an auto-default button.
    button->setAutoDefault(true);
    return button;
}

Label* Form::addLabel(const char* name, const QString& caption, twips::Rect rect) {
    auto* label = new Label(this);
    label->setObjectName(QString::fromLatin1(name));
    twips::place(*label, rect);
    label->setText(caption);
    return label;
}

void Form::setDefaultButton(QPushButton* button) {
    m_defaultButton = button;
    button->setDefault(true);
    // A focused auto-default button draws itself as the default and drops that look when it
    // loses the focus; outside a dialog nothing gives the look back to the default button.
    // Tied to the button, not the form: the focus also moves while the form is being destroyed.
    connect(qApp, &QApplication::focusChanged, button,
            [button, form = this](QWidget*, QWidget* now) {
                if (!now || now->window() != form)
                    return;
                auto* focusedButton = qobject_cast<QPushButton*>(now);
                button->setDefault(!focusedButton || focusedButton == button);
            });
}

void Form::takeFreshKeysOnly() {
    new FreshKeys(this);
}

void Form::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_defaultButton &&
        m_defaultButton->isEnabled()) {
        m_defaultButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace rt
