#pragma once
// Rich-text document model over QTextDocument.
//
// API summary
// -----------
// RichDocument            one document: a QTextDocument plus numbered text and
//                         paragraph styles, page set-up and background.
//   root()                the top-level item list (a RichData).
//   textStyles()/paraStyles(), addTextStyle/addParaStyle, findTextStyle,
//   resetStyles(textMax, paraMax), resetToDefaultStyles()   numbered styles
//   clear()               no items at all (count() == 0)
//   pageSetup()/setPageSetup(), background()/setBackground()
//   caret: setCaret(ItemPos), setSelection(from, to), caretPos(), selectionStart/End
//   find(text, from, caseSensitive) -> RichMatch: downward, inside one text item,
//                         table cells included; selects the match
//   replaceSelection(text) inserts in the selection's place with its format
// RichData                an item list: the document or one table cell.
//   count(), kind(i), text(i), setText(i, s), textStyle(i), paraStyle(i),
//   startsPara(i), setStartsPara(i, false) (joins a paragraph), tag(i), setTag(i, s),
//   pageBreak(i), picture(i), table(i) -> RichTable
//   addText(text, textStyle, paraStyle, newPara) / addPicture / addBreak / addTable:
//   append at the end; insertText/insertTable/insertPicture(i, ...) before item i;
//   deleteItems(i, n); clear()
// RichTable               rows(), cols(), cell(r, c) (invalid for a covered cell),
//                         isCovered, spanOf, ownerOf, merge(r, c, rows, cols),
//                         appendRow(), appendRows(n), insertRows, removeRows, cellProps/setCellProps,
//                         props()/setProps()
//
// Items and Qt's blocks. A container (the document or a cell) is a sequence of
// blocks and tables. Every text run of one format is an item, every picture is one
// item, a table is one item, a block holding a horizontal rule is a break item, and
// an empty block is one empty text item, with three exceptions that are Qt's
// structural blocks and no items: an empty block that is the first element of its
// container and is followed by a table, one that is the last element and follows a
// table, and one standing between two tables. The document after clear() holds one
// "void" empty block: zero items. A new cell holds one empty text item.
// So a document "heading, table" has two items and the table is its last item.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <vector>

class QTextBlock;
class QTextTable;
class QTextTableCellFormat;
class QTextFrame;
class RichDocument;
class RichTable;

enum class RichItemKind { Text, Picture, Table, Break };

// Text style: everything the model keeps of a run's character format.
struct RichTextStyle {
    QString name;
    QString fontName = QStringLiteral("Times New Roman");
    double size = 10;          // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool caps = false;
    bool overline = false;
    int vAlign = 0;            // 0 normal, 1 superscript, 2 subscript
    QColor color = Qt::black;
    QColor backColor;          // invalid: none
    bool jump = false;         // hypertext (the item's tag is the target)
    bool rtl = false;          // right-to-left run (kept and written; Qt lays out by paragraph)
    bool sameLook(const RichTextStyle &o) const; // everything but the name
    bool operator==(const RichTextStyle &o) const { return name == o.name && sameLook(o); }
};

struct RichTabStop {
    double pos = 0;            // points from the left indent
    int align = 0;             // 0 left, 1 centre, 2 right, 3 decimal
    bool operator==(const RichTabStop &o) const { return pos == o.pos && align == o.align; }
};

// Border round a paragraph.
struct RichParaBorder {
    double width = 0;          // points; 0: none
    QColor color = Qt::black;
    bool sides[4] = {true, true, true, true}; // left, top, right, bottom
    double padding = 2;        // points between the text and the border
    bool isNone() const { return width <= 0 || !(sides[0] || sides[1] || sides[2] || sides[3]); }
    bool operator==(const RichParaBorder &o) const;
};

