/*
 * A QTextEdit that edits the Qt document of a RichDocument and keeps the widget's caret and the
 * model's cursor in step, with m_syncing stopping each side from echoing the other's move. After
 * keys, clicks and caret moves it corrects the typing format at empty paragraphs, beside pictures
 * and at link edges, then reports text and paragraph style changes against the cached m_lastText
 * and m_lastPara. Pages load through RichIO into a temporary document that is handed over only on
 * success; they are saved through NativeStream. Clipboard and drops go through native, RTF, file,
 * image and HTML paths, each kept within the page's limits. Live spelling runs through a
 * SpellHighlighter rebuilt for each new Qt document, and painting adds paragraph borders and an
 * optional table grid over Qt's drawing.
 */
#include "PageEditor.h"

#include "Files/WholeFile.h"
#include "NativeStream.h"
#include "RichIO.h"
#include "RichLimits.h"
#include "RichPictureDrawing.h"
#include "RtfWriter.h"
#include "SpellHighlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QTextTable>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

// ---------------------------------------------------------------- PageEditor

PageEditor::PageEditor(QWidget *parent) : QTextEdit(parent), m_doc(new RichDocument(this))
{
    setAcceptRichText(true);
    // Attaching here both shows the model's Qt document and primes the style caches and the caret
    // format.
    attachDocument(m_doc->qt());
    connect(m_doc, &RichDocument::documentReplaced, this, [this](QTextDocument *d) { attachDocument(d); });
    // Setting the widget's cursor fires cursorPositionChanged, which would send it back to the
    // model; m_syncing cuts that loop.
    connect(m_doc, &RichDocument::cursorChangedByModel, this, [this](const QTextCursor &c) {
        if (m_syncing)
            return;
        m_syncing = true;
        setTextCursor(c);
        m_syncing = false;
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        // The caret format is corrected before the styles are read, so the reported style is the
        // one typing will use.
        useCaretFormat();
        if (!m_syncing) {
            m_syncing = true;
            m_doc->setCursor(textCursor());
            m_syncing = false;
        }
        // Signals go out only when a number differs from the cached one, so plain caret moves
        // inside one style stay quiet.
        const int t = currentTextStyle(), p = currentParaStyle();
        if (t != m_lastText) {
            m_lastText = t;
            emit currentTextStyleChanged();
        }
        if (p != m_lastPara) {
            m_lastPara = p;
            emit currentParaStyleChanged();
        }
    });
    // A style change told from outside (a font applied to the selection) is the caret's
    // style from now on: moving back into the old style tells of it again.
    connect(this, &PageEditor::currentTextStyleChanged, this, [this] { m_lastText = currentTextStyle(); });
    // A part scrolled to is checked before the rest.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { spellVisibleFirst(false); });
    // Sets a zero document margin and a fixed pixel wrap width equal to the page's printable
    // width.
    relayout();
}

PageEditor::~PageEditor() = default;

void PageEditor::attachDocument(QTextDocument *d)
{
    // While set, the reset caret below is not pushed to the model and model moves are not echoed.
    m_syncing = true;
    relayout(); // the page's width and margin before Qt lays it out
    setDocument(d);
    RichPictureDrawing::install(d);
    // A new caret at the start: Qt would carry the old caret's format over.
    setTextCursor(QTextCursor(d));
    m_syncing = false;
    useCaretFormat();
    relayout();
    // The caches are primed and both signals sent even if the numbers match the old document's, so
    // listeners always refresh after a new document.
    m_lastText = currentTextStyle();
    m_lastPara = currentParaStyle();
    emit currentTextStyleChanged();
    emit currentParaStyleChanged();
    // A loaded page is a new Qt document: live spelling follows it.
    if (m_speller && (!m_highlighter || m_highlighter->document() != d))
        startSpelling();
}

void PageEditor::startSpelling()
{
    // Replacing the unique_ptr discards any earlier highlighter together with its state.
    m_highlighter = std::make_unique<SpellHighlighter>(m_doc->qt(), m_speller);
    m_highlighter->start();
    spellVisibleFirst(true); // marks on screen at once, the rest when idle
}

void PageEditor::spellVisibleFirst(bool now)
{
    if (!m_highlighter || !m_highlighter->pending())
        return;
    const QRect r = viewport()->rect();
    // The visible range runs from the character at the viewport's top-left to the one at its
    // bottom-right; now is true on start and false when scrolling.
    m_highlighter->checkFirst(cursorForPosition(r.topLeft()).position(), cursorForPosition(r.bottomRight()).position(), now);
}

