#pragma once
// The spelling dialog: one misspelled word of a page at a time, with the
// suggestions of every dictionary; ignore, ignore all, change, change all, add.
#include "ufZvForm.h"

#include <memory>

class PageEditor;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TSpellChecker;
class TSpellCheckWalk;

class TfSpellCheck : public TfZvForm {
    Q_OBJECT
public:
    TfSpellCheck(PageEditor *editor, TSpellChecker *checker);
    ~TfSpellCheck() override;

    // Finds the first misspelled word; false when the page has none.
    bool Start();
    // The walk reached the end of the page.
    bool Finished() const { return m_finished; }
    QString CurrentWord() const;

    QLabel *lblTxt = nullptr;
    QLineEdit *edtWord = nullptr;
    QLabel *lblCmb = nullptr;
    QComboBox *cmbReplace = nullptr;
    QListWidget *lstSuggestions = nullptr;
    QPushButton *btnIgnore = nullptr, *btnIgnoreAll = nullptr, *btnChange = nullptr, *btnChangeAll = nullptr,
                *btnAdd = nullptr, *btnCancel = nullptr;

    void btnIgnoreClick();
    void btnIgnoreAllClick();
    void btnChangeClick();
    void btnChangeAllClick();
    void btnAddClick();

protected:
    bool FormKeyDown(QKeyEvent *event) override;

private:
    void showWord();
    void advance();
    PageEditor *m_editor;
    TSpellChecker *m_checker;
    std::unique_ptr<TSpellCheckWalk> m_walk;
    bool m_finished = false;
};