// Paragraph style.
struct RichParaStyle {
    QString name;
    int align = 0;             // 0 left, 1 centre, 2 right, 3 justify
    double leftIndent = 0;     // points
    double rightIndent = 0;
    double firstIndent = 0;
    double spaceBefore = 0;
    double spaceAfter = 0;
    int lineSpacing = 100;     // percent of single spacing (100 single)
    bool keepTogether = false;
    bool keepWithNext = false;
    QColor background;
    QList<RichTabStop> tabs;
    RichParaBorder border;
    bool rtl = false;          // right to left: alignments are then by the paragraph's start
    bool sameLook(const RichParaStyle &o) const;
    bool operator==(const RichParaStyle &o) const { return name == o.name && sameLook(o); }
};

// A list a paragraph belongs to (numbering or bullets).
struct RichListInfo {
    int style = 0;             // QTextListFormat::Style
    int level = 0;             // 0-based
    int start = 1;
    QString prefix, suffix;
    bool operator==(const RichListInfo &o) const {
        return style == o.style && level == o.level && start == o.start && prefix == o.prefix && suffix == o.suffix;
    }
};

// Page set-up, in millimetres; paper size as the sheet lies in portrait.
struct RichPageSetup {
    double paperWidth = 210, paperHeight = 297;
    bool landscape = false;
    double marginLeft = 20, marginTop = 20, marginRight = 20, marginBottom = 20;
    double headerY = 10, footerY = 10;
    bool operator==(const RichPageSetup &o) const;
    double pageWidth() const { return landscape ? paperHeight : paperWidth; }
    double pageHeight() const { return landscape ? paperWidth : paperHeight; }
};

struct RichBackground {
    QColor color;              // invalid: none
    QByteArray image;          // PNG or JPEG bytes, tiled; empty: none
    bool operator==(const RichBackground &o) const { return color == o.color && image == o.image; }
};

// A picture item: the original bytes (PNG or JPEG; empty for a placeholder) and the
// size it is shown at, in points.
struct RichPicture {
    QByteArray data;
    QSizeF size;
    QString format() const;    // "png", "jpeg" or "" (placeholder / unknown)
};

// Look of one table cell.
struct RichCellProps {
    QColor color;              // background; invalid: none
    int vAlign = 0;            // 0 top, 1 middle, 2 bottom
    double bestWidth = 0;      // > 0 points, < 0 percent of the table width, 0 automatic
    double bestHeight = 0;     // points, 0 automatic
    QColor borderColor;        // invalid: the table's
    double borderWidth = -1;   // points; < 0: the table's
    bool visibleBorders[4] = {true, true, true, true}; // left, top, right, bottom
    double padding[4] = {-1, -1, -1, -1}; // left, top, right, bottom, points; < 0: the table's
    bool operator==(const RichCellProps &o) const;
};

struct RichTableProps {
    double borderWidth = 1;    // points
    QColor borderColor = Qt::black;
    double cellPadding = 2;    // points
    double cellSpacing = 0;
    double width = 0;          // > 0 points, < 0 percent, 0 automatic
    int align = 0;             // 0 left, 1 centre, 2 right
    QColor color;              // background
    bool operator==(const RichTableProps &o) const;
};

// One item list: the document's top level or one table cell.
class RichData {
public:
    RichData() = default;
    bool isValid() const { return m_doc != nullptr; }
    bool isCell() const { return m_table != nullptr; }
    RichDocument *document() const { return m_doc; }
    QTextTable *qtTable() const { return m_table; }
    int cellRow() const { return m_row; }
    int cellCol() const { return m_col; }
    bool operator==(const RichData &o) const {
        return m_doc == o.m_doc && m_table == o.m_table && m_row == o.m_row && m_col == o.m_col;
    }