void PageEditor::setSpeller(RichSpeller *speller)
{
    // Nothing to do for the same speller already running, or for null set again; the same speller
    // without a highlighter starts it.
    if (speller == m_speller && (m_highlighter || !speller))
        return;
    // The old marks are cleared before the highlighter is dropped, so none stay on the page.
    if (m_highlighter)
        m_highlighter->clear();
    m_highlighter.reset();
    m_speller = speller;
    if (m_speller)
        startSpelling();
}

void PageEditor::recheckWord(const QString &word)
{
    if (m_highlighter)
        m_highlighter->recheckWord(word);
}

bool PageEditor::spellingPending() const { return m_highlighter && m_highlighter->pending(); }

QTextCursor PageEditor::misspelledWordAt(const QPoint &pos)
{
    if (!m_speller)
        return {};
    const QTextCursor at = cursorForPosition(pos);
    const QTextBlock b = at.block();
    // Offset within the block, since splitWords gives positions relative to the block's text.
    const int offset = at.position() - b.position();
    for (const RichWord &w : splitWords(b.text()))
        if (offset >= w.start && offset <= w.start + w.length) {
            if (!m_speller->isMisspelled(w.text))
                return {};
            // The returned cursor selects the word in the model's document; a null cursor means no
            // speller, no word or a correctly spelled one.
            QTextCursor c(m_doc->qt());
            c.setPosition(b.position() + w.start);
            c.setPosition(b.position() + w.start + w.length, QTextCursor::KeepAnchor);
            return c;
        }
    return {};
}

void PageEditor::addSpellingItems(QMenu *menu, const QPoint &pos)
{
    const QTextCursor word = misspelledWordAt(pos);
    if (word.isNull())
        return;
    const QString text = word.selectedText();
    // Spelling items go before the first standard action; with an empty menu, insertActions with
    // null appends them.
    QAction *before = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    QList<QAction *> items;
    // A read-only page offers no replacement.
    const QStringList suggestions = isReadOnly() ? QStringList() : m_speller->suggestions(text);
    for (const QString &s : suggestions) {
        auto *a = new QAction(s, menu);
        QFont f = a->font();
        f.setBold(true);
        a->setFont(f);
        // The captured cursor copy still selects the word when the item is chosen, so insertText
        // replaces exactly that word.
        connect(a, &QAction::triggered, this, [this, word, s] {
            QTextCursor c = word;
            c.insertText(s);
        });
        items << a;
    }
    // Also reached on a read-only page, which shows only the disabled item and the two word
    // actions.
    if (suggestions.isEmpty()) {
        auto *none = new QAction(QStringLiteral("Нет вариантов"), menu);
        none->setEnabled(false);
        items << none;
    }
    auto *ignore = new QAction(QStringLiteral("Пропустить все"), menu);
    // Both actions recheck the word so its marks are refreshed everywhere on the page.
    connect(ignore, &QAction::triggered, this, [this, text] {
        m_speller->ignoreAll(text);
        recheckWord(text);
    });
    auto *add = new QAction(QStringLiteral("Добавить в словарь"), menu);
    connect(add, &QAction::triggered, this, [this, text] {
        m_speller->addWord(text);
        recheckWord(text);
    });
    items << ignore << add;
    menu->insertActions(before, items);
    if (before)
        menu->insertSeparator(before);
}

void PageEditor::contextMenuEvent(QContextMenuEvent *e)
{
    // createStandardContextMenu takes a document position, so the scroll offset is added;
    // cursorForPosition below takes viewport coordinates as they are.
    const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The menu and the actions parented to it are deleted once exec returns.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(e->pos() + scrolled));
    addSpellingItems(menu.get(), e->pos());
    menu->exec(e->globalPos());
}

void PageEditor::useCaretFormat()
{
    useEmptyParagraphFormat();
    useObjectEdgeFormat();
    useLinkEdgeFormat();
}

