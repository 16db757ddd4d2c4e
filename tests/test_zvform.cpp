// The base window: Ctrl+W, the show hook, the spare timer, modal showing and activation.
#include "ufZvForm.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Counts DoShow calls so the test can see the hook run on every show.
class TCountingForm : public TfZvForm {
public:
    int Shown = 0;
    void DoShow() override { ++Shown; }
};

// A form that closes itself with OK once shown.
class TOkForm : public TfZvForm {
public:
    void DoShow() override
    {
        // Deferred to the event loop so the result is set once the modal loop is running, not
        // while the window is still being shown.
        QTimer::singleShot(0, this, [this] { SetModalResult(mrOk); });
    }
};

// A form that closes itself by Ctrl+W typed into its edit box.
class TCtrlWForm : public TfZvForm {
public:
    TCtrlWForm() { edit = new QLineEdit(this); }
    QLineEdit *edit;
    void DoShow() override
    {
        // The key is sent to the child edit box, so the shortcut must work from a focused child,
        // not only from the form.
        QTimer::singleShot(0, this, [this] { QTest::keyClick(edit, Qt::Key_W, Qt::ControlModifier); });
    }
};
} // namespace

// Each combination is tried on the form itself and on a focused child edit box. Only Ctrl with no
// Shift or Alt closes the window, with W or with the Russian layout's key for it.
TEST(BaseWindow, CtrlWClosesOtherCombinationsDoNot)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool closes;
        const char *name;
    } cases[] = {
        {Qt::Key_W, Qt::ControlModifier, true, "Ctrl+W"},
        {0x0426, Qt::ControlModifier, true, "Ctrl+W in the Russian layout"},
        {Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, false, "Ctrl+Shift+W"},
        {Qt::Key_W, Qt::ControlModifier | Qt::AltModifier, false, "Ctrl+Alt+W"},
        {Qt::Key_W, Qt::NoModifier, false, "W"},
        {Qt::Key_Q, Qt::ControlModifier, false, "Ctrl+Q"},
    };
    for (const Case &c : cases) {
        for (bool inChild : {false, true}) {
            TfZvForm form;
            auto *edit = new QLineEdit(&form);
            form.show();
            if (inChild) {
                form.activateWindow();
                edit->setFocus();
            }
            QWidget *target = inChild ? static_cast<QWidget *>(edit) : &form;
            // The Russian-layout case carries the letter ц as its text, as a real key press in
            // that layout would.
            QKeyEvent press(QEvent::KeyPress, c.key, c.mods, c.key == 0x0426 ? QStringLiteral("ц") : QString());
            QApplication::sendEvent(target, &press);
            // Closing is judged by visibility: a closed form is no longer visible.
            EXPECT_EQ(!form.isVisible(), c.closes) << c.name << (inChild ? " in the edit box" : "");
        }
    }
}

TEST(BaseWindow, LookShowHookAndSpareTimer)
{
    TCountingForm form;
    // Construction sets the default size and an 11-pixel font, and creates tmr with a 50 ms
    // interval without starting it.
    EXPECT_EQ(form.size(), QSize(622, 305));
    EXPECT_EQ(form.font().pixelSize(), 11);
    ASSERT_NE(form.tmr, nullptr);
    EXPECT_FALSE(form.tmr->isActive());
    EXPECT_EQ(form.tmr->interval(), 50);
    form.show();
    EXPECT_EQ(form.Shown, 1);
    form.hide();
    form.show();
    // Showing again after hide runs the hook again, so DoShow is not a one-time setup.
    EXPECT_EQ(form.Shown, 2);
}

TEST(BaseWindow, ShowModalFormReturnsTheResult)
{
    // ShowModalForm builds the given form type, runs it modally and returns its modal result.
    EXPECT_EQ(TfZvForm::ShowModalForm<TOkForm>(), mrOk);
    // Ctrl+W inside a modal window closes it with Cancel.
    EXPECT_EQ(TfZvForm::ShowModalForm<TCtrlWForm>(), mrCancel);
}

TEST(BaseWindow, ActivationRestoresAndPrefersTheModalWindow)
{
    TCountingForm main;
    main.show();
    main.showMinimized();
    // Activating a minimized window restores it, and a window minimized from the maximized state
    // comes back maximized.
    TfZvForm::DispatchActivation(&main);
    EXPECT_FALSE(main.isMinimized());
    EXPECT_TRUE(main.isVisible());
    // A maximised window comes back maximised.
    main.showMaximized();
    main.showMinimized();
    TfZvForm::DispatchActivation(&main);
    EXPECT_FALSE(main.isMinimized());
    EXPECT_TRUE(main.isMaximized());

    // While a modal window is open, it is the one brought to the front.
    QWidget *activated = nullptr;
    // Records which window received ActivateInstance; from inside its own modal loop it asks to
    // activate the main window and then closes itself with OK.
    struct TModal : TfZvForm {
        QWidget **seen;
        QWidget *mainWindow;
        void ActivateInstance() override
        {
            *seen = this;
            TfZvForm::ActivateInstance();
        }
        void DoShow() override
        {
            QTimer::singleShot(0, this, [this] {
                TfZvForm::DispatchActivation(mainWindow);
                SetModalResult(mrOk);
            });
        }
    } modal;
    modal.seen = &activated;
    modal.mainWindow = &main;
    main.showMinimized();
    EXPECT_EQ(modal.ShowModal(), mrOk);
    EXPECT_EQ(activated, &modal);
    // The activation went to the modal window, so the main window stays minimized.
    EXPECT_TRUE(main.isMinimized());
}
