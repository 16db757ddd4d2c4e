#pragma once
// The program's own small dialogs of the rich-text actions, for what Qt has no
// standard dialog of: table size and properties, paragraph, paragraph border,
// hyperlink, symbol, picture size, find and replace.
#include "RichText/RichDocument.h"

#include <QDialog>
#include <QPointer>

class PageEditor;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace RvDialogs {
bool TableSize(QWidget *parent, int &rows, int &cols);
bool Paragraph(QWidget *parent, RichParaStyle &style);
bool ParaBorder(QWidget *parent, RichParaBorder &border);
bool TableProperties(QWidget *parent, RichTableProps &props, double &cellBorder);
bool Hyperlink(QWidget *parent, QString &text, QString &target);
// The chosen character, empty when cancelled.
QString Symbol(QWidget *parent);
bool PictureSize(QWidget *parent, QSizeF &size);
// The file to save to, "" when cancelled; a name typed without extension gets
// that of the chosen file type.
QString SaveFileName(QWidget *parent, const QString &title, const QString &filter);
} // namespace RvDialogs

// Find and replace in the attached editor; stays open beside the page.
class TfRvFindReplace : public QDialog {
    Q_OBJECT
public:
    explicit TfRvFindReplace(QWidget *parent = nullptr);
    void setEditor(PageEditor *editor) { m_editor = editor; }
    void showFor(bool replace);
    // The next match after the caret, selected; false (and a message) when none.
    bool findNext(bool quiet = false);
    void replaceOne();
    int replaceAll();
    bool hasText() const;

    QLineEdit *edFind, *edReplace;
    QCheckBox *cbCase, *cbWhole;
    QLabel *lbReplace;
    QPushButton *btnFind, *btnReplace, *btnReplaceAll;

private:
    QTextDocument::FindFlags flags() const;
    QPointer<PageEditor> m_editor;
};

namespace RvDialogs {
TfRvFindReplace *CreateFindReplace(QWidget *parent);
void SetFindEditor(TfRvFindReplace *dialog, PageEditor *editor);
// Repeats the last search; false when there is nothing to repeat.
bool FindNext(TfRvFindReplace *dialog);
void ShowFindReplace(TfRvFindReplace *dialog, bool replace);
} // namespace RvDialogs
