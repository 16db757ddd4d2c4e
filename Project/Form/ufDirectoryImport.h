#pragma once
// The quick insert of the reference book: one entry per line typed or pasted,
// "+" before a line makes a folder; OK stores them in the shown folder.
#include "ufSimpleDialog.h"

class QLabel;
class QPlainTextEdit;
class TDirectoryList;

class TfDirectoryImport : public TfSimpleDialog {
    Q_OBJECT
public:
    explicit TfDirectoryImport(QWidget *parent = nullptr);

    // The shown folder's entries (not owned); the new entries are appended to it.
    void SetList(TDirectoryList *List) { m_list = List; }

    QLabel *lbl = nullptr;
    QPlainTextEdit *e = nullptr;

protected:
    void SaveData() override;

private:
    TDirectoryList *m_list = nullptr;
};