    int count() const;
    RichItemKind kind(int i) const;
    QString text(int i) const;         // "" for a table, a break or a picture
    void setText(int i, const QString &s);
    int textStyle(int i) const;        // a picture or break: the paragraph's style 0 text
    void setTextStyle(int i, int style);
    int paraStyle(int i) const;
    void setParaStyle(int i, int style); // for the whole paragraph of item i
    bool startsPara(int i) const;
    bool setStartsPara(int i, bool starts); // false: joins item i to the paragraph before
    QString tag(int i) const;
    void setTag(int i, const QString &tag);
    bool pageBreak(int i) const;
    void setPageBreak(int i, bool on);
    RichListInfo listInfo(int i, bool *inList = nullptr) const;
    RichPicture picture(int i) const;
    RichTable table(int i) const;
    int itemLength(int i) const;       // caret offsets 0..length: text length, else 1

    // Appending at the end of the list.
    void addText(const QString &text, int textStyle, int paraStyle, bool newPara = true);
    void addPicture(const RichPicture &pic, int paraStyle, bool newPara = true);
    void addBreak(int paraStyle = 0);
    RichTable addTable(int rows, int cols);
    // Inserting before item i (i == count() appends).
    void insertText(int i, const QString &text, int textStyle, int paraStyle, bool newPara);
    RichTable insertTable(int i, int rows, int cols);
    void deleteItems(int i, int n = 1);
    void clear();                      // a cell keeps one empty item

    // Cursor positions (QTextDocument positions) of item boundaries.
    int position(int i, int offset) const;
    bool locate(int pos, int *item, int *offset) const; // pos inside this list's items

    struct Entry {
        RichItemKind kind;
        int pos;       // document position of the item's first character
        int len;       // characters (0 for empty text and breaks)
        int block;     // position of the block it lies in
        bool start;    // first item of its paragraph
        QTextTable *table;
    };
    const std::vector<Entry> &entries() const;

private:
    friend class RichDocument;
    friend class RichTable;
    RichData(RichDocument *doc, QTextTable *t, int r, int c) : m_doc(doc), m_table(t), m_row(r), m_col(c) {}
    QTextCursor endCursor(bool *reusable) const;
    RichDocument *m_doc = nullptr;
    QTextTable *m_table = nullptr;
    int m_row = -1, m_col = -1;
};

class RichTable {
public:
    RichTable() = default;
    RichTable(RichDocument *doc, QTextTable *t) : m_doc(doc), m_table(t) {}
    bool isValid() const { return m_table != nullptr; }
    QTextTable *qtTable() const { return m_table; }
    int rows() const;
    int cols() const;
    RichData cell(int r, int c) const;          // invalid for a covered position
    bool isCovered(int r, int c) const;
    void spanOf(int r, int c, int *rowSpan, int *colSpan) const;
    void ownerOf(int r, int c, int *orow, int *ocol) const;
    bool merge(int r, int c, int rowSpan, int colSpan);
    void unmerge(int r, int c);
    int appendRow();                            // returns its index
    void appendRows(int n);                     // n at once: far cheaper than n appendRow()
    void insertRows(int at, int n);
    void removeRows(int at, int n);
    void insertColumns(int at, int n);
    void removeColumns(int at, int n);
    RichCellProps cellProps(int r, int c) const;
    static RichCellProps cellPropsOf(const QTextTableCellFormat &f);
    void setCellProps(int r, int c, const RichCellProps &p);
    // The same with the column width kept in widths (the table's columnWidths()), for
    // one setColumnWidths after many cells: a table format change costs a pass over
    // the table.
    void setCellProps(int r, int c, const RichCellProps &p, QList<QTextLength> &widths);
    // The columns' widths as the model has them. Qt draws the outer borders outside
    // the columns: a table of fixed columns that would so stand out of the page's
    // text width (or its cell's) has Qt's first and last columns narrower by that
    // overhang. The writers give the model's widths.
    QList<QTextLength> columnWidths() const;
    void setColumnWidths(const QList<QTextLength> &widths);
    double availableWidthPx() const;
    RichTableProps props() const;
    void setProps(const RichTableProps &p);
    void setProps(const RichTableProps &p, bool pageBreak); // both in one change
    bool pageBreak() const;
    void setPageBreak(bool on);
    // The first rows that are the table's heading, repeated on top of every printed
    // page the table goes on to (0: none).
    int headingRows() const;
    void setHeadingRows(int n);
    bool operator==(const RichTable &o) const { return m_table == o.m_table; }

private:
    friend class RichCellLooks;
    RichDocument *m_doc = nullptr;
    QTextTable *m_table = nullptr;
};

