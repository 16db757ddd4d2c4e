#include "ufSimpleDialog.h"

#include "uGlobals.h"
#include "uPlanElement.h"
#include "uZvKestrin.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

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
    for (QPushButton *b : {btnOk, btnCancel}) {
        b->setFixedSize(100, 30);
        b->setAutoDefault(false);
    }
    buttons->addWidget(btnOk);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfSimpleDialog::okClicked);
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    tmr->setSingleShot(true);
    connect(tmr, &QTimer::timeout, this, &TfSimpleDialog::tmrTimer);

    resize(522, 181);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfSimpleDialog::okClicked()
{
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
    QWidget *w = focusWidget();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        w = spin->findChild<QLineEdit *>();
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        if (edit->hasSelectedText()) {
            const int start = edit->selectionStart();
            edit->deselect();
            edit->setCursorPosition(start);
        }
    } else if (auto *text = qobject_cast<QTextEdit *>(w)) {
        QTextCursor c = text->textCursor();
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
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain)
        return false;
    QWidget *focus = focusWidget();
    const bool wantsReturn = qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus);
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !wantsReturn) {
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
