#pragma once
// The base window of every window of the program: one font and look, Ctrl+W
// closes it, a hook when it is shown, a spare 50 ms timer, modal showing with
// a modal result, and the answer to the activation request of a second start.
#include "Dialogs/ModalResult.h"

#include <QWidget>

class QEventLoop;
class QKeyEvent;
class QTimer;

// The activation request a second start sends to the running copy.
constexpr int WM_ACTIVATEINSTANCE = 2024;


class TfZvForm : public QWidget {
    Q_OBJECT
public:
    explicit TfZvForm(QWidget *parent = nullptr);
    ~TfZvForm() override;

    QTimer *tmr = nullptr; // disabled, 50 ms, no handler here

    // Shows the window modally and returns its modal result.
    int ShowModal();
    int ModalResult() const { return m_modalResult; }
    // A non-zero result closes a modal window, as a button with that result does.
    void SetModalResult(int result);
    bool IsModal() const { return m_loop != nullptr; }

    // Creates a window of class F without owner, shows it modally, frees it.
    template <class F>
    static int ShowModalForm()
    {
        F form;
        return form.ShowModal();
    }

    // Brings the window to the front (the answer to the activation request).
    virtual void ActivateInstance();
    // Key presses of the window and of its controls arrive here first; true when
    // handled. The close key comes wherever in the window it lands.
    virtual bool FormKeyDown(QKeyEvent *event);
    virtual void FormShow();
    virtual void DoShow() {}

    // The default font of the program's windows (Tahoma, 11 pixels, or the nearest face).
    static QFont DefaultFont();
    // The activation target: the modal window that is open, else the given main window.
    static void DispatchActivation(QWidget *mainWindow);
    // The window manager's frame around the window; before it is mapped, an
    // allowance for a title bar and borders.
    QMargins FrameEstimate() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The result without closing: a button handler may still change it.
    int m_modalResult = mrNone;

private:
    QEventLoop *m_loop = nullptr;
};

// True for Ctrl+W with no other modifier, also for the W key of a layout that has
// no Latin letter there (its scan code).
bool IsCloseShortcut(const QKeyEvent *event);
