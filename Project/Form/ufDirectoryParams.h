#pragma once
// The dialog of one reference-book entry: title, description and folder mark.
// It changes the entry in memory only; the caller stores it.
#include "ufSimpleDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TDirectory;

class TfDirectoryParams : public TfSimpleDialog {
    Q_OBJECT
public:
    explicit TfDirectoryParams(QWidget *parent = nullptr);

    static constexpr int MaxDescriptionLength = 1000;
    static constexpr int MaxTitleLength = 4000; // the column's width

    void SetDirectory(TDirectory *Entry) { m_entry = Entry; }

    QLabel *lblTitle = nullptr;
    QLineEdit *eTitle = nullptr;
    QLabel *lblDesc = nullptr;
    QPlainTextEdit *eDesc = nullptr;
    QCheckBox *cbIsFolder = nullptr;

protected:
    void LoadData() override;
    void SaveData() override;

private:
    TDirectory *m_entry = nullptr;
    QMetaObject::Connection m_descriptionLimit;
    QString m_shownTitle, m_shownDesc; // as loaded: texts left as they were are kept as stored
};
