#pragma once
// The dialog of the work-programme card: the teacher, the textbook and the
// programme's title on three tabs. OK stores the card in the database; the
// card in memory takes the entered values only once they are stored.
#include "ufSimpleDialog.h"
#include "uUser.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class TSpinEdit;

class TfUserParams : public TfSimpleDialog {
    Q_OBJECT
public:
    explicit TfUserParams(QWidget *parent = nullptr);

    // The card being edited (not owned).
    TUser *User = nullptr;

    // Tab indexes of the tab control.
    static constexpr int tiUser = 0;
    static constexpr int tiBook = 1;
    static constexpr int tiPlan = 2;

    QTabWidget *tc = nullptr;
    QWidget *tsUser = nullptr;
    QWidget *tsBook = nullptr;
    QWidget *tsPlan = nullptr;
    QToolButton *btnHelp = nullptr;

    QLineEdit *eLastName = nullptr;
    QLineEdit *eFirstName = nullptr;
    QLineEdit *eSecondName = nullptr;
    QLineEdit *eDepartment = nullptr;
    QLineEdit *eDegree = nullptr;
    QComboBox *cbCategory = nullptr;
    TSpinEdit *eExperience = nullptr;
    QLineEdit *eBookTitle = nullptr;
    QLineEdit *eBookStatus = nullptr;
    QPlainTextEdit *eUMKTitle = nullptr;

    // Activates the tab after (or before) the current one, wrapping around.
    void SelectNextTab(bool Forward);
    void ClickTab(int Index);
    bool FormKeyDown(QKeyEvent *event) override;

protected:
    void LoadData() override;
    // The controls into the edited copy of the card.
    void SaveData() override;
    // Stores the edited copy; the dialog closes only when that succeeded.
    void btnOkClick() override;

private:
    void btnHelpClick();
    TUser m_edited;
};

// Edits CurrentUser in the card dialog.
void ShowUserParams();
