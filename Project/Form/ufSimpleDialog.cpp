/*
 * Builds the OK/Cancel base dialog: the content group box takes all spare height above a row with
 * OK at the left and Cancel at the right. Showing runs the base show hook, then LoadData, then
 * starts the single-shot timer. Its timeout places the window again and turns any selection in the
 * focused edit into a caret at its start. OK sets the OK result before btnOkClick runs, so an
 * override can refuse by setting mrNone. FormKeyDown routes Enter and Escape to the two buttons.
 */
#include "ufSimpleDialog.h"

#include "uGlobals.h"
#include "uPlanElement.h"
#include "uZvKestrin.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

TfSimpleDialog::TfSimpleDialog(QWidget *parent) : TfZvForm(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 7, 4);
    layout->setSpacing(0);
    grp = new QGroupBox(this);
    grp->setObjectName(QStringLiteral("grp"));
    layout->addWidget(grp, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(48, 11, 40, 0);
    btnOk = new QPushButton(QStringLiteral("ОК"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Neither button becomes the default when it takes focus, because FormKeyDown chooses which
    // button Enter presses.
    for (QPushButton *b : {btnOk, btnCancel}) {
        // 100 x 30, larger only when a large font needs it.
        b->setMinimumSize(100, 30);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setAutoDefault(false);
    }
    buttons->addWidget(btnOk);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfSimpleDialog::okClicked);
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // The timer fires once after each FormShow that starts it and does not repeat.
    tmr->setSingleShot(true);
    connect(tmr, &QTimer::timeout, this, &TfSimpleDialog::tmrTimer);

    resize(522, 181);
}

QRect TfSimpleDialog::FitIntoArea(const QRect &wanted, const QSize &minimum, const QRect &area)
{
    // The size is first capped at the area and then raised to the minimum, so the minimum wins.
    // Example: with area 0,0 1000×700 and wanted 600,100 600×400, the right edge 1199 is past 999,
    // so the rect moves to 400,100. With a minimum of 800×900 the bottom check first moves the
    // rect up; the top check then puts it back at 0 and leaves the bottom outside.
    QRect r(wanted.topLeft(), wanted.size().boundedTo(area.size()).expandedTo(minimum));
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

void TfSimpleDialog::KeepOnScreen()
{
    // This is the smallest client size the layout accepts; the current size is grown to it before
    // fitting.
    const QSize minimumClient = minimumSize().expandedTo(minimumSizeHint());
    QRect client(geometry().topLeft(), size().expandedTo(minimumClient));
    const bool placed = testAttribute(Qt::WA_Moved);
    QScreen *s = nullptr;
    // With WA_Moved set, the window has already been placed, by this method or by a move. It then
    // uses the screen under its centre and is only kept inside that screen, never re-centred.
    if (!placed) {
        // Not placed yet: on the screen of the window it opens over.
        QWidget *owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
        s = owner && owner != this ? owner->screen() : screen();
    } else {
        s = QGuiApplication::screenAt(geometry().center());
    }
    if (!s)
        s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    const QMargins frame = FrameEstimate();
    QRect wanted = client.marginsAdded(frame);
    if (!placed)
        wanted.moveCenter(area.center());
    const QSize minimum = minimumClient.grownBy(frame);
    // Fitting works on the outer rectangle, and the result is turned back into a client rectangle.
    // setGeometry is skipped when nothing changed.
    const QRect fitted = FitIntoArea(wanted, minimum, area).marginsRemoved(frame);
    if (fitted != geometry())
        setGeometry(fitted);
    setAttribute(Qt::WA_Moved); // placed: later checks only keep it inside
}

void TfSimpleDialog::showEvent(QShowEvent *event)
{
    // The window system sends spontaneous shows, such as restoring a minimised window; only shows
    // the program asks for place the window.
    if (!event->spontaneous())
        KeepOnScreen();
    TfZvForm::showEvent(event);
}

void TfSimpleDialog::okClicked()
{
    // The result is already OK when btnOkClick runs; the window closes only if the result is still
    // not mrNone afterwards.
    m_modalResult = mrOk;
    btnOkClick();
    if (m_modalResult != mrNone)
        SetModalResult(m_modalResult);
}

void TfSimpleDialog::FormShow()
{
    TfZvForm::FormShow();
    LoadData();
    tmr->start();
}

void TfSimpleDialog::tmrTimer()
{
    tmr->stop();
    // The frame of the window manager is known by now.
    KeepOnScreen();
    QWidget *w = focusWidget();
    // A spin box keeps its text in an inner line edit, so the selection handling below works on
    // that edit.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        w = spin->findChild<QLineEdit *>();
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        if (edit->hasSelectedText()) {
            const int start = edit->selectionStart();
            edit->deselect();
            // This collapses the selection to a caret at its start, so the first key typed does
            // not replace preselected text.
            edit->setCursorPosition(start);
        }
    } else if (auto *text = qobject_cast<QTextEdit *>(w)) {
        QTextCursor c = text->textCursor();
        // setPosition with the default move mode drops the anchor, which leaves the caret where
        // the selection began.
        c.setPosition(c.selectionStart());
        text->setTextCursor(c);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
        QTextCursor c = plain->textCursor();
        c.setPosition(c.selectionStart());
        plain->setTextCursor(c);
    }
}

bool TfSimpleDialog::FormKeyDown(QKeyEvent *event)
{
    if (TfZvForm::FormKeyDown(event))
        return true;
    // The keypad flag alone still counts as no modifier, so the numeric Enter key acts like
    // Return.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain)
        return false;
    QWidget *focus = focusWidget();
    // Text and memo edits keep Return for their own new lines.
    const bool wantsReturn = qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus);
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !wantsReturn) {
        // Return on a focused Cancel cancels; otherwise it presses OK when OK is enabled. The key
        // is consumed either way.
        if (focus == btnCancel)
            btnCancel->click();
        else if (btnOk->isEnabled())
            btnOk->click();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        btnCancel->click();
        return true;
    }
    return false;
}

void TfSimpleDialog::SetFontSizeFromSettings()
{
    QFont f = font();
    f.setPixelSize(PointsToPixels(ProgramFontSize()));
    setFont(f);
}

void TfSimpleDialog::CreateTitleAndDescription(QLabel *&lblTitle, QLineEdit *&eTitle, QLabel *&lblDesc,
                                               QPlainTextEdit *&eDesc)
{
    lblTitle = new QLabel(QStringLiteral("Название"), grp);
    eTitle = new QLineEdit(grp);
    eTitle->setObjectName(QStringLiteral("eTitle"));
    lblTitle->setBuddy(eTitle);
    lblDesc = new QLabel(QStringLiteral("Описание"), grp);
    eDesc = new QPlainTextEdit(grp);
    eDesc->setObjectName(QStringLiteral("eDesc"));
    // Tab moves on to the next control instead of being typed into the description.
    eDesc->setTabChangesFocus(true);
    lblDesc->setBuddy(eDesc);
}