void PageEditor::useObjectEdgeFormat()
{
    // Beside a picture the caret types in its paragraph's format: Qt would take
    // the picture's, which names no font (the text would show in the widget's own
    // font until the page is read again).
    const QTextCursor c = textCursor();
    // charFormat gives the format of the character before the caret, so this acts only right after
    // an object such as a picture.
    if (c.hasSelection() || c.charFormat().objectType() == QTextFormat::NoObject)
        return;
    QTextCharFormat f = m_doc->blockItemFormat(c.block());
    // The block's item format is used unless it is itself an object or names no font, in which
    // case text style 0 is.
    if (f.objectType() != QTextFormat::NoObject || !f.hasProperty(QTextFormat::FontFamilies))
        f = m_doc->charFormat(0);
    setCurrentCharFormat(RichDocument::withoutLink(f));
}

void PageEditor::useLinkEdgeFormat()
{
    // A link covers only what it was put on: at either edge of it the caret
    // types plain text; inside it typing extends it.
    const QTextCursor c = textCursor();
    if (c.hasSelection())
        return;
    const QTextCharFormat f = c.charFormat();
    if (!f.isAnchor())
        return;
    const QTextBlock b = c.block();
    // Returns the tag of the link whose fragment covers pos, or an empty string for unlinked text
    // or a position outside the block.
    auto linkAt = [&b](int pos) {
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (pos >= fr.position() && pos < fr.position() + fr.length())
                return fr.charFormat().isAnchor() ? RichDocument::tagOf(fr.charFormat()) : QString();
        }
        return QString();
    };
    // Compares the characters on both sides of the caret: for a link over positions 10 to 12, a
    // caret at 13 sees the tag before and plain text after, so the link is dropped; at 11 both
    // match and typing extends it.
    const QString before = linkAt(c.position() - 1);
    if (before.isEmpty() || before != linkAt(c.position()))
        setCurrentCharFormat(RichDocument::withoutLink(f));
}

void PageEditor::useEmptyParagraphFormat()
{
    // Text typed into an empty paragraph takes the paragraph's item format, or
    // the normal style: never the widget's own font, which is not saved.
    const QTextCursor c = textCursor();
    // A block of length 1 holds only its paragraph separator, i.e. it is empty.
    if (c.hasSelection() || c.block().length() != 1)
        return;
    QTextCharFormat f = m_doc->blockItemFormat(c.block());
    if (!f.hasProperty(QTextFormat::FontFamilies))
        f = m_doc->charFormat(0);
    // Set only when it differs from the current format.
    if (currentCharFormat() != f)
        setCurrentCharFormat(f);
}

bool PageEditor::loadBytes(const QByteArray &bytes, QString *error)
{
    // The temporary starts with the page's styles; a failed load leaves the page as it was.
    RichDocument tmp;
    tmp.setStyles(m_doc->textStyles(), m_doc->paraStyles());
    if (!RichIO::load(bytes, tmp, nullptr, error))
        return false;
    m_doc->takeContents(tmp);
    // Undo is switched on and its history cleared, so the load cannot be undone back into the
    // previous page, and the page counts as unmodified.
    m_doc->qt()->setUndoRedoEnabled(true);
    m_doc->qt()->clearUndoRedoStacks();
    m_doc->qt()->setModified(false);
    useCaretFormat();
    return true;
}

QByteArray PageEditor::saveNative()
{
    if (!m_doc->hasUnusedStyles())
        return NativeStream::write(*m_doc);
    // Written without the styles nothing uses; the editor keeps its own (and its undo).
    RichDocument copy;
    copy.assign(*m_doc);
    copy.removeUnusedStyles();
    return NativeStream::write(copy);
}

bool PageEditor::isModified() const { return m_doc->qt()->isModified(); }

void PageEditor::setModified(bool on) { m_doc->qt()->setModified(on); }

void PageEditor::setPageSetup(const RichPageSetup &p)
{
    m_doc->setPageSetup(p);
    relayout();
}

int PageEditor::printableWidthPx() const
{
    const RichPageSetup &p = m_doc->pageSetup();
    return qRound(mmToPx(p.pageWidth() - p.marginLeft - p.marginRight, logicalDpiX()));
}

void PageEditor::setMinTextWidth(int px)
{
    // Negative widths count as zero.
    m_minWidth = qMax(0, px);
    relayout();
}

void PageEditor::relayout()
{
    // Each change lays the whole page out again: only changes are made.
    if (m_doc->qt()->documentMargin() != 0)
        m_doc->qt()->setDocumentMargin(0);
    if (lineWrapMode() != QTextEdit::FixedPixelWidth)
        setLineWrapMode(QTextEdit::FixedPixelWidth);
    // The widest of printable width, minimum width and 50 pixels: printable 600 with a minimum of
    // 800 gives 800; both 0 give 50.
    const int width = qMax(qMax(printableWidthPx(), m_minWidth), 50);
    if (lineWrapColumnOrWidth() != width)
        setLineWrapColumnOrWidth(width);
}

