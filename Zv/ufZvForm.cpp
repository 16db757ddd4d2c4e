#include "ufZvForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <QStyle>

namespace {
constexpr quint32 kScanCodeW = 25; // the W key on X11 and evdev keyboards
constexpr int kCyrillicTse = 0x0426; // the letter on the W key of the Russian layout
} // namespace

bool IsCloseShortcut(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::ControlModifier)
        return false;
    const int key = event->key();
    if (key == Qt::Key_W || key == kCyrillicTse || key == kCyrillicTse + 0x20)
        return true;
    // The W key by its place only where the layout gives it no Latin letter:
    // under a French layout that key is Z, and Ctrl+Z is undo.
    if (event->nativeScanCode() != kScanCodeW || key == 0 || key >= Qt::Key_Escape)
        return false;
    const auto c = char32_t(key);
    return !(QChar::isLetter(c) && QChar::script(c) == QChar::Script_Latin);
}

TfZvForm::TfZvForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setFont(DefaultFont());
    resize(622, 305);
    tmr = new QTimer(this);
    tmr->setInterval(50);
    tmr->setSingleShot(false);
    qApp->installEventFilter(this);
}

TfZvForm::~TfZvForm()
{
    if (m_loop)
        m_loop->quit();
}

QFont TfZvForm::DefaultFont()
{
    static bool substituted = false;
    if (!substituted) {
        QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        substituted = true;
    }
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    return f;
}

int TfZvForm::ShowModal()
{
    m_modalResult = mrNone;
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    m_loop = &loop;
    QPointer<TfZvForm> self(this);
    show();
    raise();
    activateWindow();
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!self)
        return mrCancel;
    m_loop = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    if (m_modalResult == mrNone)
        m_modalResult = mrCancel;
    return m_modalResult;
}

void TfZvForm::SetModalResult(int result)
{
    m_modalResult = result;
    if (result != mrNone && m_loop)
        close();
}

void TfZvForm::ActivateInstance()
{
    // A minimised window comes back as it was before, maximised or not.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

void TfZvForm::DispatchActivation(QWidget *mainWindow)
{
    QWidget *target = QApplication::activeModalWidget();
    if (!target)
        target = mainWindow;
    if (auto *form = qobject_cast<TfZvForm *>(target))
        form->ActivateInstance();
    else if (target) {
        target->showNormal();
        target->raise();
        target->activateWindow();
    }
}

bool TfZvForm::FormKeyDown(QKeyEvent *event)
{
    if (IsCloseShortcut(event)) {
        close();
        return true;
    }
    return false;
}

void TfZvForm::FormShow() { DoShow(); }

void TfZvForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfZvForm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && m_loop)
        m_loop->quit();
}

bool TfZvForm::eventFilter(QObject *watched, QEvent *event)
{
    // Key preview: the window sees the keys of its controls before they do.
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w->window() == this && w->isVisible()) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The close key wherever it lands: also on a control that is not the
            // focus widget (a bar that kept the keyboard after its menu, a window
            // the desktop left inactive), and before any shortcut can take it.
            if (IsCloseShortcut(key)) {
                if (type == QEvent::KeyPress)
                    return FormKeyDown(key);
                key->accept();
                return true;
            }
            // Other keys only at the widget that receives them first: the focus widget (or the window).
            QWidget *focus = QApplication::focusWidget();
            if (type == QEvent::KeyPress && w == (focus && focus->window() == this ? focus : this))
                return FormKeyDown(key);
        }
    }
    return QWidget::eventFilter(watched, event);
}

QMargins TfZvForm::FrameEstimate() const
{
    if (isVisible() && windowHandle() && windowHandle()->isExposed())
        return windowHandle()->frameMargins();
    const QMargins known = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (!known.isNull() || (windowFlags() & Qt::FramelessWindowHint))
        return known;
    // Not mapped yet: the window manager's frame is not known, allow for a title bar and borders.
    const int border = 4;
    const int title = std::max(24, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    return QMargins(border, title + border, border, border);
}
