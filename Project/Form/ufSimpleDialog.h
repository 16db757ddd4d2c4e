#pragma once
// The OK/Cancel dialog base: showing loads the edited object into the
// controls, OK writes them back and closes with the OK result.
#include "ufZvForm.h"

class QGroupBox;
class QPushButton;

class TfSimpleDialog : public TfZvForm {
    Q_OBJECT
public:
    explicit TfSimpleDialog(QWidget *parent = nullptr);

    QGroupBox *grp = nullptr;    // the content area
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;

protected:
    virtual void LoadData() {}
    virtual void SaveData() {}
    // Runs with the modal result already OK; an override may set it to mrNone to refuse.
    virtual void btnOkClick() { SaveData(); }
    void tmrTimer();
    // "FontSize" of the program's settings, held within 6 to 20; 10 when missing.
    // The form's font at that size.
    void SetFontSizeFromSettings();

private:
    void okClicked();
};
