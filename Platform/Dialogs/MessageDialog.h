#pragma once
// The standard message box: an icon chosen by the type, the message text, a row
// of buttons with Russian texts and a Russian caption by type. Closing the box
// by its close box gives the Cancel result; Esc presses the cancel button.
//
// Test hook: while a message-box answerer is set (SetMessageBoxAnswerer), no box
// is shown at all. Every box of the program, the standard one (MessageDlg) and the
// program's own (TZvDialog::Execute), hands the answerer a MessageBoxRequest with
// the caption and the text it would show and returns the answer's result (and,
// for a box with a check box, the answer's check-box state).
#include "Dialogs/ModalResult.h"

#include <QDialog>
#include <QString>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

enum TMsgDlgType : int { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : int {
    mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp
};

// A set of buttons: mbOK, mbYes | mbNo | mbCancel, ...
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(TMsgDlgBtn b) : m_bits(1u << b) {}
    constexpr bool Contains(TMsgDlgBtn b) const { return (m_bits & (1u << b)) != 0; }
    constexpr bool IsEmpty() const { return m_bits == 0; }
    constexpr TMsgDlgButtons operator|(TMsgDlgButtons o) const { return FromBits(m_bits | o.m_bits); }
    constexpr bool operator==(const TMsgDlgButtons &) const = default;

private:
    static constexpr TMsgDlgButtons FromBits(unsigned bits)
    {
        TMsgDlgButtons b;
        b.m_bits = bits;
        return b;
    }
    unsigned m_bits = 0;
};
constexpr TMsgDlgButtons operator|(TMsgDlgBtn a, TMsgDlgBtn b) { return TMsgDlgButtons(a) | b; }

// "&Да", "&Нет", "OK", "Отмена", ...
QString MsgDlgButtonText(TMsgDlgBtn b);
// The modal result of a button; mrNone for the help button.
int MsgDlgButtonResult(TMsgDlgBtn b);
// "Предупреждение", "Ошибка", "Информация", "Подтверждение"; a custom box takes ApplicationTitle().
QString MsgDlgCaption(TMsgDlgType t);

// The application's title; the program file's name until it is set.
QString ApplicationTitle();
void SetApplicationTitle(const QString &title);

// The button Enter presses unless another is named: OK, else Yes, else Retry
// (mbHelp, that is none, when the set has none of them).
TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons buttons);

class MessageDialogWindow : public QDialog {
    Q_OBJECT
public:
    MessageDialogWindow(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, QWidget *parent = nullptr);
    // defaultButton: the button Enter presses, when the box has it.
    MessageDialogWindow(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton,
                        QWidget *parent = nullptr);

    TMsgDlgType DlgType() const { return m_type; }
    QLabel *TextLabel() const { return m_text; }
    QPushButton *Button(TMsgDlgBtn b) const; // nullptr when the box has no such button
    // Adds a control below the row of buttons, at the left.
    void AddBottomWidget(QWidget *w);

    void reject() override; // the close box: Cancel

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TMsgDlgType m_type;
    QLabel *m_text = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QPushButton *m_buttons[mbHelp + 1] = {};
    QPushButton *m_cancelButton = nullptr;
};

// The box is built but not shown; the caller owns it.
MessageDialogWindow *CreateMessageDialog(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons);
// Shows the standard box modally and returns the result of the button that closed it;
// an empty caption is the type's.
int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, const QString &caption = {});
// The same with the button that Enter presses named, e.g. mbNo for a question
// whose Yes does something risky.
int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton,
               const QString &caption = {});

struct MessageBoxRequest {
    QString Caption;
    QString Text;
    TMsgDlgType Type = mtCustom;
    TMsgDlgButtons Buttons;
    QString CheckCaption; // empty: the box has no check box
    bool Checked = false;
    int AutoCloseSeconds = 0;
    TMsgDlgBtn Default = mbOK; // the button Enter presses
};
struct MessageBoxAnswer {
    int Result = mrOk;
    bool Checked = false;
};
using MessageBoxAnswerer = std::function<MessageBoxAnswer(const MessageBoxRequest &)>;

// Sets the answerer (an empty one shows boxes again); returns the one set before.
MessageBoxAnswerer SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
const MessageBoxAnswerer &CurrentMessageBoxAnswerer();