int PageEditor::currentTextStyle()
{
    QTextCursor c = textCursor();
    // An empty paragraph has no character to read, so its style comes from the paragraph's item
    // format.
    if (c.block().length() == 1)
        return m_doc->textStyleOf(m_doc->blockItemFormat(c.block()));
    return m_doc->textStyleOf(caretCharFormat());
}

QTextCharFormat PageEditor::caretCharFormat() const
{
    const QTextCursor c = textCursor();
    // charFormat reads the character before the position, which is the first selected one only for
    // forward selections. For a backward selection from 20 to 15, a cursor at 16 reads character
    // 15.
    if (!c.hasSelection() || c.position() > c.anchor())
        return c.charFormat();
    QTextCursor first(document());
    first.setPosition(c.position() + 1);
    return first.charFormat();
}

QFont PageEditor::caretFont() const
{
    const QTextCharFormat run = caretCharFormat();
    QFont font = run.font();
    bool named = false, sized = false;
    // Family and size are each taken from the first of three formats that has them: the caret's
    // run, the paragraph's item format, then text style 0.
    for (const QTextCharFormat &f : {run, m_doc->blockItemFormat(textCursor().block()), m_doc->charFormat(0)}) {
        const QStringList families = f.fontFamilies().toStringList();
        // A family list whose first name is empty counts as naming no family.
        if (!named && !families.isEmpty() && !families.constFirst().isEmpty()) {
            font.setFamilies(families);
            named = true;
        }
        if (!sized && f.fontPointSize() > 0) {
            font.setPointSizeF(f.fontPointSize());
            sized = true;
        }
    }
    // The Qt document's default font fills whatever none of the three gave.
    if (!named)
        font.setFamilies(document()->defaultFont().families());
    if (!sized)
        font.setPointSizeF(document()->defaultFont().pointSizeF());
    return font;
}

int PageEditor::currentParaStyle() { return m_doc->paraStyleOf(textCursor().blockFormat()); }

void PageEditor::applyTextStyle(int style)
{
    QTextCursor c = textCursor();
    const QString tag = RichDocument::tagOf(c.charFormat());
    // Without a selection the caret's link tag is passed along; with one, no tag is given.
    const QTextCharFormat f = m_doc->charFormat(style, c.hasSelection() ? QString() : tag);
    if (c.hasSelection()) {
        c.setCharFormat(f);
    } else {
        // An empty paragraph also keeps the style in its item format, which currentTextStyle reads
        // there.
        if (c.block().length() == 1)
            setBlockItemFormat(c, f);
        setCurrentCharFormat(f);
    }
    // The constructor's handler of the signal stores the new current style in m_lastText.
    m_lastText = -1;
    emit currentTextStyleChanged();
}

void PageEditor::applyParaStyle(int style)
{
    QTextCursor c = textCursor();
    QTextBlockFormat f = m_doc->blockFormat(style);
    const QTextBlockFormat old = c.blockFormat();
    // The page break policy, item text style, tag and ruler width of the old paragraph are carried
    // over so restyling does not drop them.
    f.setPageBreakPolicy(old.pageBreakPolicy());
    for (int prop : {int(RichProp::TextStyle), int(RichProp::Tag), int(QTextFormat::BlockTrailingHorizontalRulerWidth)})
        if (old.hasProperty(prop))
            f.setProperty(prop, old.property(prop));
    c.setBlockFormat(f);
    // With the cache at -1 the next caret move reports the paragraph style again.
    m_lastPara = -1;
    emit currentParaStyleChanged();
}

namespace {

// Tried in this order, after the native type.
const char *const kRtfTypes[] = {"text/rtf", "application/rtf", "text/richtext"};
const QString kNativeType = QStringLiteral("application/x-workprogram-page");

// Pictures of one document made known to another (same keys: the bytes' hash).
void carryPictures(RichDocument &from, RichDocument &to)
{
    for (QTextBlock b = from.qt()->begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat())
                to.pictureFormat(from.pictureOf(f.toImageFormat()));
        }
}

