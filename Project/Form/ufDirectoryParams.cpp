#include "ufDirectoryParams.h"

#include "uDirectory.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TfDirectoryParams::TfDirectoryParams(QWidget *parent) : TfSimpleDialog(parent)
{
    setWindowTitle(QStringLiteral("Реквизиты записи справочника"));
    CreateTitleAndDescription(lblTitle, eTitle, lblDesc, eDesc);
    eTitle->setMaxLength(MaxTitleLength);
    connect(eDesc, &QPlainTextEdit::textChanged, this, &TfDirectoryParams::limitDescription);
    cbIsFolder = new QCheckBox(QStringLiteral("Папка"), grp);
    cbIsFolder->setObjectName(QStringLiteral("cbIsFolder"));

    auto *grid = new QGridLayout(grp);
    grid->addWidget(lblTitle, 0, 0);
    grid->addWidget(eTitle, 1, 0);
    grid->addWidget(lblDesc, 2, 0);
    grid->addWidget(eDesc, 3, 0);
    grid->setRowStretch(3, 1);
    grid->addWidget(cbIsFolder, 4, 0);
    setTabOrder(eTitle, eDesc);
    setTabOrder(eDesc, cbIsFolder);
    setTabOrder(cbIsFolder, btnOk);
    setTabOrder(btnOk, btnCancel);

    SetFontSizeFromSettings();
    setMinimumSize(584 - 8, 492 - 34);
    resize(576, 458);
}

void TfDirectoryParams::limitDescription()
{
    // The memo takes at most MaxDescriptionLength characters, typed or pasted.
    const QString text = eDesc->toPlainText();
    if (text.size() <= MaxDescriptionLength)
        return;
    QTextCursor c = eDesc->textCursor();
    const int pos = std::min(c.position(), MaxDescriptionLength);
    QSignalBlocker block(eDesc);
    eDesc->setPlainText(text.left(MaxDescriptionLength));
    c = eDesc->textCursor();
    c.setPosition(pos);
    eDesc->setTextCursor(c);
}

void TfDirectoryParams::LoadData()
{
    if (!m_entry)
        return;
    eTitle->setText(m_entry->Title);
    eDesc->setPlainText(QString(m_entry->Description).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    cbIsFolder->setChecked(m_entry->IsFolder);
    setWindowTitle(QStringLiteral("Реквизиты: ") + m_entry->Title);
    eTitle->setFocus();
}

void TfDirectoryParams::SaveData()
{
    if (!m_entry)
        return;
    m_entry->Title = eTitle->text();
    m_entry->Description = eDesc->toPlainText().replace(QLatin1String("\n"), QLatin1String("\r\n"));
    m_entry->IsFolder = cbIsFolder->isChecked();
}
