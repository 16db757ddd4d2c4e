/*
 * Builds the program's modal message box and the texts it uses: button captions, button results
 * and captions by type. MessageDlg hands the request to the installed answerer when there is one
 * and otherwise runs a MessageDialogWindow with exec. The window puts an icon and the message on
 * top, then one button per member of the set. A button with a result closes the box with that
 * result. The title and the answerer live in function-local statics.
 */
#include "Dialogs/MessageDialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBoundaryFinder>

namespace {
QString &applicationTitle()
{
    // Empty means unset; ApplicationTitle then falls back to the program file's name.
    static QString title;
    return title;
}

MessageBoxAnswerer &answerer()
{
    static MessageBoxAnswerer a;
    return a;
}

// The text with every run that has no place to break a line (a path, an excerpt
// without blanks) made breakable after each of its characters, so that a wrapped
// line never runs past the box.
QString breakableText(const QString &text)
{
    // Example: a 40-character path with no break opportunity becomes its 40 graphemes with 39
    // zero-width spaces between them; runs of up to 20 are kept as they are.
    constexpr qsizetype kLongRun = 20;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    QString out;
    qsizetype start = 0;
    // toNextBoundary returns -1 past the last boundary, which ends the loop.
    for (qsizetype end = lines.toNextBoundary(); end > 0; end = lines.toNextBoundary()) {
        const QString run = text.mid(start, end - start);
        if (run.size() <= kLongRun) {
            out += run;
        } else {
            // Grapheme boundaries keep a surrogate pair or a letter with its combining marks
            // together.
            QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, run);
            qsizetype from = 0;
            for (qsizetype to = letters.toNextBoundary(); to > 0; to = letters.toNextBoundary()) {
                out += run.mid(from, to - from);
                if (to < run.size())
                    out += QChar(0x200B); // zero-width space: a place to break
                from = to;
            }
        }
        start = end;
    }
    return out;
}

QStyle::StandardPixmap iconOf(TMsgDlgType t)
{
    switch (t) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    case mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    // Not reached from the constructor, which adds no icon for mtCustom.
    default: return QStyle::SP_CustomBase;
    }
}
} // namespace

QString MsgDlgButtonText(TMsgDlgBtn b)
{
    switch (b) {
    case mbYes: return QStringLiteral("&Да");
    case mbNo: return QStringLiteral("&Нет");
    case mbOK: return QStringLiteral("OK");
    case mbCancel: return QStringLiteral("Отмена");
    case mbAbort: return QStringLiteral("П&рервать");
    case mbRetry: return QStringLiteral("&Повторить");
    case mbIgnore: return QStringLiteral("Про&должить");
    case mbAll: return QStringLiteral("&Все");
    case mbNoToAll: return QStringLiteral("Н&ет для всех");
    case mbYesToAll: return QStringLiteral("Д&а для всех");
    case mbHelp: return QStringLiteral("&Справка");
    }
    // Reached only for a value outside the enum.
    return {};
}

int MsgDlgButtonResult(TMsgDlgBtn b)
{
    switch (b) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    // mbHelp has no result, so the constructor connects no click to it and it never closes the
    // box.
    case mbHelp: return mrNone;
    }
    return mrNone;
}

QString MsgDlgCaption(TMsgDlgType t)
{
    switch (t) {
    case mtWarning: return QStringLiteral("Предупреждение");
    case mtError: return QStringLiteral("Ошибка");
    case mtInformation: return QStringLiteral("Информация");
    case mtConfirmation: return QStringLiteral("Подтверждение");
    case mtCustom: break;
    }
    return ApplicationTitle();
}

