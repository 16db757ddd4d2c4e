/*
 * Builds the dialog for one reference-book entry, which has a title, a description and a folder
 * mark. LoadData copies the entry set by SetDirectory into the widgets and keeps a copy of the
 * texts as shown. SaveData writes back only the texts the user changed, so an untouched title or
 * description keeps its stored form. The folder mark is written on every save. With no entry set,
 * both methods leave the widgets and the entry alone.
 */
#include "ufDirectoryParams.h"

#include "Controls/TextLimit.h"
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
    // The title may be at most as long as its stored column, MaxTitleLength characters.
    eTitle->setMaxLength(MaxTitleLength);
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

void TfDirectoryParams::LoadData()
{
    // The limit is for what the user types or pastes: a longer stored text is shown whole.
    QObject::disconnect(m_descriptionLimit);
    if (m_entry) {
        eTitle->setText(m_entry->Title);
        // The description is stored with CRLF line breaks; the edit box shows them as plain LF.
        eDesc->setPlainText(QString(m_entry->Description).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        m_shownTitle = eTitle->text();
        m_shownDesc = eDesc->toPlainText();
        cbIsFolder->setChecked(m_entry->IsFolder);
        setWindowTitle(QStringLiteral("Реквизиты: ") + m_entry->Title);
        eTitle->setFocus();
    }
    // The limit is set only after loading, so it applies to typing and pasting, not to the loaded
    // text.
    m_descriptionLimit = LimitStoredLength(eDesc, MaxDescriptionLength);
}

void TfDirectoryParams::SaveData()
{
    if (!m_entry)
        return;
    if (eTitle->text() != m_shownTitle)
        m_entry->Title = eTitle->text();
    if (eDesc->toPlainText() != m_shownDesc)
        m_entry->Description = eDesc->toPlainText().replace(QLatin1String("\n"), QLatin1String("\r\n"));
    m_entry->IsFolder = cbIsFolder->isChecked();
}
