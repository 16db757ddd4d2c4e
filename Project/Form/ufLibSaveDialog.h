#pragma once
// The name under which a page is saved into the document library, and whether
// its folder is shown afterwards.
#include "ufSimpleDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class TfLibSaveDialog : public TfSimpleDialog {
    Q_OBJECT
public:
    explicit TfLibSaveDialog(QWidget *parent = nullptr);

    QLabel *lblName = nullptr;
    QLineEdit *edName = nullptr;
    QCheckBox *chkOpenDir = nullptr;

    void SetDocumentName(const QString &Name);

protected:
    void LoadData() override;
};
