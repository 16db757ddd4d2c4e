/*
 * Builds the dialog that saves a document to the library: a name field whose label is its buddy,
 * and a "show in folder" check box. SetDocumentName fills the name. LoadData clears the check box
 * and puts the focus in the name field.
 */
#include "ufLibSaveDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfLibSaveDialog::TfLibSaveDialog(QWidget *parent) : TfSimpleDialog(parent)
{
    setObjectName(QStringLiteral("fLibSaveDialog"));
    setWindowTitle(QStringLiteral("Сохранить документ в библиотеку"));
    lblName = new QLabel(QStringLiteral("Наименование документа:"), grp);
    edName = new QLineEdit(grp);
    edName->setObjectName(QStringLiteral("edName"));
    // As the buddy, the label's mnemonic moves the focus to the name field.
    lblName->setBuddy(edName);
    chkOpenDir = new QCheckBox(QStringLiteral("Показать в папке"), grp);
    chkOpenDir->setObjectName(QStringLiteral("chkOpenDir"));
    auto *layout = new QVBoxLayout(grp);
    layout->addWidget(lblName);
    layout->addWidget(edName);
    layout->addWidget(chkOpenDir);
    layout->addStretch(1);
    SetFontSizeFromSettings();
    resize(560, 170);
}

void TfLibSaveDialog::SetDocumentName(const QString &Name) { edName->setText(Name); }

void TfLibSaveDialog::LoadData()
{
    chkOpenDir->setChecked(false);
    edName->setFocus();
}
