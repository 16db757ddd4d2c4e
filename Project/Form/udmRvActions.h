#pragma once
// The shared rich-text actions of the document pages, made once for the whole
// run: captions, hints, shortcuts and pictures by category, the editor they act
// on (AttachEditor), and their enabled and checked states following that
// editor's caret and selection.
#include "RichText/PageEditor.h"
#include "RichText/RichDocument.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QMenu;
class QWidget;
class TfRvFindReplace;

class TdmRvActions : public QObject {
    Q_OBJECT
public:
    explicit TdmRvActions(QObject *parent = nullptr);
    ~TdmRvActions() override;

    // Every action of the list, in list order (the plain actSplitTable last).
    QList<QAction *> ActionList1;
    // The category of a rich-text action ("RVE Edit", ...); empty for a plain one.
    static QString Category(const QAction *a);
    // The action of that name, or nullptr.
    QAction *Find(const QString &name) const;

    QAction *rvActionOpen1, *rvActionSave1, *rvActionExport1;
    QAction *rvActionCut1, *rvActionCopy1, *rvActionPaste1, *rvActionPasteSpecial1, *rvActionSelectAll1,
        *rvActionUndo1, *rvActionRedo1, *rvActionFind1, *rvActionFindNext1, *rvActionReplace1, *rvActionCharCase1;
    QAction *rvActionFontEx1, *rvActionFontBold1, *rvActionFontItalic1, *rvActionFontUnderline1,
        *rvActionFontStrikeout1, *rvActionFontGrow1, *rvActionFontShrink1, *rvActionFontGrowOnePoint1,
        *rvActionFontShrinkOnePoint1, *rvActionFontAllCaps1, *rvActionFontOverline1, *rvActionFontColor1,
        *rvActionFontBackColor1, *rvActionSubscript1, *rvActionSuperscript1;
    QAction *rvActionParagraph1, *rvActionIndentInc1, *rvActionIndentDec1, *rvActionWordWrap1, *rvActionAlignLeft1,
        *rvActionAlignRight1, *rvActionAlignCenter, *rvActionAlignJustify1, *rvActionParaColor1,
        *rvActionLineSpacing1001, *rvActionLineSpacing1501, *rvActionLineSpacing2001, *rvActionParaBorder1;
    QAction *rvActionParaList1, *rvActionParaBullets1, *rvActionParaNumbering1;
    QAction *rvActionInsertFile1, *rvActionInsertPicture1, *rvActionInsertHLine1, *rvActionInsertHyperlink1,
        *rvActionInsertSymbol1;
    QAction *rvActionInsertTable1, *rvActionTableInsertRowsAbove1, *rvActionTableInsertRowsBelow1,
        *rvActionTableInsertColLeft1, *rvActionTableInsertColRight1, *rvActionTableDeleteRows1,
        *rvActionTableDeleteCols1, *rvActionTableDeleteTable1, *rvActionTableMergeCells1, *rvActionTableSplitCells1,
        *rvActionTableSelectTable1, *rvActionTableSelectRows1, *rvActionTableSelectCols1, *rvActionTableSelectCell1,
        *rvActionTableCellVAlignTop1, *rvActionTableCellVAlignMiddle1, *rvActionTableCellVAlignBottom1,
        *rvActionTableCellVAlignDefault1, *rvActionTableProperties1, *rvActionTableGrid1,
        *rvActionTableCellLeftBorder1, *rvActionTableCellRightBorder1, *rvActionTableCellTopBorder1,
        *rvActionTableCellBottomBorder1, *rvActionTableCellAllBorders1, *rvActionTableCellNoBorders1;
    QAction *rvActionColor1, *rvActionFillColor1, *rvActionInsertPageBreak1, *rvActionRemovePageBreak1,
        *rvActionItemProperties1, *rvActionBackground1, *rvActionShowSpecialCharacters1;
    QAction *rvActionTextRTL1, *rvActionTextLTR1, *rvActionParaRTL1, *rvActionParaLTR1;
    // "Разделить таблицу": a plain action; the window gives it its handler.
    QAction *actSplitTable;

    // False for the actions that only look at the document (copy, find, select,
    // save a copy, view settings): on a read-only page only these are enabled.
    bool EditsDocument(const QAction *a) const;

    // Every rich-text action works on Editor from now on (nullptr: none).
    void AttachEditor(PageEditor *Editor);
    PageEditor *Editor() const { return m_editor; }