// An empty paragraph's item names its style by number, and the numbers are those of the
// document read: give each paragraph the number of the same look in the other document.
void carryBlockItemStyles(RichDocument &from, RichDocument &to)
{
    for (QTextBlock b = from.qt()->begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat bf = b.blockFormat();
        const int n = bf.hasProperty(RichProp::TextStyle) ? bf.intProperty(RichProp::TextStyle) : -1;
        // Paragraphs without an item style or with a number outside the source's list are left as
        // they are.
        if (n < 0 || n >= from.textStyles().size())
            continue;
        const int m = to.findTextStyle(from.textStyles()[n], true);
        // Nothing changes when the number already matches or no equal style is found.
        if (m == n || m < 0)
            continue;
        bf.setProperty(RichProp::TextStyle, m);
        QTextCursor(b).setBlockFormat(bf);
    }
}

bool isDocumentFile(const QUrl &u)
{
    const QString s = u.toLocalFile().toLower();
    // Only local files ending in .rtf or .txt, in any letter case.
    return u.isLocalFile() && (s.endsWith(QLatin1String(".rtf")) || s.endsWith(QLatin1String(".txt")));
}

} // namespace

bool PageEditor::insertBytes(const QByteArray &bytes, QString *error)
{
    RichDocument tmp;
    tmp.setStyles(m_doc->textStyles(), m_doc->paraStyles());
    if (!RichIO::load(bytes, tmp, nullptr, error))
        return false;
    // A load that yields an empty root still counts as success, with nothing inserted.
    if (tmp.root().count() == 0)
        return true;
    // Within the page's limits where it goes: nesting below the caret's tables, pictures on this page.
    RichLimits::apply(tmp.qt(), m_doc->pageSetup(), RichLimits::tableDepth(textCursor()));
    carryPictures(tmp, *m_doc);
    carryBlockItemStyles(tmp, *m_doc);
    QTextCursor c = textCursor();
    // Removing the selection and inserting form one undo step.
    c.beginEditBlock();
    c.removeSelectedText();
    // Qt keeps the format of the paragraph a document lands in: an empty one takes
    // that of the document's first paragraph, when a whole paragraph comes.
    const bool emptyLanding = c.block().length() == 1 && tmp.qt()->blockCount() > 1 &&
                              !QTextCursor(tmp.qt()).currentTable();
    const int at = c.position();
    c.insertFragment(QTextDocumentFragment(tmp.qt()));
    if (emptyLanding) {
        QTextCursor landing(m_doc->qt());
        landing.setPosition(at);
        // at is where the first inserted paragraph begins, so that paragraph gets the format it
        // had in the source.
        landing.setBlockFormat(tmp.qt()->begin().blockFormat());
    }
    c.endEditBlock();
    setTextCursor(c);
    return true;
}

void PageEditor::copySelection(RichDocument &to)
{
    // The target is cleared and given the page's styles and set-up even when nothing is selected,
    // so it is then an empty page.
    to.clear();
    to.setStyles(m_doc->textStyles(), m_doc->paraStyles());
    to.setPageSetup(m_doc->pageSetup());
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return;
    QTextCursor k(to.qt());
    // The first paragraph starts in paragraph style 0 before the fragment arrives.
    k.setBlockFormat(to.blockFormat(0));
    k.insertFragment(c.selection());
    // Walks every paragraph of the page, so every picture the page holds is registered in the
    // copy.
    carryPictures(*m_doc, to);
}

