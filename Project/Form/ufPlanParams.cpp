/*
 * A modal dialog that edits one plan element's title, description, hours and check hours. Execute
 * builds the dialog, SetElement binds the element and applies the column settings, and ShowModal
 * runs it; Execute returns true only for mrOk. LoadData copies the element into the controls and
 * SaveData copies them back, turning line ends between CR LF and LF.
 */
#include "ufPlanParams.h"

#include "Controls/SpinEdit.h"
#include "uFieldLengths.h"
#include "uGlobals.h"
#include "uPlanElement.h"
#include "uZvControlFunctions.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <climits>

namespace {
// Column numbers in the table settings, the same as colHours and colCheckHours of the main table;
// they choose which settings hide these fields and caption them.
constexpr int kHoursColumn = 4;
constexpr int kCheckHoursColumn = 5;

// A column caption as a label shows it: CR LF as a line break.
QString labelText(const QString &caption)
{
    // Copied first, because replace changes the string it is called on.
    QString s = caption;
    return s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}
} // namespace

TfPlanParams::TfPlanParams(QWidget *parent) : TfSimpleDialog(parent)
{
    setWindowTitle(QStringLiteral("Реквизиты"));

    CreateTitleAndDescription(lblTitle, eTitle, lblDesc, eDesc);
    eTitle->setMaxLength(FieldLength::PlanTitle);

    lblHours = new QLabel(QStringLiteral("Количество часов"), grp);
    eHours = new TSpinEdit(grp);
    eHours->setObjectName(QStringLiteral("eHours"));
    eHours->setRange(0, 5000);
    lblCheckHours = new QLabel(QStringLiteral("В том числе контрольных работ"), grp);
    eCheckHours = new TSpinEdit(grp);
    eCheckHours->setObjectName(QStringLiteral("eCheckHours"));
    eCheckHours->setRange(0, INT_MAX); // no upper limit; an emptied field still takes 0
    for (QLabel *l : {lblHours, lblCheckHours}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setWordWrap(true);
    }
    lblHours->setBuddy(eHours);
    lblCheckHours->setBuddy(eCheckHours);
    for (TSpinEdit *e : {eHours, eCheckHours}) {
        e->setFixedWidth(100);
        ControlEvents->HookSpinEditExit(e);
    }

    auto *grid = new QGridLayout(grp);
    grid->addWidget(lblTitle, 0, 0, 1, 2);
    grid->addWidget(eTitle, 1, 0, 1, 2);
    grid->addWidget(lblDesc, 2, 0, 1, 2);
    grid->addWidget(eDesc, 3, 0, 1, 2);
    // Only the description row takes extra height, so the memo grows with the dialog and the hours
    // rows keep their size.
    grid->setRowStretch(3, 1);
    grid->addWidget(lblHours, 4, 0);
    grid->addWidget(eHours, 4, 1);
    grid->addWidget(lblCheckHours, 5, 0);
    grid->addWidget(eCheckHours, 5, 1);
    grid->setColumnStretch(0, 1);

    setTabOrder(eTitle, eDesc);
    setTabOrder(eDesc, eHours);
    setTabOrder(eHours, eCheckHours);
    setTabOrder(eCheckHours, btnOk);
    setTabOrder(btnOk, btnCancel);

    SetFontSizeFromSettings();
    setMinimumSize(576, 458);
    resize(576, 458);
}

bool TfPlanParams::Execute(TPlanElement *Element)
{
    if (!Element)
        return false;
    // Lives on the stack, so it is destroyed on return; the element keeps only what SaveData
    // wrote.
    TfPlanParams dialog;
    dialog.SetElement(Element);
    return dialog.ShowModal() == mrOk;
}

void TfPlanParams::SetElement(TPlanElement *Element)
{
    m_element = Element;
    // A column hidden in the table hides both the label and its field. The label takes the
    // column's own caption, so a two-line header stays two lines here.
    auto apply = [](int column, QLabel *label, QWidget *edit) {
        const bool visible = TabOptions->Visible(ColumnSectionPrefix, column);
        label->setVisible(visible);
        edit->setVisible(visible);
        label->setText(labelText(TabOptions->Caption(ColumnSectionPrefix, column)));
    };
    apply(kHoursColumn, lblHours, eHours);
    apply(kCheckHoursColumn, lblCheckHours, eCheckHours);
}

void TfPlanParams::LoadData()
{
    if (!m_element)
        return;
    eTitle->setText(m_element->Title);
    QString description = m_element->Description;
    eDesc->setPlainText(description.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    eHours->setValue(m_element->Hours);
    eCheckHours->setValue(m_element->CheckHours);
    setWindowTitle(QStringLiteral("Реквизиты: ") + m_element->Title);
    // Programmes and sections show their hours but cannot edit them; a row of any other kind can
    // edit both fields.
    const bool hoursEditable = m_element->Kind != pekProgramme && m_element->Kind != pekSection;
    eHours->setEnabled(hoursEditable);
    eCheckHours->setEnabled(hoursEditable);
    eTitle->setFocus();
}

void TfPlanParams::SaveData()
{
    if (!m_element)
        return;
    // A value still being typed counts as entered.
    eHours->interpretText();
    // Both fields are read before saving, so a number still being typed in the check hours field
    // is not lost.
    eCheckHours->interpretText();
    m_element->Title = eTitle->text();
    // Stored text keeps CR LF line ends, as the in-place editor writes them.
    m_element->Description = eDesc->toPlainText().replace(QLatin1String("\n"), QLatin1String("\r\n"));
    m_element->DescriptionRead = true;
    m_element->Hours = eHours->value();
    m_element->CheckHours = eCheckHours->value();
}

bool TfPlanParams::FormKeyDown(QKeyEvent *event)
{
    // The keypad flag is masked, so Ctrl with the keypad's Enter key matches ControlModifier and
    // also confirms.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Plain Enter makes a new line in the description; Ctrl+Enter is OK everywhere.
    if (mods == Qt::ControlModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        btnOk->click();
        return true;
    }
    return TfSimpleDialog::FormKeyDown(event);
}