// setCellProps for many cells of one table whose props stay: the props are read
// once and each look's format is made once per format the cells start from.
class RichCellLooks {
public:
    // fromPlain: each look is made from Qt's format of a new cell with the cell's
    // spans, whatever else the cell's format holds (for the readers' new tables).
    explicit RichCellLooks(const RichTable &t, bool fromPlain = false);
    void set(int r, int c, const RichCellProps &p, QList<QTextLength> &widths);
    // The column width that a cell of one column and look p gives, into widths.
    void setWidth(int c, const RichCellProps &p, QList<QTextLength> &widths) const;
    // The format of a new cell of look p in a table of props tp, as set() makes it.
    static QTextTableCellFormat newCellFormat(const RichCellProps &p, const RichTableProps &tp);
    // Looks alike to Qt too: colours held in another colour model make another format.
    static bool sameFormat(const RichCellProps &a, const RichCellProps &b);

private:
    struct Made {
        int from;              // the cell's format before, by its index
        RichCellProps p;
        QTextCharFormat format;
        int colSpan;
    };
    RichTable m_table;
    RichTableProps m_props;
    bool m_fromPlain;
    std::vector<Made> m_made;
};

// An item position for the caret: the list, the item and the offset in it.
struct RichPos {
    RichData data;
    int item = 0;
    int offset = 0;
};

struct RichMatch {
    bool found = false;
    RichPos start;     // item and offset of the first matched character
    int length = 0;
};

class RichDocument : public QObject {
    Q_OBJECT
public:
    explicit RichDocument(QObject *parent = nullptr);
    ~RichDocument() override;

    QTextDocument *qt() const { return m_doc; }
    RichData root() { return RichData(this, nullptr, -1, -1); }
    // The list that holds the document position pos (the innermost cell).
    RichData dataAt(int pos);

    // Styles
    const QList<RichTextStyle> &textStyles() const { return m_text; }
    const QList<RichParaStyle> &paraStyles() const { return m_para; }
    int addTextStyle(const RichTextStyle &s);
    int addParaStyle(const RichParaStyle &s);
    void setTextStyle(int n, const RichTextStyle &s);
    void setParaStyle(int n, const RichParaStyle &s);
    int findTextStyle(const RichTextStyle &s, bool addIfNeeded); // by look; -1 when none
    int findParaStyle(const RichParaStyle &s, bool addIfNeeded);
    void resetStyles(int textMax, int paraMax);  // deletes the styles above the indices
    void resetToDefaultStyles();                 // 6 text styles and 2 paragraph styles
    void setStyles(const QList<RichTextStyle> &text, const QList<RichParaStyle> &para);
    // Styles no item, paragraph or empty paragraph uses, beyond the default ones
    // (6 text and 2 paragraph styles), are deleted and the others renumbered.
    // Returns whether any was deleted.
    bool hasUnusedStyles();
    bool removeUnusedStyles();

    // Formats of the styles, and back.
    QTextCharFormat charFormat(int textStyle, const QString &tag = QString()) const;
    QTextBlockFormat blockFormat(int paraStyle) const;
    int textStyleOf(const QTextCharFormat &f);   // adds a style when none matches
    int paraStyleOf(const QTextBlockFormat &f);
    static RichTextStyle styleFromFormat(const QTextCharFormat &f);
    static RichParaStyle styleFromFormat(const QTextBlockFormat &f);
    static QString tagOf(const QTextCharFormat &f);
    // A link's run format as plain text: no target, no link look.
    static QTextCharFormat withoutLink(const QTextCharFormat &f);
    // A paragraph's border in its block format (none clears it).
    static void setParaBorder(QTextBlockFormat &f, const RichParaBorder &b);
    QTextCharFormat blockItemFormat(const QTextBlock &b) const; // an empty paragraph's item