bool PageEditor::canInsertFromMimeData(const QMimeData *source) const
{
    if (source->hasFormat(kNativeType))
        return true;
    for (const char *t : kRtfTypes)
        if (source->hasFormat(QLatin1String(t)))
            return true;
    for (const QUrl &u : source->urls())
        if (isDocumentFile(u))
            return true;
    return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

void PageEditor::dropEvent(QDropEvent *e)
{
    // Kept only while QTextEdit handles the drop, and empty the rest of the time.
    m_caretBeforeDrop = textCursor();
    QTextEdit::dropEvent(e);
    m_caretBeforeDrop = QTextCursor();
}

void PageEditor::insertFromMimeData(const QMimeData *source)
{
    // A hook that returns true has taken the data and nothing else runs.
    if (m_mimeHook && m_mimeHook(source))
        return;
    // A native or RTF payload that fails to load falls through to the next format.
    if (source->hasFormat(kNativeType) && insertBytes(source->data(kNativeType)))
        return;
    for (const char *t : kRtfTypes)
        if (source->hasFormat(QLatin1String(t)) && insertBytes(source->data(QLatin1String(t))))
            return;
    bool any = false;
    for (const QUrl &u : source->urls()) {
        if (!isDocumentFile(u))
            continue;
        QByteArray bytes;
        if (ReadWholeFile(u.toLocalFile(), bytes))
            any = insertBytes(bytes) || any;
    }
    if (any)
        return;
    if (source->hasImage()) {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        // An image is re-encoded as PNG; if that or the insertion fails, HTML and Qt's own
        // handling remain.
        if (qvariant_cast<QImage>(source->imageData()).save(&buf, "PNG") && insertPicture(png))
            return;
    }
    if (source->hasHtml()) {
        // Qt's HTML made within the page's limits before it reaches the page.
        QTextDocument tmp;
        // The page's Qt document resolves the HTML's resources.
        QTextCursor(&tmp).insertFragment(QTextDocumentFragment::fromHtml(source->html(), document()));
        RichLimits::apply(&tmp, m_doc->pageSetup(), RichLimits::tableDepth(textCursor()));
        QTextCursor c = textCursor();
        c.insertFragment(QTextDocumentFragment(&tmp));
        setTextCursor(c);
        return;
    }
    // Any remaining data goes to Qt's default handling.
    QTextEdit::insertFromMimeData(source);
}

QMimeData *PageEditor::createMimeDataFromSelection() const
{
    // Qt's own mime data lists only its formats: copy them into a plain one.
    std::unique_ptr<QMimeData> base(QTextEdit::createMimeDataFromSelection());
    auto *m = new QMimeData;
    for (const QString &f : base->formats())
        m->setData(f, base->data(f));
    // copySelection is not const, but it writes only into sel.
    auto *self = const_cast<PageEditor *>(this);
    RichDocument sel;
    self->copySelection(sel);
    // The native and RTF forms come from the same copy of the selection, beside Qt's formats.
    m->setData(kNativeType, NativeStream::write(sel));
    m->setData(QStringLiteral("text/rtf"), RtfWriter::write(sel));
    return m;
}

void PageEditor::beginUndoGroup()
{
    // Only the outermost begin opens an edit block and only the matching outermost end closes it:
    // begin, begin, end, end gives one undo step. Extra ends are ignored.
    if (m_undoDepth++ == 0)
        QTextCursor(m_doc->qt()).beginEditBlock();
}

void PageEditor::endUndoGroup()
{
    if (m_undoDepth > 0 && --m_undoDepth == 0)
        QTextCursor(m_doc->qt()).endEditBlock();
}

bool PageEditor::stepTableCell(bool forward)
{
    const QTextCursor c = textCursor();
    QTextTable *t = c.currentTable();
    // Outside a table Tab goes to Qt.
    if (!t)
        return false;
    const int cols = t->columns(), count = t->rows() * cols;
    const QTextTableCell here = t->cellAt(c);
    // Cells are numbered row by row: with 3 columns, the cell at row 1, column 2 is 5.
    const int at = here.row() * cols + here.column();
    // Cells in reading order, each by its top-left grid place (merged cells once).
    for (int i = forward ? at + 1 : at - 1; i >= 0 && i < count; i += forward ? 1 : -1) {
        const QTextTableCell cell = t->cellAt(i / cols, i % cols);
        // A merged cell is reported at every grid place it covers; only its top-left place counts,
        // so it is visited once.
        if (cell.row() * cols + cell.column() == i) {
            setTextCursor(cell.firstCursorPosition());
            return true;
        }
    }
    return true; // the first or the last cell: the caret stays
}

void PageEditor::keyPressEvent(QKeyEvent *e)
{
    const bool tab = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
    // Ctrl or Alt with Tab go to Qt; Shift+Tab and Backtab step backwards.
    if (tab && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        stepTableCell(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier))) {
        e->accept();
        return;
    }
    QTextEdit::keyPressEvent(e);
    // A move that leaves the caret where it was (End in an empty cell) still
    // drops the caret's format: give it back.
    useCaretFormat();
}

void PageEditor::mouseMoveEvent(QMouseEvent *e)
{
    QTextEdit::mouseMoveEvent(e);
    // A pointing hand shows only while Ctrl is held over a link.
    const bool link = (e->modifiers() & Qt::ControlModifier) && !anchorAt(e->position().toPoint()).isEmpty();
    viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void PageEditor::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier)) {
        const QString a = anchorAt(e->position().toPoint());
        if (!a.isEmpty()) {
            // Qt sees the release first; the caret format is not corrected before jump is emitted.
            QTextEdit::mouseReleaseEvent(e);
            emit jump(a);
            return;
        }
    }
    QTextEdit::mouseReleaseEvent(e);
    useCaretFormat();
}

