#pragma once
// The OK/Cancel dialog base: showing loads the edited object into the
// controls, OK writes them back and closes with the OK result.
#include "ufZvForm.h"

#include <QMargins>
#include <QRect>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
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

    // The frame rectangle of a window that wants `wanted` within `area`: as wanted
    // when it fits, else moved into the area, and shrunk to the area
    // where `minimum` allows; a window larger than the area even at its minimum
    // keeps its top-left corner (and title) in the area.
    static QRect FitIntoArea(const QRect &wanted, const QSize &minimum, const QRect &area);
    // Keeps the whole window, frame included, inside the available area of its
    // screen; a window nobody has placed yet is centred there first.
    void KeepOnScreen();

protected:
    void showEvent(QShowEvent *event) override;
    virtual void LoadData() {}
    virtual void SaveData() {}
    // Runs with the modal result already OK; an override may set it to mrNone to refuse.
    virtual void btnOkClick() { SaveData(); }
    void tmrTimer();
    // "FontSize" of the program's settings, held within 6 to 20; 10 when missing.
    // The form's font at that size.
    void SetFontSizeFromSettings();
    // The "Название" line and the "Описание" memo in the content area, with their labels.
    void CreateTitleAndDescription(QLabel *&lblTitle, QLineEdit *&eTitle, QLabel *&lblDesc, QPlainTextEdit *&eDesc);

private:
    void okClicked();
};
