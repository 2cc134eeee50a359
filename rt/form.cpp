#include "rt/form.h"

#include "rt/background.h"
#include "rt/fonts.h"
#include "rt/freshkeys.h"
#include "rt/label.h"
#include "rt/values/runtimeerror.h"
#include "rt/windowhints.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QWindow>

namespace rt {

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
    // The run time's default font is the form's own, every attribute of it: a platform theme may
    // set the application's font at any time (qt6ct does so once the event loop runs, over the
    // program's), and a class font of the theme's reaches a control that takes its font from the
    // application. Only what is not the form's, a message box, follows the theme.
    QFont own = defaultFont();
    own.setResolveMask(QFont::AllPropertiesResolved);
    setFont(own);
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
    m_clientSize = clientSize;
    prepareWindowHints();
}

void Form::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The native window exists by now and is not mapped yet.
    if (m_fixedSingleBorder) {
        offerMinimiseAndCloseOnly(*this);
        if (!m_scale && windowHandle()) {
            m_scale = windowHandle()->devicePixelRatio();
            connect(windowHandle(), &QWindow::screenChanged, this, &Form::keepClientSize,
                    Qt::QueuedConnection);
        }
    }
    // Granted once the window is mapped; a window manager, or a Wayland compositor, may refuse.
    // A window restored by the window system is activated by it.
    if (!event->spontaneous())
        activateWindow();
}

void Form::keepClientSize() {
    // Moved to a screen of another scale, the window keeps its size in the window system's
    // pixels, which Qt now reads at the new scale: its client area is drawn larger or smaller
    // than the window. Asked again for the same size, the window takes the new scale's pixels.
    // The widget still holds the client size, and a resize of it would change nothing. A screen
    // of the same scale needs nothing, and a request would only move the window where the
    // window manager has not placed it.
    QWindow* window = windowHandle();
    if (!window || qFuzzyCompare(window->devicePixelRatio(), m_scale))
        return;
    m_scale = window->devicePixelRatio();
    window->resize(m_clientSize);
}

void Form::closeEvent(QCloseEvent* event) {
    dispatch(m_services, this, [this] { Form_Unload(); });
    QWidget::closeEvent(event);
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

bool Form::blockedByModalWindow() const {
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->window() != this;
}

void Form::takeFreshKeysOnly() {
    rt::takeFreshKeysOnly(*this);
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