namespace {
// Millions to one decimal, rounded up or down.
QString millions(qint64 n, bool up)
{
    // Counts tenths of a million, rounding up by adding 99999 first: 12,345,678 gives 124 up and
    // 123 down, shown with one decimal in the Russian locale's number format.
    const qint64 tenths = up ? (n + 99999) / 100000 : n / 100000;
    return QLocale(QLocale::Russian).toString(tenths / 10.0, 'f', 1);
}
} // namespace

bool PageEditor::insertPicture(const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString unknown = QStringLiteral("Формат рисунка не распознан");
    const QSize own = RichPictureDrawing::pictureSize(bytes);
    // A size that cannot be read or is empty means the bytes are not a picture.
    if (!own.isValid() || own.isEmpty())
        return fail(unknown);
    if (RichPictureDrawing::tooLarge(own))
        return fail(QStringLiteral("Рисунок слишком большой: %1 × %2 точек (%3 млн), а открываются рисунки не больше "
                                   "%4 млн точек.")
                        .arg(own.width())
                        .arg(own.height())
                        .arg(millions(qint64(own.width()) * own.height(), true),
                             millions(RichPictureDrawing::largestPicture(), false)));
    RichPicture pic;
    pic.data = bytes;
    QImage whole; // decoded whole only to be kept as PNG
    // When pic.format() yields nothing for the bytes, the picture is decoded whole and kept as PNG
    // instead.
    if (pic.format().isEmpty()) {
        if (!whole.loadFromData(bytes))
            return fail(unknown);
        pic.data.clear();
        QBuffer buf(&pic.data);
        buf.open(QIODevice::WriteOnly);
        whole.save(&buf, "PNG");
    }
    // The natural size in points is the pixel size over kPxPerPt, fitted to the room at the caret.
    pic.size = RichLimits::pictureSize(QSizeF(), QSizeF(own.width() / kPxPerPt, own.height() / kPxPerPt),
                                       pictureRoomAtCaret());
    const QTextImageFormat f = m_doc->pictureFormat(pic);
    // Decoded once, at the size the page shows it at: the copy it is drawn from.
    if (!RichPictureDrawing::prepare(m_doc->qt(), f, devicePixelRatioF(), whole))
        return fail(unknown);
    QTextCursor c = textCursor();
    c.insertImage(f); // on the text's baseline
    setTextCursor(c);
    useCaretFormat();
    return true;
}

QSizeF PageEditor::pictureRoomAtCaret()
{
    // The page's printable area, no wider than the lines of the caret's paragraph
    // (its indents, the cell it stands in): a picture there never reaches past them.
    QSizeF area = RichLimits::printableArea(m_doc->pageSetup());
    const QTextBlock b = textCursor().block();
    // Asking for the bounding rect lays the paragraph out, so its layout has lines to measure.
    document()->documentLayout()->blockBoundingRect(b); // the paragraph laid out
    const QTextLayout *layout = b.layout();
    for (int i = 0; layout && i < layout->lineCount(); ++i) {
        // A width of 375.37 points is floored to 375.35; the narrowest positive line sets the
        // width, and the height stays the printable area's.
        const double pt = std::floor(layout->lineAt(i).width() / kPxPerPt * 20) / 20; // whole twips
        if (pt > 0 && pt < area.width())
            area.setWidth(pt);
    }
    return area;
}

void PageEditor::resizePicture(int pos, const QSizeF &size)
{
    QTextCursor c(document());
    c.setPosition(pos);
    // Selects the one character at pos, so charFormat reads that character's format.
    c.setPosition(pos + 1, QTextCursor::KeepAnchor);
    // Only a picture with a non-empty new size is resized.
    if (!c.charFormat().isImageFormat() || size.isEmpty())
        return;
    QTextImageFormat f = c.charFormat().toImageFormat();
    // Unlike insertion, the new size is fitted to the whole printable area, not the caret's
    // paragraph.
    const QSizeF s = RichLimits::pictureSize(size, QSizeF(), RichLimits::printableArea(m_doc->pageSetup()));
    if (!s.isValid())
        return;
    f.setWidth(s.width() * kPxPerPt);
    f.setHeight(s.height() * kPxPerPt);
    c.setCharFormat(f);
}