    // Applies a font to the selection (or the caret) run by run: only the parts
    // named valid change, each run keeps its other properties. A size outside
    // 1..1638 points is refused (false).
    enum FontPart { fpName = 1, fpSize = 2 };
    bool ApplyFont(const QString &name, double size, int validParts);

    // Inserts a table of that size at the caret as the insert-table action does
    // after its question (the table-size picker's choice).
    void InsertTable(int rows, int cols);

    // A table inserted by the insert-table action: border width 0 round the
    // table, thin cell borders, collapsed spacing, cell padding 2.
    static void rvActionInsertTable1Inserting(RichTable &Table);

    // The sizes the font-size box offers, and the grow/shrink steps.
    static const QList<int> &FontSizes();

    // Questions the actions ask; tests put their own answers here.
    struct Dialogs {
        std::function<bool(QWidget *, QFont &)> font;
        std::function<QColor(QWidget *, const QColor &, const QString &)> color;
        std::function<QString(QWidget *, const QString &title, const QString &filter, bool save)> file;
        std::function<bool(QWidget *, int &rows, int &cols)> tableSize;
        std::function<bool(QWidget *, RichParaStyle &)> paragraph;
        std::function<bool(QWidget *, RichParaBorder &)> paraBorder;
        std::function<bool(QWidget *, RichTableProps &, double &cellBorder)> tableProps;
        std::function<bool(QWidget *, QString &text, QString &target)> hyperlink;
        std::function<QString(QWidget *)> symbol;
        std::function<bool(QWidget *, QSizeF &)> pictureSize;
        std::function<int(QWidget *, const QString &title, const QStringList &items)> choose; // -1 cancelled
        std::function<int(QWidget *, const QString &text)> ask; // mrYes, mrNo or mrCancel
    } dialogs;

signals:
    // A colour picker opened from an action, and closed again.
    void colorPickerShow(QAction *action);
    void colorPickerHide(QAction *action);

private:
    QAction *make(QAction *&slot, const char *name, const char *category, const QString &caption,
                  const QString &hint, int image, const QKeySequence &key = {}, bool checkable = false);
    void setupFileActions();
    void setupEditActions();
    void setupTextActions();
    void setupParagraphActions();
    void setupListActions();
    void setupInsertActions();
    void setupTableActions();
    void setupMiscActions();
    void setupBiDiActions();
    void setupDefaultDialogs();

    // States, after the Text Edit example: one update per kind of change.
    void updateAll();
    // The one enabled rule: on, an editor attached, and no edit of a read-only page.
    void enable(QAction *a, bool on);
    void formatChanged();
    void paragraphChanged();
    void tableChanged();
    void clipboardChanged();

    // Helpers acting on the attached editor.
    QWidget *dialogParent() const;
    void mergeFormat(const QTextCharFormat &f);
    void changeRuns(const std::function<void(QTextCharFormat &)> &change);
    void mergeBlock(const QTextBlockFormat &f);
    // Changes the format of every paragraph of the selection (or the caret's), as one step.
    void changeParagraphs(const std::function<void(QTextBlockFormat &)> &change);
    // The direction of the selected paragraphs; their alignments keep to their
    // start and end, so a left-aligned paragraph goes to the other edge.
    void setParagraphDirection(Qt::LayoutDirection d);
    void growFont(int step, bool onePoint);
    void setIndent(int delta);
    void toggleList(int style);
    bool tableAtCaret(RichTable &t, int &row, int &col) const;
    void selectedCells(int &r0, int &c0, int &r1, int &c1) const;
    void changeCells(const std::function<void(RichCellProps &)> &change);
    void selectCells(QTextTable *t, int r0, int c0, int r1, int c1);
    bool pictureAtCaret(QTextCursor *at = nullptr) const;
    QColor pickColor(QAction *a, const QColor &initial, const QString &title);
    void openFile();
    bool saveFile();
    void exportFile();
    void pasteSpecial();
    void find(bool next);
    void charCase();
    void insertFile();
    void insertPicture();
    void insertHLine();
    void insertHyperlink();
    void insertTable();
    bool canInsertTable() const; // an editable page, and room for one more nesting level
    void tableProperties();
    void itemProperties();
    void paraBorder();
    void paragraph();
    void fillColor();

    PageEditor *editorOrNull() const { return m_editor; }
    QPointer<PageEditor> m_editor;
    QList<QMetaObject::Connection> m_connections;
    TfRvFindReplace *m_find = nullptr;
    bool m_updating = false;
};

extern TdmRvActions *dmRvActions;
