#pragma once
// PageEditor: a QTextEdit over one document of the model, laid out as wide as the
// printable width of the document's page.
#include "RichDocument.h"

#include <QTextBlock>
#include <QTextEdit>

#include <functional>
#include <memory>

class QImage;
class QPainter;
class RichSpeller;
class SpellHighlighter;

// Millimetres and pixels at a resolution.
inline double mmToPx(double mm, double dpi) { return mm * dpi / 25.4; }

class PageEditor : public QTextEdit {
    Q_OBJECT
public:
    explicit PageEditor(QWidget *parent = nullptr);
    ~PageEditor() override;

    RichDocument &doc() { return *m_doc; }
    int tag() const { return m_tag; }              // the page kind it edits
    void setTag(int tag) { m_tag = tag; }

    // The general loader (native stream, RTF, plain text); the document is then
    // unmodified and its undo history empty.
    bool loadBytes(const QByteArray &bytes, QString *error = nullptr);
    QByteArray saveNative();
    bool isModified() const;
    void setModified(bool on);
    int itemCount() { return m_doc->root().count(); }

    // Page set-up of the document; the text is laid out at the page's printable
    // width (at least minTextWidth pixels).
    void setPageSetup(const RichPageSetup &p);
    int printableWidthPx() const;
    void setMinTextWidth(int px);
    int minTextWidth() const { return m_minWidth; }

    // Styles at the caret, and applying them to the selection (or the caret's
    // paragraph for paragraph styles).
    int currentTextStyle();
    int currentParaStyle();
    // The character format the caret stands for: that of the character before
    // it, but of the selection's first character when the selection was made
    // backwards (the caret then stands before it).
    QTextCharFormat caretCharFormat() const;
    // The font the caret shows. A run that names no font or size (a picture, a
    // run from another program) takes its paragraph's, then the page's.
    QFont caretFont() const;
    void applyTextStyle(int style);
    void applyParaStyle(int style);

    // Inserts a document (native stream, RTF or plain text) at the caret, in the
    // selection's place; its styles are mapped onto this document's by look.
    bool insertBytes(const QByteArray &bytes, QString *error = nullptr);
    // The selection as a document of its own.
    void copySelection(RichDocument &to);

    // Inserts a picture (PNG or JPEG kept as they are, other formats as PNG) at
    // the caret, in a selection's place, at its natural size fitted to the room
    // there. False when the bytes are no picture.
    bool insertPicture(const QByteArray &bytes, QString *error = nullptr);
    // The picture at document position pos shown at size (points).
    void resizePicture(int pos, const QSizeF &size);

    // Dotted lines where table cells have no borders (a view setting, not saved).
    void setShowTableGrid(bool on);
    bool showTableGrid() const { return m_showGrid; }
    // Live spelling: misspelled words underlined while the speller is set (also
    // across loads of the page); nullptr clears the marks.
    void setSpeller(RichSpeller *speller);
    RichSpeller *speller() const { return m_speller; }
    // The word's underlines go or come back (it was added, ignored or dropped).
    void recheckWord(const QString &word);
    // Paragraphs not yet checked: the first pass goes on while the program is idle.
    bool spellingPending() const;
    // The misspelled word at a point of the viewport: its selection, or a null cursor.
    QTextCursor misspelledWordAt(const QPoint &pos);
    // The spelling items of the pop-up menu for a point (suggestions, ignore
    // all, add to the dictionary), put before the menu's first item.
    void addSpellingItems(QMenu *menu, const QPoint &pos);

    // Offered mime data before the editor inserts it (a paste or a drop at the
    // drop point); true when the hook took it and the editor inserts nothing.
    void setMimeHook(std::function<bool(const QMimeData *)> hook) { m_mimeHook = std::move(hook); }
    // During a drop: the caret as it was before the drop moved it; else null.
    const QTextCursor &caretBeforeDrop() const { return m_caretBeforeDrop; }

    // Everything between the two calls is one step of undo.
    void beginUndoGroup();
    void endUndoGroup();

signals:
    void currentTextStyleChanged();
    void currentParaStyleChanged();
    void jump(const QString &target);              // Ctrl+click on a link

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void attachDocument(QTextDocument *d);
    void relayout();
    void startSpelling();
    // The paragraphs on screen are checked first.
    void spellVisibleFirst(bool now);
    // The caret's format for what is typed next: an empty paragraph's own, the
    // paragraph's beside a picture, and plain text at the edges of a link.
    void useCaretFormat();
    void useEmptyParagraphFormat();
    void useObjectEdgeFormat();
    void useLinkEdgeFormat();
    // The room (points) a picture inserted at the caret has on the page.
    QSizeF pictureRoomAtCaret();
    // Tab and Shift+Tab in a table: the caret goes to the next or previous cell.
    bool stepTableCell(bool forward);
    RichDocument *m_doc;
    int m_tag = 0;
    int m_minWidth = 0;
    bool m_syncing = false;
    int m_lastText = -1, m_lastPara = -1;
    int m_undoDepth = 0;
    bool m_showGrid = false;
    RichSpeller *m_speller = nullptr;
    std::unique_ptr<SpellHighlighter> m_highlighter;
    std::function<bool(const QMimeData *)> m_mimeHook;
    QTextCursor m_caretBeforeDrop;
};

// Draws the borders of the document's paragraphs that have one, in document
// coordinates, within clip; with right > 0 the side lines are kept between 0 and
// right (a page shown without its margins).
void drawParagraphBorders(QPainter *p, QTextDocument *doc, const QRectF &clip, qreal right = 0);
// The same for the given blocks only (those of borderedBlocks(), found once).
void drawParagraphBorders(QPainter *p, QTextDocument *doc, const QList<QTextBlock> &blocks, const QRectF &clip,
                          qreal right = 0);
QList<QTextBlock> borderedBlocks(QTextDocument *doc);