    // Pictures
    QTextImageFormat pictureFormat(const RichPicture &pic);
    RichPicture pictureOf(const QTextImageFormat &f) const;

    // Whole document
    void clear();                                // no items, default page set-up kept
    bool isEmpty();                              // count() == 0
    // Qt lays an empty paragraph that stands right before a table into the
    // table's border, out of sight. An empty paragraph that is an item (not a
    // structural block) gets a clear background, which keeps its line. The
    // readers call it on what they read; no style changes.
    void keepEmptyParagraphsVisible();
    const RichPageSetup &pageSetup() const { return m_page; }
    void setPageSetup(const RichPageSetup &p);   // tables are fitted to the new text width
    const RichBackground &background() const { return m_back; }
    void setBackground(const RichBackground &b);
    // Copies another document (styles, content, page set-up, background).
    void assign(RichDocument &other);
    // Swaps the whole content with another document (the Qt documents change hands;
    // editors follow through documentReplaced).
    void takeContents(RichDocument &other);

    // Caret and selection
    const QTextCursor &cursor() const { return m_cursor; }
    void setCursor(const QTextCursor &c);
    void setCaret(const RichPos &p);
    void setSelection(const RichPos &from, const RichPos &to);
    void moveCaretToEnd();
    RichPos caretPos();
    RichPos selectionStart();
    RichPos selectionEnd();
    RichPos posAt(int docPos);
    bool hasSelection() const { return m_cursor.hasSelection(); }
    QString selectedText() const;
    // Downward from the position, inside one text item, cells included.
    RichMatch find(const QString &what, const RichPos &from, bool caseSensitive = false);
    RichMatch findNext(const QString &what, bool caseSensitive = false); // from the caret
    void replaceSelection(const QString &text);

    // Item-cache bookkeeping
    quint64 revision() const { return m_rev; }

signals:
    void cursorChangedByModel(const QTextCursor &c);
    void documentReplaced(QTextDocument *doc);

private:
    friend class RichData;
    friend class RichTable;
    friend class RichCellLooks;
    void touch() { ++m_rev; }
    void markUsedStyles(std::vector<char> &text, std::vector<char> &para);
    void attach();
    struct Cache;
    QTextDocument *m_doc;
    QList<RichTextStyle> m_text;
    QList<RichParaStyle> m_para;
    RichPageSetup m_page;
    RichBackground m_back;
    QTextCursor m_cursor;
    quint64 m_rev = 0;
    std::unique_ptr<Cache> m_cache;
    int m_picSerial = 0;
};

// Custom properties in Qt formats.
namespace RichProp {
enum {
    TextStyle = QTextFormat::UserProperty + 1,
    ParaStyle,
    Tag,
    Void,            // block: the empty block of a cleared document
    PicData,         // image: key of the picture bytes
    CellBestWidth,
    CellBestHeight,
    CellVisible,     // 4 bits
    CellBorderWidth,
    CellBorderColor,
    TableBorderWidth,
    TableBorderColor,
    TableWidth,
    ParaBorderWidth,
    ParaBorderColor,
    ParaBorderSides, // 4 bits
    ParaBorderPadding,
    TableEdgeTrim,   // table: pixels Qt's first and last columns are narrower than the model's
};
}

// Sets the format of an empty paragraph's item at the cursor.
void setBlockItemFormat(QTextCursor &c, const QTextCharFormat &f);

// Conversions
constexpr double kPxPerPt = 96.0 / 72.0;
