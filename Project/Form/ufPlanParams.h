#pragma once
// The dialog of one plan element: title, description and, for topics, the
// hours and the hours of control work. It changes the element in memory only;
// the caller stores it.
#include "ufSimpleDialog.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TPlanElement;
class TSpinEdit;

class TfPlanParams : public TfSimpleDialog {
    Q_OBJECT
public:
    explicit TfPlanParams(QWidget *parent = nullptr);

    // Opens the dialog for the element; true when it ended with OK and the
    // element holds the entered values.
    static bool Execute(TPlanElement *Element);

    // The element to edit (not owned); also names and hides the hours fields
    // as the main table's hours columns are named and hidden.
    void SetElement(TPlanElement *Element);
    TPlanElement *Element() const { return m_element; }

    QLabel *lblTitle = nullptr;
    QLineEdit *eTitle = nullptr;
    QLabel *lblDesc = nullptr;
    QPlainTextEdit *eDesc = nullptr;
    QLabel *lblHours = nullptr;
    TSpinEdit *eHours = nullptr;
    QLabel *lblCheckHours = nullptr;
    TSpinEdit *eCheckHours = nullptr;

    bool FormKeyDown(QKeyEvent *event) override;

protected:
    void LoadData() override;
    void SaveData() override;

private:
    TPlanElement *m_element = nullptr;
};