void PageEditor::setShowTableGrid(bool on)
{
    m_showGrid = on;
    viewport()->update();
}

namespace {
// Dotted lines between the cells of every table of the frame.
void drawTableGrid(QPainter *p, QTextDocument *doc, QTextFrame *frame)
{
    // Recurses into every child frame, so tables nested in cells get their grid too.
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *t = qobject_cast<QTextTable *>(child)) {
            const QRectF box = layout->frameBoundingRect(t);
            p->drawRect(box);
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c) {
                    const QTextTableCell cell = t->cellAt(r, c);
                    if (cell.row() != r || cell.column() != c)
                        continue;
                    const QRectF first = layout->blockBoundingRect(cell.firstCursorPosition().block());
                    const qreal pad = t->format().cellPadding();
                    // A row line sits one cell padding above the first block of the first-column
                    // cell that starts that row; cells continuing a merge add none.
                    if (r > 0 && c == 0)
                        p->drawLine(QPointF(box.left(), first.top() - pad), QPointF(box.right(), first.top() - pad));
                }
            // Column lines along the whole table, from the first row's cells.
            for (int c = 1; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(0, c);
                const QRectF first = layout->blockBoundingRect(cell.firstCursorPosition().block());
                // Each column line sits one cell padding left of the first block of its row-0 cell
                // and spans the whole table height.
                const qreal x = first.left() - t->format().cellPadding();
                p->drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
            }
        }
        drawTableGrid(p, doc, child);
    }
}
} // namespace

QList<QTextBlock> borderedBlocks(QTextDocument *doc)
{
    QList<QTextBlock> blocks;
    // Iterates all blocks, including those inside table cells.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.blockFormat().hasProperty(RichProp::ParaBorderWidth))
            blocks << b;
    return blocks;
}

void drawParagraphBorders(QPainter *p, QTextDocument *doc, const QRectF &clip, qreal right)
{
    drawParagraphBorders(p, doc, borderedBlocks(doc), clip, right);
}

void drawParagraphBorders(QPainter *p, QTextDocument *doc, const QList<QTextBlock> &blocks, const QRectF &clip,
                          qreal right)
{
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    for (const QTextBlock &b : blocks) {
        const QTextBlockFormat f = b.blockFormat();
        const RichParaBorder border = RichDocument::styleFromFormat(f).border;
        if (border.isNone())
            continue;
        const QRectF r = layout->blockBoundingRect(b);
        // The box is the block's rect inside its margins, grown by the border padding converted
        // from points.
        const qreal pad = border.padding * kPxPerPt;
        QRectF box(QPointF(r.left() + f.leftMargin() - pad, r.top() + f.topMargin() - pad),
                   QPointF(r.right() - f.rightMargin() + pad, r.bottom() - f.bottomMargin() + pad));
        // The pen is at least one pixel wide.
        const qreal pen = qMax(1.0, border.width * kPxPerPt);
        if (right > 0) { // no margin to stand in: the side lines stay on the page
            // With right at 600 and a 2-pixel pen, a box reaching 605 is cut to 599, so both side
            // lines stay whole on the page.
            box.setLeft(qMax(box.left(), pen / 2));
            box.setRight(qMin(box.right(), right - pen / 2));
        }
        // Blocks outside the repainted area are skipped.
        if (!box.intersects(clip))
            continue;
        p->setPen(QPen(border.color, pen));
        // Sides are taken in the order left, top, right, bottom.
        if (border.sides[0])
            p->drawLine(box.topLeft(), box.bottomLeft());
        if (border.sides[1])
            p->drawLine(box.topLeft(), box.topRight());
        if (border.sides[2])
            p->drawLine(box.topRight(), box.bottomRight());
        if (border.sides[3])
            p->drawLine(box.bottomLeft(), box.bottomRight());
    }
}

void PageEditor::paintEvent(QPaintEvent *e)
{
    // Qt draws the text first; borders and grid are drawn over it.
    QTextEdit::paintEvent(e);
    QPainter p(viewport());
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    p.translate(offset);
    // The painter works in document coordinates, so the repainted rect is moved by the scroll
    // offset to match.
    const QRectF clip = QRectF(e->rect()).translated(-offset);
    drawParagraphBorders(&p, document(), clip, document()->textWidth());
    if (m_showGrid) {
        // Dotted grey lines with no fill, so the grid never covers cell contents.
        p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        drawTableGrid(&p, document(), document()->rootFrame());
    }
}