QString ApplicationTitle()
{
    if (!applicationTitle().isEmpty())
        return applicationTitle();
    // completeBaseName drops only the last suffix: "/opt/x/tool.run" gives "tool".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void SetApplicationTitle(const QString &title) { applicationTitle() = title; }

MessageDialogWindow::MessageDialogWindow(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons,
                                         QWidget *parent)
    : MessageDialogWindow(msg, type, buttons, DefaultButtonOf(buttons), parent)
{
}

MessageDialogWindow::MessageDialogWindow(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons,
                                         TMsgDlgBtn defaultButton, QWidget *parent)
    : QDialog(parent), m_type(type)
{
    setWindowTitle(MsgDlgCaption(type));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    m_layout = new QVBoxLayout(this);
    // SetFixedSize keeps the dialog at its layout's size hint, so it grows when a bottom widget is
    // added later and the user cannot resize it.
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    if (type != mtCustom) {
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("Image"));
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon->setPixmap(style()->standardIcon(iconOf(type), nullptr, this).pixmap(size, size));
        icon->setAlignment(Qt::AlignTop);
        top->addWidget(icon, 0, Qt::AlignTop);
    }
    m_text = new QLabel(msg, this);
    m_text->setObjectName(QStringLiteral("Message"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Without a primary screen the text keeps its natural width.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Long lines wrap at half the screen's width.
        const int maxWidth = screen->availableGeometry().width() / 2;
        if (m_text->sizeHint().width() > maxWidth) {
            // Only an overlong text gets the zero-width spaces, so a short message is shown and
            // selected unchanged.
            m_text->setText(breakableText(msg));
            m_text->setWordWrap(true);
            m_text->setFixedWidth(maxWidth);
        }
    }
    top->addWidget(m_text, 1);
    m_layout->addLayout(top);
    m_layout->addSpacing(8);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // Buttons appear in enum order, Yes first and Help last, whatever order the set was built in.
    for (int i = mbYes; i <= mbHelp; ++i) {
        const auto b = static_cast<TMsgDlgBtn>(i);
        if (!buttons.Contains(b))
            continue;
        auto *btn = new QPushButton(MsgDlgButtonText(b), this);
        // The object name carries the enum index, e.g. btn2 for OK.
        btn->setObjectName(QStringLiteral("btn%1").arg(i));
        btn->setMinimumWidth(75);
        // With autoDefault off, Enter presses only the button made default below, not whichever
        // button has focus.
        btn->setAutoDefault(false);
        const int result = MsgDlgButtonResult(b);
        if (result != mrNone)
            connect(btn, &QPushButton::clicked, this, [this, result] { done(result); });
        // Indexed by the enum value so that Button() can look up by TMsgDlgBtn; unused slots stay
        // null.
        m_buttons[i] = btn;
        row->addWidget(btn);
    }
    row->addStretch(1);
    m_layout->addLayout(row);

    // DefaultButtonOf returns mbHelp when OK, Yes and Retry are all absent; a named default that
    // is not in the set gives null, and then no button is made default.
    if (QPushButton *btn = defaultButton == mbHelp ? nullptr : Button(defaultButton)) { // help: none
        btn->setDefault(true);
        btn->setFocus();
    }
    // The cancel button: Cancel, else No, else OK.
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK})
        if ((m_cancelButton = Button(b)))
            break;
}

QPushButton *MessageDialogWindow::Button(TMsgDlgBtn b) const { return m_buttons[b]; }

void MessageDialogWindow::AddBottomWidget(QWidget *w)
{
    // Parenting to the dialog gives it ownership of the widget.
    w->setParent(this);
    m_layout->addWidget(w, 0, Qt::AlignLeft);
}

// Gives mrCancel even when the box has no Cancel button.
void MessageDialogWindow::reject() { done(mrCancel); }

void MessageDialogWindow::keyPressEvent(QKeyEvent *event)
{
    // Without a cancel-type button, Escape is swallowed and the box stays open. With one, its
    // click closes the box with that button's result, e.g. mrNo for a Yes/No box.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_cancelButton)
            m_cancelButton->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

MessageDialogWindow *CreateMessageDialog(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return new MessageDialogWindow(msg, type, buttons);
}

TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons buttons)
{
    for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry})
        if (buttons.Contains(b))
            return b;
    return mbHelp;
}

int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, const QString &caption)
{
    return MessageDlg(msg, type, buttons, DefaultButtonOf(buttons), caption);
}

int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton,
               const QString &caption)
{
    const QString title = caption.isEmpty() ? MsgDlgCaption(type) : caption;
    if (const MessageBoxAnswerer &a = CurrentMessageBoxAnswerer()) {
        // The answerer's Result stands in for the pressed button; CheckCaption and
        // AutoCloseSeconds stay empty because this box has neither.
        return a({.Caption = title, .Text = msg, .Type = type, .Buttons = buttons, .CheckCaption = {},
                  .Checked = false, .AutoCloseSeconds = 0, .Default = defaultButton})
            .Result;
    }
    // On the stack: the box is destroyed when exec returns.
    MessageDialogWindow box(msg, type, buttons, defaultButton);
    box.setWindowTitle(title);
    return box.exec();
}

MessageBoxAnswerer SetMessageBoxAnswerer(MessageBoxAnswerer a)
{
    // The old answerer is moved out before the new one is moved in, so the caller gets back the
    // previous one to restore later.
    MessageBoxAnswerer previous = std::move(answerer());
    answerer() = std::move(a);
    return previous;
}

const MessageBoxAnswerer &CurrentMessageBoxAnswerer() { return answerer(); }
