/*
 * Keeps a rich document as a QTextDocument plus lists of text and paragraph styles; each style
 * becomes a char or block format carrying its style number, and textStyleOf()/paraStyleOf() map
 * formats back, finding or adding the style of the same look. RichData views the root frame or one
 * table cell as a flat list of items (text runs, pictures, breaks, tables) built from the Qt
 * blocks and cached until touch() changes the revision. RichTable wraps a QTextTable: table and
 * cell properties, column widths kept with an edge trim that modelColumnWidths() adds back, and
 * cell formats shared through RichCellLooks. Edits run inside EditBlock so each model operation is
 * one undo step, and picture bytes are stored once as document resources under a hash key.
 */
#include "RichDocument.h"

#include "NativeStream.h"
#include "RichElements.h"
#include "RichLimits.h"
#include "RichPictureDrawing.h"
#include "Text/FontFamilies.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

namespace {

using RichLimits::twipRound;
// Points to layout pixels through kPxPerPt; toPt goes back and rounds with twipRound, so a value
// survives a round trip to the same rounding.
double toPx(double pt) { return pt * kPxPerPt; }
double toPt(double px) { return twipRound(px / kPxPerPt); }
// Qt leaves out borders under one unit of its layout: a thin border is one pixel.
double borderPx(double pt) { return pt > 0 ? qMax(1.0, toPx(pt)) : 0; }

// Qt lays a table's outer borders outside its columns, one and a half borders a
// side in whole pixels, and rounds the table's width up to a pixel.
double overhangPx(double border) { return (border > 0 ? 2 * std::ceil(1.5 * border - 1e-6) : 0) + 1; }

// Qt's column constraints for the model's widths: a table of fixed columns that
// would stand out of the width it may take gives the overhang up, half in its first
// column and half in its last; the amount is kept to give it back.
void setModelColumnWidths(QTextTableFormat &f, QList<QTextLength> widths, double available)
{
    // The raw values of all columns are summed; the trim applies only when every one of them is a
    // fixed length.
    double total = 0;
    // A table with fewer widths than columns is never trimmed.
    bool fixed = !widths.isEmpty() && widths.size() >= f.columns();
    for (const QTextLength &l : widths) {
        fixed = fixed && l.type() == QTextLength::FixedLength;
        total += l.rawValue();
    }
    // Example: a 1-pixel border gives ceil(1.5) = 2 per side, so 2 * 2 + 1 = 5 pixels; with
    // several columns each edge column gives up 2.5.
    const double over = overhangPx(f.border());
    const double side = widths.size() == 1 ? over : over / 2;
    // Trimmed only when the table would stand out of the width it may take by more than 0.01
    // pixels and both edge columns stay wider than their share plus one pixel.
    if (fixed && total + over > available + 0.01 && widths.front().rawValue() > side + 1
        && widths.back().rawValue() > side + 1) {
        widths.front() = QTextLength(QTextLength::FixedLength, widths.front().rawValue() - side);
        widths.back() = QTextLength(QTextLength::FixedLength, widths.back().rawValue() - side);
        // The whole overhang is recorded so modelColumnWidths() can add it back and callers always
        // see the widths they set.
        f.setProperty(RichProp::TableEdgeTrim, over);
    } else {
        // Cleared otherwise, so a stale trim is never added back to widths that were not reduced.
        f.clearProperty(RichProp::TableEdgeTrim);
    }
    f.setColumnWidthConstraints(widths);
}

// Undoes the trim of setModelColumnWidths(). Example: model widths 100, 200, 100 stored with a
// trim of 5 read as 97.5, 200, 97.5 and come back as 100, 200, 100.
QList<QTextLength> modelColumnWidths(const QTextTableFormat &f)
{
    QList<QTextLength> widths = f.columnWidthConstraints();
    const double over = f.doubleProperty(RichProp::TableEdgeTrim);
    if (over > 0 && !widths.isEmpty()) {
        const double side = widths.size() == 1 ? over : over / 2;
        widths.front() = QTextLength(QTextLength::FixedLength, widths.front().rawValue() + side);
        widths.back() = QTextLength(QTextLength::FixedLength, widths.back().rawValue() + side);
    }
    return widths;
}

// Two invalid colours are equal, an invalid and a valid one differ, and valid colours compare by
// their RGBA value including alpha.
bool sameColor(const QColor &a, const QColor &b)
{
    if (a.isValid() != b.isValid())
        return false;
    return !a.isValid() || a.rgba() == b.rgba();
}

// Prefix of the resource names under which picture bytes are registered in the Qt document.
const QString kPicScheme = QStringLiteral("wpimg:");

// One model operation is one step of the Qt document's undo.
class EditBlock {
public:
    // Begins an edit block on construction and ends it on destruction; blocks opened inside
    // another join the outer one, so a model operation that calls others is still a single undo
    // step.
    explicit EditBlock(QTextDocument *d) : m_c(d) { m_c.beginEditBlock(); }
    ~EditBlock() { m_c.endEditBlock(); }
    EditBlock(const EditBlock &) = delete;
    EditBlock &operator=(const EditBlock &) = delete;

private:
    QTextCursor m_c;
};

// True only when the cursor is in a table and its block is the first block of the cell it stands
// in.
bool firstInCell(const QTextCursor &c)
{
    QTextTable *t = c.currentTable();
    return t && t->cellAt(c.position()).firstPosition() == c.block().position();
}

} // namespace

// The format of an empty paragraph's item is kept in the block format: the char
// format of a cell's first block is the cell's own format (spans, colour).
void setBlockItemFormat(QTextCursor &c, const QTextCharFormat &f)
{
    // Block format and block char format change in one undo step.
    EditBlock step(c.document());
    QTextBlockFormat bf = c.blockFormat();
    // The style number is always written; intProperty() yields 0 when f carries none.
    bf.setProperty(RichProp::TextStyle, f.intProperty(RichProp::TextStyle));
    if (f.hasProperty(RichProp::Tag))
        bf.setProperty(RichProp::Tag, f.property(RichProp::Tag));
    else
        bf.clearProperty(RichProp::Tag);
    c.setBlockFormat(bf);
    if (!firstInCell(c))
        c.setBlockCharFormat(f);
}

// Reads back what setBlockItemFormat() stored: a block that records a text style gets that style's
// format with the recorded tag; otherwise the first block of a cell reports style 0 and any other
// block its block char format.
QTextCharFormat RichDocument::blockItemFormat(const QTextBlock &b) const
{
    const QTextBlockFormat bf = b.blockFormat();
    if (bf.hasProperty(RichProp::TextStyle))
        return charFormat(bf.intProperty(RichProp::TextStyle), bf.stringProperty(RichProp::Tag));
    QTextCursor c(b);
    if (firstInCell(c))
        return charFormat(0);
    return b.charFormat();
}

// ---------------------------------------------------------------- styles

bool RichTextStyle::sameLook(const RichTextStyle &o) const
{
    // The style's name is not compared, so two differently named styles of the same look match;
    // font names match regardless of case and sizes after twip rounding.
    return fontName.compare(o.fontName, Qt::CaseInsensitive) == 0 && twipRound(size) == twipRound(o.size)
        && bold == o.bold && italic == o.italic && underline == o.underline && strike == o.strike
        && caps == o.caps && overline == o.overline && vAlign == o.vAlign && sameColor(color, o.color) && sameColor(backColor, o.backColor)
        && jump == o.jump && rtl == o.rtl;
}

bool RichParaStyle::sameLook(const RichParaStyle &o) const
{
    // As for text styles the name is ignored; all indents and spaces compare after twip rounding,
    // line spacing and tabs exactly.
    return align == o.align && twipRound(leftIndent) == twipRound(o.leftIndent)
        && twipRound(rightIndent) == twipRound(o.rightIndent) && twipRound(firstIndent) == twipRound(o.firstIndent)
        && twipRound(spaceBefore) == twipRound(o.spaceBefore) && twipRound(spaceAfter) == twipRound(o.spaceAfter)
        && lineSpacing == o.lineSpacing && keepTogether == o.keepTogether && keepWithNext == o.keepWithNext
        && sameColor(background, o.background) && tabs == o.tabs && border == o.border && rtl == o.rtl;
}

bool RichParaBorder::operator==(const RichParaBorder &o) const
{
    // Two absent borders are equal and an absent one never equals a present one, whatever their
    // other fields hold.
    if (isNone() || o.isNone())
        return isNone() == o.isNone();
    return twipRound(width) == twipRound(o.width) && sameColor(color, o.color)
        && std::equal(sides, sides + 4, o.sides) && twipRound(padding) == twipRound(o.padding);
}

bool RichPageSetup::operator==(const RichPageSetup &o) const
{
    return paperWidth == o.paperWidth && paperHeight == o.paperHeight && landscape == o.landscape
        && marginLeft == o.marginLeft && marginTop == o.marginTop && marginRight == o.marginRight
        && marginBottom == o.marginBottom && headerY == o.headerY && footerY == o.footerY;
}

bool RichCellProps::operator==(const RichCellProps &o) const
{
    return sameColor(color, o.color) && vAlign == o.vAlign && bestWidth == o.bestWidth && bestHeight == o.bestHeight
        && sameColor(borderColor, o.borderColor) && borderWidth == o.borderWidth
        && std::equal(visibleBorders, visibleBorders + 4, o.visibleBorders)
        && std::equal(padding, padding + 4, o.padding);
}

bool RichTableProps::operator==(const RichTableProps &o) const
{
    return borderWidth == o.borderWidth && sameColor(borderColor, o.borderColor) && cellPadding == o.cellPadding
        && cellSpacing == o.cellSpacing && width == o.width && align == o.align && sameColor(color, o.color);
}

QString RichPicture::format() const
{
    // Only PNG and JPEG are recognised, by their leading signature bytes; anything else gives an
    // empty string.
    if (data.startsWith("\x89PNG"))
        return QStringLiteral("png");
    if (data.startsWith("\xFF\xD8"))
        return QStringLiteral("jpeg");
    return QString();
}

// ---------------------------------------------------------------- cache

struct RichDocument::Cache {
    // Revision the cached lists were built for; when it differs from the document's, entries()
    // drops every list.
    quint64 rev = ~0ull;
    // Item lists per table, row and column; the root frame's key has a null table.
    std::map<std::tuple<QTextTable *, int, int>, std::vector<RichData::Entry>> lists;
    // Bytes per resource key, so pictureOf() can return a picture's bytes without decoding an
    // image.
    std::map<QString, QByteArray> pictures; // key -> bytes
};

// attach() comes first so the edits that follow bump the revision; the styles must exist before
// clear(), which builds its empty paragraph from style 0.
RichDocument::RichDocument(QObject *parent)
    : QObject(parent), m_doc(new QTextDocument(this)), m_cache(std::make_unique<Cache>())
{
    attach();
    m_cursor = QTextCursor(m_doc);
    resetToDefaultStyles();
    clear();
    m_doc->clearUndoRedoStacks(); // a new document has nothing to undo
}

RichDocument::~RichDocument() = default;

// ---------------------------------------------------------------- styles

namespace {
// A style as the document keeps it: its font named by the family alone.
RichTextStyle kept(RichTextStyle s)
{
    // The family name without any foundry tag, as all styles in the document keep it.
    s.fontName = FontFamilies::plainName(s.fontName);
    return s;
}
} // namespace

// Installs six text styles and two paragraph styles; markUsedStyles() always counts this many
// leading styles as used, so unused-style removal keeps them.
void RichDocument::resetToDefaultStyles()
{
    m_text.clear();
    m_para.clear();
    // Fields not set here, such as size, keep RichTextStyle's defaults.
    auto ts = [this](const char *name, const char *font, bool b, bool i, bool u, QColor c, bool jump) {
        RichTextStyle s;
        s.name = QString::fromLatin1(name);
        s.fontName = QString::fromLatin1(font);
        s.bold = b;
        s.italic = i;
        s.underline = u;
        s.color = c;
        s.jump = jump;
        m_text.append(s);
    };
    ts("Normal text", "Times New Roman", false, false, false, Qt::black, false);
    ts("Heading", "Arial", true, false, false, Qt::blue, false);
    ts("Subheading", "Arial", true, false, false, QColor(0, 0, 128), false);
    ts("Keywords", "Arial", false, true, false, QColor(128, 0, 0), false);
    ts("Jump 1", "Arial", false, false, true, QColor(0, 128, 0), true);
    ts("Jump 2", "Arial", false, false, true, QColor(0, 128, 0), true);
    RichParaStyle p;
    p.name = QStringLiteral("Paragraph Style");
    m_para.append(p);
    p.name = QStringLiteral("Centered");
    p.align = 1;
    m_para.append(p);
    // Formats are built from the lists, so cached item data is dropped.
    touch();
}

// Neither list is ever left empty, because charFormat() and blockFormat() fall back to style 0 for
// unknown numbers.
void RichDocument::setStyles(const QList<RichTextStyle> &text, const QList<RichParaStyle> &para)
{
    m_text.clear();
    for (const RichTextStyle &s : text)
        m_text.append(kept(s));
    m_para = para;
    if (m_text.isEmpty()) {
        RichTextStyle s;
        s.name = QStringLiteral("Normal text");
        m_text.append(s);
    }
    if (m_para.isEmpty()) {
        RichParaStyle s;
        s.name = QStringLiteral("Paragraph Style");
        m_para.append(s);
    }
    touch();
}

// Returns the new style's number; the document's text is not touched.
int RichDocument::addTextStyle(const RichTextStyle &s)
{
    m_text.append(kept(s));
    return int(m_text.size()) - 1;
}

int RichDocument::addParaStyle(const RichParaStyle &s)
{
    m_para.append(s);
    return int(m_para.size()) - 1;
}

// Numbers outside the list are ignored; replacing a style does not reformat text already using it.
void RichDocument::setTextStyle(int n, const RichTextStyle &s)
{
    if (n >= 0 && n < m_text.size())
        m_text[n] = kept(s);
}

void RichDocument::setParaStyle(int n, const RichParaStyle &s)
{
    if (n >= 0 && n < m_para.size())
        m_para[n] = s;
}

// The first style of the same look wins, so duplicate looks resolve to the lowest number. A new
// unnamed style is called "Style N" where N is the number it gets.
int RichDocument::findTextStyle(const RichTextStyle &s, bool addIfNeeded)
{
    for (int i = 0; i < m_text.size(); ++i)
        if (m_text[i].sameLook(s))
            return i;
    if (!addIfNeeded)
        return -1;
    RichTextStyle n = s;
    if (n.name.isEmpty())
        n.name = QStringLiteral("Style %1").arg(m_text.size());
    return addTextStyle(n);
}

int RichDocument::findParaStyle(const RichParaStyle &s, bool addIfNeeded)
{
    for (int i = 0; i < m_para.size(); ++i)
        if (m_para[i].sameLook(s))
            return i;
    if (!addIfNeeded)
        return -1;
    RichParaStyle n = s;
    if (n.name.isEmpty())
        n.name = QStringLiteral("Paragraph %1").arg(m_para.size());
    return addParaStyle(n);
}

// Keeps styles 0 to textMax and 0 to paraMax, but always at least one of each. Example: textMax -1
// keeps style 0 only.
void RichDocument::resetStyles(int textMax, int paraMax)
{
    while (m_text.size() > qMax(textMax + 1, 1))
        m_text.removeLast();
    while (m_para.size() > qMax(paraMax + 1, 1))
        m_para.removeLast();
    touch();
}

// Flags every style a paragraph, an empty paragraph's item or a text run uses. textStyleOf() and
// paraStyleOf() may append a style for a format that matches none, so the flags are finally sized
// to the lists as they then stand.
void RichDocument::markUsedStyles(std::vector<char> &text, std::vector<char> &para)
{
    const auto mark = [](std::vector<char> &v, int n) {
        if (n >= int(v.size()))
            v.resize(size_t(n) + 1, 0);
        v[size_t(n)] = 1;
    };
    // The default styles count as used, but never more than the list holds.
    text.assign(size_t(qMin<qsizetype>(m_text.size(), 6)), 1);
    para.assign(size_t(qMin<qsizetype>(m_para.size(), 2)), 1);
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        mark(para, paraStyleOf(b.blockFormat()));
        // An empty paragraph has no runs; its item's style comes from the block.
        if (b.length() == 1)
            mark(text, textStyleOf(blockItemFormat(b)));
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
            if (!it.fragment().charFormat().isImageFormat())
                mark(text, textStyleOf(it.fragment().charFormat()));
    }
    text.resize(size_t(m_text.size()), 0);
    para.resize(size_t(m_para.size()), 0);
}

// Marking may append styles for formats that match no existing style.
bool RichDocument::hasUnusedStyles()
{
    std::vector<char> text, para;
    markUsedStyles(text, para);
    return std::count(text.begin(), text.end(), 0) + std::count(para.begin(), para.end(), 0) > 0;
}

// Renumbers every use of a kept style to its new place in one undo step, then replaces both lists;
// returns false and changes nothing when every style is used.
bool RichDocument::removeUnusedStyles()
{
    std::vector<char> text, para;
    markUsedStyles(text, para);
    if (std::count(text.begin(), text.end(), 0) + std::count(para.begin(), para.end(), 0) == 0)
        return false;
    // New numbers of the styles kept.
    std::vector<int> textMap(text.size(), 0), paraMap(para.size(), 0);
    QList<RichTextStyle> keptText;
    QList<RichParaStyle> keptPara;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i]) {
            textMap[i] = int(keptText.size());
            keptText << m_text[qsizetype(i)];
        }
    for (size_t i = 0; i < para.size(); ++i)
        if (para[i]) {
            paraMap[i] = int(keptPara.size());
            keptPara << m_para[qsizetype(i)];
        }
    EditBlock step(m_doc);
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        QTextBlockFormat bf = b.blockFormat();
        // Every block gets its new paragraph style number, whether or not it had one.
        bf.setProperty(RichProp::ParaStyle, paraMap[size_t(paraStyleOf(bf))]);
        if (bf.hasProperty(RichProp::TextStyle))
            bf.setProperty(RichProp::TextStyle, textMap[size_t(textStyleOf(blockItemFormat(b)))]);
        if (bf != b.blockFormat())
            c.setBlockFormat(bf);
        QTextCharFormat bcf = b.charFormat();
        // The first block of a cell is skipped: its char format is the cell's own format.
        if (bcf.hasProperty(RichProp::TextStyle) && !firstInCell(c)) {
            bcf.setProperty(RichProp::TextStyle, textMap[size_t(textStyleOf(bcf))]);
            c.setBlockCharFormat(bcf);
        }
        // Runs are collected first and changed afterwards, since merging formats splits and joins
        // the fragments being iterated.
        std::vector<std::array<int, 3>> runs; // position, length, new number
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QTextCharFormat cf = fr.charFormat();
            if (cf.isImageFormat())
                continue;
            const int n = textMap[size_t(textStyleOf(cf))];
            // Runs already carrying the right number are left alone, which avoids needless undo
            // entries.
            if (!cf.hasProperty(RichProp::TextStyle) || cf.intProperty(RichProp::TextStyle) != n)
                runs.push_back({fr.position(), fr.length(), n});
        }
        for (const auto &r : runs) {
            c.setPosition(r[0]);
            c.setPosition(r[0] + r[1], QTextCursor::KeepAnchor);
            QTextCharFormat f;
            f.setProperty(RichProp::TextStyle, r[2]);
            // Merging only the number keeps the run's font, colour and tag as they were.
            c.mergeCharFormat(f);
        }
    }
    m_text = keptText;
    m_para = keptPara;
    touch();
    return true;
}

// Builds a run's format from a style; an unknown number uses style 0's look but still records the
// number asked for. For a jump style the tag also becomes the link target, so the run is an
// anchor.
QTextCharFormat RichDocument::charFormat(int textStyle, const QString &tag) const
{
    const RichTextStyle &s = m_text.value(textStyle, m_text.value(0));
    QTextCharFormat f;
    f.setFontFamilies(QStringList{s.fontName});
    f.setFontPointSize(s.size);
    f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.italic);
    f.setFontUnderline(s.underline);
    f.setFontStrikeOut(s.strike);
    if (s.caps)
        f.setFontCapitalization(QFont::AllUppercase);
    if (s.overline)
        f.setFontOverline(true);
    if (s.vAlign == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (s.vAlign == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // A style without a valid colour is drawn black.
    f.setForeground(s.color.isValid() ? s.color : QColor(Qt::black));
    if (s.backColor.isValid())
        f.setBackground(s.backColor);
    if (s.rtl)
        f.setLayoutDirection(Qt::RightToLeft);
    // Recorded so textStyleOf() can trust it while the look still matches, without searching the
    // list.
    f.setProperty(RichProp::TextStyle, textStyle);
    if (!tag.isEmpty())
        f.setProperty(RichProp::Tag, tag);
    if (s.jump) {
        f.setAnchor(true);
        if (!tag.isEmpty())
            f.setAnchorHref(tag);
    }
    return f;
}

// Indents, spaces and tab positions are in points and become layout pixels; an alignment outside 0
// to 3 is clamped.
QTextBlockFormat RichDocument::blockFormat(int paraStyle) const
{
    const RichParaStyle &s = m_para.value(paraStyle, m_para.value(0));
    QTextBlockFormat f;
    static const Qt::Alignment al[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    f.setAlignment(al[qBound(0, s.align, 3)]);
    f.setLeftMargin(toPx(s.leftIndent));
    f.setRightMargin(toPx(s.rightIndent));
    f.setTextIndent(toPx(s.firstIndent));
    f.setTopMargin(toPx(s.spaceBefore));
    f.setBottomMargin(toPx(s.spaceAfter));
    // 100 percent is Qt's default line height, so nothing is stored for it.
    if (s.lineSpacing != 100)
        f.setLineHeight(s.lineSpacing, QTextBlockFormat::ProportionalHeight);
    if (s.keepTogether)
        f.setNonBreakableLines(true);
    // Keep-with-next lives in a property of its own at ParaStyle + 100, read back at the same
    // number by styleFromFormat().
    if (s.keepWithNext)
        f.setProperty(RichProp::ParaStyle + 100, true);
    if (s.background.isValid())
        f.setBackground(s.background);
    if (!s.tabs.isEmpty()) {
        QList<QTextOption::Tab> tabs;
        for (const RichTabStop &t : s.tabs)
            tabs.append(QTextOption::Tab(toPx(t.pos), QTextOption::TabType(qBound(0, t.align, 3))));
        f.setTabPositions(tabs);
    }
    setParaBorder(f, s.border);
    if (s.rtl)
        f.setLayoutDirection(Qt::RightToLeft);
    f.setProperty(RichProp::ParaStyle, paraStyle);
    return f;
}

// The look a char format shows, for matching against the list; no name or tag is set. A missing
// size becomes 10 points, a missing colour black, and bold means a weight of at least DemiBold.
RichTextStyle RichDocument::styleFromFormat(const QTextCharFormat &f)
{
    RichTextStyle s;
    const QStringList fam = f.fontFamilies().toStringList();
    // A family picked from Qt's lists may carry its foundry tag; documents name the family only.
    s.fontName = fam.isEmpty() ? QStringLiteral("Times New Roman") : FontFamilies::plainName(fam.first());
    s.size = f.fontPointSize() > 0 ? twipRound(f.fontPointSize()) : 10;
    s.bold = f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::DemiBold;
    s.italic = f.fontItalic();
    s.underline = f.fontUnderline();
    s.strike = f.fontStrikeOut();
    s.caps = f.fontCapitalization() == QFont::AllUppercase;
    s.overline = f.fontOverline();
    s.vAlign = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 1
        : f.verticalAlignment() == QTextCharFormat::AlignSubScript      ? 2
                                                                        : 0;
    s.color = f.foreground().style() != Qt::NoBrush ? f.foreground().color() : QColor(Qt::black);
    if (f.background().style() != Qt::NoBrush)
        s.backColor = f.background().color();
    s.jump = f.isAnchor();
    s.rtl = f.layoutDirection() == Qt::RightToLeft;
    return s;
}

// The inverse of blockFormat(): pixels become points through toPt(), only proportional line
// heights give a line spacing, and centre is tested before right and justify.
RichParaStyle RichDocument::styleFromFormat(const QTextBlockFormat &f)
{
    RichParaStyle s;
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    s.align = (a & Qt::AlignHCenter) ? 1 : (a & Qt::AlignRight) ? 2 : (a & Qt::AlignJustify) ? 3 : 0;
    s.leftIndent = toPt(f.leftMargin());
    s.rightIndent = toPt(f.rightMargin());
    s.firstIndent = toPt(f.textIndent());
    s.spaceBefore = toPt(f.topMargin());
    s.spaceAfter = toPt(f.bottomMargin());
    if (f.lineHeightType() == QTextBlockFormat::ProportionalHeight)
        s.lineSpacing = qRound(f.lineHeight());
    s.keepTogether = f.nonBreakableLines();
    s.keepWithNext = f.boolProperty(RichProp::ParaStyle + 100);
    if (f.background().style() != Qt::NoBrush)
        s.background = f.background().color();
    for (const QTextOption::Tab &t : f.tabPositions())
        s.tabs.append(RichTabStop{toPt(t.position), int(t.type)});
    if (f.hasProperty(RichProp::ParaBorderWidth)) {
        s.border.width = f.doubleProperty(RichProp::ParaBorderWidth);
        s.border.color = f.colorProperty(RichProp::ParaBorderColor);
        const int sides = f.intProperty(RichProp::ParaBorderSides);
        // Bit k of the stored sides flags side k.
        for (int k = 0; k < 4; ++k)
            s.border.sides[k] = sides & (1 << k);
        s.border.padding = f.doubleProperty(RichProp::ParaBorderPadding);
    }
    s.rtl = f.layoutDirection() == Qt::RightToLeft;
    return s;
}

// The border properties are always cleared first, so an absent border leaves none behind; an
// invalid colour is stored as black.
void RichDocument::setParaBorder(QTextBlockFormat &f, const RichParaBorder &b)
{
    for (int p : {int(RichProp::ParaBorderWidth), int(RichProp::ParaBorderColor), int(RichProp::ParaBorderSides),
                  int(RichProp::ParaBorderPadding)})
        f.clearProperty(p);
    if (b.isNone())
        return;
    int sides = 0;
    for (int k = 0; k < 4; ++k)
        sides |= b.sides[k] ? (1 << k) : 0;
    f.setProperty(RichProp::ParaBorderWidth, b.width);
    f.setProperty(RichProp::ParaBorderColor, b.color.isValid() ? b.color : QColor(Qt::black));
    f.setProperty(RichProp::ParaBorderSides, sides);
    f.setProperty(RichProp::ParaBorderPadding, b.padding);
}

// The Tag property wins; a plain link's target counts as its tag; anything else has none.
QString RichDocument::tagOf(const QTextCharFormat &f)
{
    if (f.hasProperty(RichProp::Tag))
        return f.stringProperty(RichProp::Tag);
    return f.isAnchor() ? f.anchorHref() : QString();
}

// Formats that are no link come back unchanged; a link loses its target, tag, underline and
// colour.
QTextCharFormat RichDocument::withoutLink(const QTextCharFormat &f)
{
    if (!f.isAnchor())
        return f;
    QTextCharFormat plain = f;
    plain.setAnchor(false);
    plain.clearProperty(QTextFormat::AnchorHref);
    plain.clearProperty(RichProp::Tag);
    plain.setFontUnderline(false);
    plain.setForeground(QColor(Qt::black));
    return plain;
}

// The recorded number is trusted only while that style still looks the same. Example: a run
// recording style 3 that was made bold finds, or appends, the style that is bold.
int RichDocument::textStyleOf(const QTextCharFormat &f)
{
    const RichTextStyle s = styleFromFormat(f);
    if (f.hasProperty(RichProp::TextStyle)) {
        const int n = f.intProperty(RichProp::TextStyle);
        if (n >= 0 && n < m_text.size() && m_text[n].sameLook(s))
            return n;
    }
    return findTextStyle(s, true);
}

// The same check for paragraphs.
int RichDocument::paraStyleOf(const QTextBlockFormat &f)
{
    const RichParaStyle s = styleFromFormat(f);
    if (f.hasProperty(RichProp::ParaStyle)) {
        const int n = f.intProperty(RichProp::ParaStyle);
        if (n >= 0 && n < m_para.size() && m_para[n].sameLook(s))
            return n;
    }
    return findParaStyle(s, true);
}

// ---------------------------------------------------------------- pictures

QTextImageFormat RichDocument::pictureFormat(const RichPicture &pic)
{
    // Key of the picture's resource and, for the hash case, of its entry in the cache.
    QString key;
    QSize own; // pixels
    if (!pic.data.isEmpty()) {
        // The bytes themselves are the picture's resource: it is drawn from copies
        // decoded at the size it is shown at.
        key = QString::fromLatin1(QCryptographicHash::hash(pic.data, QCryptographicHash::Sha1).toHex().left(20));
        // Bytes are stored and registered only the first time the key is seen.
        if (m_cache->pictures.find(key) == m_cache->pictures.end()) {
            m_cache->pictures[key] = pic.data;
            m_doc->addResource(QTextDocument::ImageResource, QUrl(kPicScheme + key), pic.data);
        }
        own = RichPictureDrawing::pictureSize(pic.data);
        // Bytes whose size cannot be read count as a zero-sized picture.
        if (!own.isValid())
            own = QSize(0, 0);
    } else {
        // A picture without bytes is shown as one transparent pixel under a fixed key.
        key = QStringLiteral("empty");
        QImage img(1, 1, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        m_doc->addResource(QTextDocument::ImageResource, QUrl(kPicScheme + key), img);
        own = img.size();
    }
    QTextImageFormat f;
    f.setName(kPicScheme + key);
    // The key lets pictureOf() find the bytes again.
    f.setProperty(RichProp::PicData, key);
    // Shown at the size asked for, else its own, fitted to the page; a picture
    // that fits at its own size keeps no size of its own.
    const QSizeF natural(own.width() / kPxPerPt, own.height() / kPxPerPt);
    const bool asked = pic.size.isValid() && !pic.size.isEmpty();
    const QSizeF s = RichLimits::pictureSize(pic.size, natural, RichLimits::printableArea(m_page));
    // Without an explicit width and height the picture is shown at its own size; a fitted or
    // requested size is written in layout pixels.
    if (s.isValid() && (asked || s != natural)) {
        f.setWidth(toPx(s.width()));
        f.setHeight(toPx(s.height()));
    }
    return f;
}

// Gets the bytes from the cache by key; the size is the format's width and height in points, which
// is zero in both when the format keeps none.
RichPicture RichDocument::pictureOf(const QTextImageFormat &f) const
{
    RichPicture p;
    const QString key = f.stringProperty(RichProp::PicData);
    auto it = m_cache->pictures.find(key);
    if (it != m_cache->pictures.end())
        p.data = it->second;
    p.size = QSizeF(toPt(f.width()), toPt(f.height()));
    // An unknown key other than the empty picture's: the image comes from the Qt document's
    // resource instead.
    if (p.data.isEmpty() && key != QLatin1String("empty")) {
        // A picture that came from elsewhere (pasted): its bytes, or its image kept as PNG.
        const QVariant v = m_doc->resource(QTextDocument::ImageResource, QUrl(f.name()));
        QSize own;
        if (v.userType() == QMetaType::QByteArray) {
            p.data = v.toByteArray();
            own = RichPictureDrawing::pictureSize(p.data);
        } else if (const QImage img = v.value<QImage>(); !img.isNull()) {
            QBuffer buf(&p.data);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "PNG");
            own = img.size();
        }
        // A picture without its own shown size takes the natural size of its image.
        if (p.size.isEmpty() && own.isValid())
            p.size = QSizeF(toPt(own.width()), toPt(own.height()));
    }
    return p;
}

// ---------------------------------------------------------------- whole document

void RichDocument::clear()
{
    // Qt leaves a single empty block; marking it Void makes entries() report no items and
    // endCursor() reuse it for the first addition.
    m_doc->clear();
    QTextCursor c(m_doc);
    QTextBlockFormat bf = blockFormat(0);
    bf.setProperty(RichProp::Void, true);
    c.setBlockFormat(bf);
    setBlockItemFormat(c, charFormat(0));
    m_cursor = QTextCursor(m_doc);
    // Cached picture bytes, page background and every cached item list go with the text.
    m_cache->pictures.clear();
    m_back = RichBackground();
    touch();
}

namespace {
// Walks the elements, descending into each table cell once (at the cell that owns a span). An
// empty, non-structural, non-break paragraph right before a table, with no background of its own,
// gets an explicit empty background, which also makes later passes skip it.
void keepVisible(QTextFrame::iterator it)
{
    std::vector<RichElements::Element> el;
    RichElements::collect(it, el);
    for (size_t i = 0; i < el.size(); ++i) {
        if (QTextTable *t = el[i].table) {
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c) {
                    const QTextTableCell cell = t->cellAt(r, c);
                    if (cell.row() == r && cell.column() == c)
                        keepVisible(cell.begin());
                }
            continue;
        }
        const QTextBlock &b = el[i].block;
        if (b.length() != 1 || i + 1 >= el.size() || !el[i + 1].table || RichElements::isStructural(el, i) ||
            RichElements::isBreakBlock(b) || b.blockFormat().hasProperty(QTextFormat::BackgroundBrush))
            continue;
        QTextBlockFormat f = b.blockFormat();
        f.setBackground(QBrush(Qt::NoBrush));
        QTextCursor(b).setBlockFormat(f);
    }
}
} // namespace

void RichDocument::keepEmptyParagraphsVisible()
{
    keepVisible(m_doc->rootFrame()->begin());
}

// A cleared document also counts as empty, since its one Void block yields no items.
bool RichDocument::isEmpty()
{
    return root().count() == 0;
}

void RichDocument::setPageSetup(const RichPageSetup &p)
{
    // Tables need new constraints only when the printable width changes.
    const bool refit = p.pageWidth() - p.marginLeft - p.marginRight != m_page.pageWidth() - m_page.marginLeft - m_page.marginRight;
    const QSizeF was = RichLimits::printableArea(m_page), now = RichLimits::printableArea(p);
    m_page = p;
    // Pictures are fitted again only when the printable area shrinks in some direction; a larger
    // page leaves them as they are.
    if (now.width() < was.width() || now.height() < was.height())
        RichLimits::fitPictures(m_doc, now);
    if (!refit)
        return;
    // Only tables directly in the root frame are refitted.
    for (QTextFrame *f : m_doc->rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f)) {
            // The model widths, with any earlier trim added back, are fitted to the new width.
            RichTable rt(this, t);
            const QTextTableFormat before = t->format();
            QTextTableFormat after = before;
            setModelColumnWidths(after, rt.columnWidths(), rt.availableWidthPx());
            // The format is set only on a real change, so an unchanged table adds no undo step.
            if (after != before)
                t->setFormat(after);
        }
}

// The background is not part of the Qt document, so nothing is touched.
void RichDocument::setBackground(const RichBackground &b)
{
    m_back = b;
}

// Every caret or selection change made by the model goes out through cursorChangedByModel.
void RichDocument::setCursor(const QTextCursor &c)
{
    m_cursor = c;
    emit cursorChangedByModel(m_cursor);
}

// The list holding a document position: the innermost table whose range contains it gives that
// cell's list, otherwise the root's. The cursor position is clamped, but the range test uses pos
// as given.
RichData RichDocument::dataAt(int pos)
{
    QTextCursor c(m_doc);
    c.setPosition(qBound(0, pos, m_doc->characterCount() - 1));
    QTextTable *t = c.currentTable();
    // currentTable() can report a table pos lies just outside, such as at its edge, so outer
    // tables are tried until one holds pos.
    while (t && (pos < t->firstPosition() || pos > t->lastPosition())) {
        QTextFrame *p = t->parentFrame();
        t = nullptr;
        for (; p; p = p->parentFrame())
            if ((t = qobject_cast<QTextTable *>(p)))
                break;
    }
    if (!t)
        return root();
    const QTextTableCell cell = t->cellAt(pos);
    return RichData(this, t, cell.row(), cell.column());
}

// The item and offset come from locate(); a position that hits no item still gets the nearest
// item.
RichPos RichDocument::posAt(int docPos)
{
    RichPos p;
    p.data = dataAt(docPos);
    p.data.locate(docPos, &p.item, &p.offset);
    return p;
}

void RichDocument::setCaret(const RichPos &p)
{
    QTextCursor c(m_doc);
    // Converts the model position back to a document position through the list it belongs to.
    c.setPosition(p.data.position(p.item, p.offset));
    setCursor(c);
}

void RichDocument::setSelection(const RichPos &from, const RichPos &to)
{
    QTextCursor c(m_doc);
    c.setPosition(from.data.position(from.item, from.offset));
    c.setPosition(to.data.position(to.item, to.offset), QTextCursor::KeepAnchor);
    setCursor(c);
}

// Goes to the end of the last item; with no items the caret goes to item 0, offset 0.
void RichDocument::moveCaretToEnd()
{
    RichData r = root();
    const int n = r.count();
    RichPos p{r, qMax(0, n - 1), n > 0 ? r.itemLength(n - 1) : 0};
    setCaret(p);
}

RichPos RichDocument::caretPos() { return posAt(m_cursor.position()); }
RichPos RichDocument::selectionStart() { return posAt(m_cursor.selectionStart()); }
RichPos RichDocument::selectionEnd() { return posAt(m_cursor.selectionEnd()); }

QString RichDocument::selectedText() const
{
    return m_cursor.selectedText();
}

// Searches the Qt document from the given position, accepting only a match that lies wholly inside
// one text item; a match spanning items is skipped and the search resumes one character after its
// start. Example: in "ab" with a bold "a" and a plain "b", "ab" is never found. An empty string
// finds nothing.
RichMatch RichDocument::find(const QString &what, const RichPos &from, bool caseSensitive)
{
    RichMatch m;
    if (what.isEmpty())
        return m;
    int pos = from.data.isValid() ? from.data.position(from.item, from.offset) : 0;
    const QTextDocument::FindFlags fl = caseSensitive ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
    for (;;) {
        const QTextCursor c = m_doc->find(what, pos, fl);
        if (c.isNull())
            return m;
        const int s = c.selectionStart(), e = c.selectionEnd();
        // The whole match inside one text item: the item that holds the first
        // matched character (at a boundary between runs that is the later run).
        const RichData data = dataAt(s);
        const auto &en = data.entries();
        for (int i = 0; i < int(en.size()); ++i) {
            const RichData::Entry &x = en[i];
            // A match starting where one run ends and another begins belongs to the later run,
            // since the earlier run's range excludes its end.
            if (x.kind != RichItemKind::Text || s < x.pos || s >= x.pos + x.len)
                continue;
            if (e <= x.pos + x.len) {
                m.found = true;
                m.start = RichPos{data, i, s - x.pos};
                m.length = e - s;
                setCursor(c);
                return m;
            }
            // The match starts in this item but runs past it; try the next match.
            break;
        }
        pos = s + 1;
    }
}

// Starts at the selection's end, so the current match is not found again.
RichMatch RichDocument::findNext(const QString &what, bool caseSensitive)
{
    return find(what, posAt(m_cursor.selectionEnd()), caseSensitive);
}

// Replaces the selection with text in the look of its first selected character (the cursor one
// past the start reports that character's format); without a selection the caret's format is used.
void RichDocument::replaceSelection(const QString &text)
{
    QTextCursor c = m_cursor;
    const QTextCharFormat f = c.hasSelection() ? [&] {
        QTextCursor k(m_doc);
        k.setPosition(c.selectionStart() + 1);
        return k.charFormat();
    }()
                                               : c.charFormat();
    c.insertText(text, f);
    setCursor(c);
    touch();
}

// A deep copy: other is written to a native stream, read into a fresh document, and its contents
// swapped in; the old contents go with tmp.
void RichDocument::assign(RichDocument &other)
{
    RichDocument tmp;
    NativeStream::read(NativeStream::write(other), tmp);
    takeContents(tmp);
}

// Swaps the Qt documents, styles, page set-up, background and picture bytes; bytes travel with the
// document whose resources they back. Both sides get fresh cursors, a new revision and
// documentReplaced.
void RichDocument::takeContents(RichDocument &other)
{
    // Both documents lose their connections before the swap, so attach() leaves each model with
    // exactly one set, to its new document.
    disconnect(m_doc, nullptr, this, nullptr);
    disconnect(other.m_doc, nullptr, &other, nullptr);
    std::swap(m_doc, other.m_doc);
    // Reparenting keeps each Qt document owned and deleted by the model now holding it.
    m_doc->setParent(this);
    other.m_doc->setParent(&other);
    std::swap(m_text, other.m_text);
    std::swap(m_para, other.m_para);
    std::swap(m_page, other.m_page);
    std::swap(m_back, other.m_back);
    std::swap(m_cache->pictures, other.m_cache->pictures);
    attach();
    other.attach();
    m_cursor = QTextCursor(m_doc);
    other.m_cursor = QTextCursor(other.m_doc);
    touch();
    other.touch();
    emit documentReplaced(m_doc);
    emit other.documentReplaced(other.m_doc);
}

void RichDocument::attach()
{
    // Items are cached per revision. Qt emits contentsChange only while a layout
    // exists; contentsChanged follows every finished edit, undo and redo included.
    connect(m_doc, &QTextDocument::contentsChange, this, [this](int, int, int) { touch(); });
    connect(m_doc, &QTextDocument::contentsChanged, this, [this] { touch(); });
}

// ---------------------------------------------------------------- item lists

namespace {

using RichElements::Element;
using RichElements::isBreakBlock;
using RichElements::isStructural;

// The elements of the root frame, or of one cell; an invalid cell yields none.
std::vector<Element> elementsOf(QTextDocument *doc, QTextTable *t, int r, int c)
{
    std::vector<Element> el;
    if (!t) {
        RichElements::collect(doc->rootFrame()->begin(), el);
    } else {
        const QTextTableCell cell = t->cellAt(r, c);
        if (cell.isValid())
            RichElements::collect(cell.begin(), el);
    }
    return el;
}

} // namespace

// Builds the list once per revision and returns a reference into the cache; any edit that touches
// the document invalidates it, which is why editing methods copy the entry they need first.
const std::vector<RichData::Entry> &RichData::entries() const
{
    static const std::vector<Entry> none;
    if (!m_doc)
        return none;
    RichDocument::Cache &cache = *m_doc->m_cache;
    if (cache.rev != m_doc->m_rev) {
        cache.lists.clear();
        cache.rev = m_doc->m_rev;
    }
    const auto key = std::make_tuple(m_table, m_row, m_col);
    auto it = cache.lists.find(key);
    if (it != cache.lists.end())
        return it->second;
    // Inserting other keys into the std::map later leaves this reference valid.
    std::vector<Entry> &out = cache.lists[key];
    const std::vector<Element> el = elementsOf(m_doc->m_doc, m_table, m_row, m_col);
    // The single Void block of a cleared root gives no items at all.
    if (!m_table && el.size() == 1 && !el[0].table && el[0].block.length() == 1
        && el[0].block.blockFormat().boolProperty(RichProp::Void))
        return out; // a cleared document
    for (size_t i = 0; i < el.size(); ++i) {
        const Element &e = el[i];
        if (e.table) {
            // A table item starts at the character just before the table's first cell and ends
            // after its last position, so it spans the whole table frame.
            const int p = e.table->firstPosition() - 1;
            out.push_back({RichItemKind::Table, p, e.table->lastPosition() + 1 - p, p, true, e.table});
            continue;
        }
        // Structural blocks, the empty blocks Qt keeps around tables, are no items.
        if (isStructural(el, i))
            continue;
        const QTextBlock &b = e.block;
        if (isBreakBlock(b)) {
            // A break is a whole paragraph of length 0.
            out.push_back({RichItemKind::Break, b.position(), 0, b.position(), true, nullptr});
            continue;
        }
        // An empty paragraph is one text item of length 0, so its look and tag can still be read
        // and set.
        if (b.length() == 1) {
            out.push_back({RichItemKind::Text, b.position(), 0, b.position(), true, nullptr});
            continue;
        }
        bool first = true;
        int lastFmt = -1;
        for (QTextBlock::iterator fi = b.begin(); !fi.atEnd(); ++fi) {
            const QTextFragment fr = fi.fragment();
            if (!fr.isValid())
                continue;
            if (fr.charFormat().isImageFormat()) {
                // Each image character is a picture item of length 1; only the first item of the
                // paragraph starts it.
                for (int k = 0; k < fr.length(); ++k) {
                    out.push_back({RichItemKind::Picture, fr.position() + k, 1, b.position(), first, nullptr});
                    first = false;
                }
                lastFmt = -1;
                continue;
            }
            // Qt may split text of one format into adjacent fragments; they are joined into one
            // item.
            if (!first && lastFmt == fr.charFormatIndex() && out.back().kind == RichItemKind::Text
                && out.back().pos + out.back().len == fr.position()) {
                out.back().len += fr.length();
                continue;
            }
            out.push_back({RichItemKind::Text, fr.position(), fr.length(), b.position(), first, nullptr});
            lastFmt = fr.charFormatIndex();
            first = false;
        }
    }
    return out;
}

int RichData::count() const { return int(entries().size()); }

// Out-of-range numbers report Text.
RichItemKind RichData::kind(int i) const
{
    const auto &e = entries();
    return i >= 0 && i < int(e.size()) ? e[i].kind : RichItemKind::Text;
}

// Text reports its length (0 for an empty paragraph); pictures, breaks and tables count as 1,
// matching the offsets 0 and 1 that position() and locate() use for them.
int RichData::itemLength(int i) const
{
    const auto &e = entries();
    if (i < 0 || i >= int(e.size()))
        return 0;
    return e[i].kind == RichItemKind::Text ? e[i].len : 1;
}

QString RichData::text(int i) const
{
    const auto &e = entries();
    if (i < 0 || i >= int(e.size()) || e[i].kind != RichItemKind::Text || e[i].len == 0)
        return QString();
    const QTextBlock b = m_doc->m_doc->findBlock(e[i].pos);
    return b.text().mid(e[i].pos - b.position(), e[i].len);
}

// An empty paragraph's look comes from its block; otherwise the format of the item's first
// character, reported by a cursor standing just after it.
static QTextCharFormat itemFormat(RichDocument *rd, const RichData::Entry &e)
{
    QTextDocument *doc = rd->qt();
    if (e.len == 0 && e.kind == RichItemKind::Text)
        return rd->blockItemFormat(doc->findBlock(e.pos));
    QTextCursor c(doc);
    c.setPosition(e.pos + 1);
    return c.charFormat();
}

void RichData::setText(int i, const QString &s)
{
    // The edit block opens before entries(), so the read and the edit are one undo step.
    EditBlock step(m_doc->m_doc);
    const auto &en = entries();
    if (i < 0 || i >= int(en.size()) || en[i].kind != RichItemKind::Text)
        return;
    const Entry e = en[i];
    // Read before replacing, so the new text keeps the item's look and tag.
    const QTextCharFormat f = itemFormat(m_doc, e);
    QTextCursor c(m_doc->m_doc);
    c.setPosition(e.pos);
    c.setPosition(e.pos + e.len, QTextCursor::KeepAnchor);
    c.insertText(s, f);
    if (s.isEmpty() && c.block().length() == 1) // an emptied paragraph keeps the item's look
        setBlockItemFormat(c, m_doc->charFormat(m_doc->textStyleOf(f), RichDocument::tagOf(f)));
    m_doc->touch();
}

// -1 for anything that is no text item.
int RichData::textStyle(int i) const
{
    const auto &e = entries();
    if (i < 0 || i >= int(e.size()) || e[i].kind != RichItemKind::Text)
        return -1;
    return m_doc->textStyleOf(itemFormat(m_doc, e[i]));
}

// The item keeps its tag; an empty paragraph's style is stored in its block.
void RichData::setTextStyle(int i, int style)
{
    EditBlock step(m_doc->m_doc);
    const auto &en = entries();
    if (i < 0 || i >= int(en.size()) || en[i].kind != RichItemKind::Text)
        return;
    const Entry e = en[i];
    const QString t = RichDocument::tagOf(itemFormat(m_doc, e));
    QTextCursor c(m_doc->m_doc);
    if (e.len == 0) {
        c.setPosition(e.pos);
        setBlockItemFormat(c, m_doc->charFormat(style, t));
    } else {
        c.setPosition(e.pos);
        c.setPosition(e.pos + e.len, QTextCursor::KeepAnchor);
        c.setCharFormat(m_doc->charFormat(style, t));
    }
    m_doc->touch();
}

// Tables and numbers out of range report style 0.
int RichData::paraStyle(int i) const
{
    const auto &e = entries();
    if (i < 0 || i >= int(e.size()))
        return 0;
    if (e[i].kind == RichItemKind::Table)
        return 0;
    return m_doc->paraStyleOf(m_doc->m_doc->findBlock(e[i].block).blockFormat());
}

// The paragraph gets the style's block format but keeps its page break, its empty paragraph's item
// style and tag, and a break's horizontal rule, so an empty paragraph keeps its look and a break
// stays a break.
void RichData::setParaStyle(int i, int style)
{
    const auto &e = entries();
    if (i < 0 || i >= int(e.size()) || e[i].kind == RichItemKind::Table)
        return;
    QTextCursor c(m_doc->m_doc);
    c.setPosition(e[i].block);
    const QTextBlockFormat old = c.blockFormat();
    QTextBlockFormat f = m_doc->blockFormat(style);
    f.setPageBreakPolicy(old.pageBreakPolicy());
    for (int prop : {int(RichProp::TextStyle), int(RichProp::Tag)})
        if (old.hasProperty(prop))
            f.setProperty(prop, old.property(prop));
    if (old.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
        f.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, old.property(QTextFormat::BlockTrailingHorizontalRulerWidth));
    c.setBlockFormat(f);
    m_doc->touch();
}

bool RichData::startsPara(int i) const
{
    const auto &e = entries();
    return i >= 0 && i < int(e.size()) && e[i].start;
}

// Item 0 always starts its list's paragraph and cannot change; tables and breaks are always
// paragraphs of their own, so false.
bool RichData::setStartsPara(int i, bool starts)
{
    EditBlock step(m_doc->m_doc);
    const auto &en = entries();
    if (i <= 0 || i >= int(en.size()))
        return false;
    const Entry e = en[i], prev = en[i - 1];
    if (e.kind == RichItemKind::Table || e.kind == RichItemKind::Break)
        return false;
    QTextDocument *d = m_doc->m_doc;
    if (starts) {
        if (e.start)
            return true;
        // The new paragraph takes the paragraph's look, no page break and, as
        // its own char format, the item's look (not the item before's).
        const QTextCharFormat f = e.kind == RichItemKind::Text ? m_doc->charFormat(textStyle(i), tag(i))
                                                                 : m_doc->charFormat(0);
        QTextCursor c(d);
        c.setPosition(e.pos);
        QTextBlockFormat bf = c.blockFormat();
        // The new block gets the paragraph's look without the old item record or page break, so
        // the break stays with the first half.
        bf.clearProperty(RichProp::TextStyle);
        bf.clearProperty(RichProp::Tag);
        bf.clearProperty(QTextFormat::PageBreakPolicy);
        // Splitting at the item's start moves it and all after it into the new paragraph.
        c.insertBlock(bf, f);
        setBlockItemFormat(c, f);
        m_doc->touch();
        return true;
    }
    // Joining: an item that already continues a paragraph needs nothing.
    if (!e.start)
        return true;
    if (prev.kind == RichItemKind::Table || prev.kind == RichItemKind::Break)
        return false;
    const QTextBlock b = d->findBlock(e.block);
    const QTextBlock a = b.previous();
    // The block before must be the previous item's paragraph; otherwise nothing is joined.
    if (!a.isValid() || a.position() != prev.block)
        return false;
    // An empty paragraph before gives way to the item's paragraph look; otherwise the earlier
    // paragraph's look wins. The page break always comes from the earlier paragraph.
    QTextBlockFormat keep = a.length() == 1 ? b.blockFormat() : a.blockFormat();
    keep.setPageBreakPolicy(a.blockFormat().pageBreakPolicy());
    QTextCursor c(d);
    // Deleting the separator at the end of the earlier block joins the two.
    c.setPosition(b.position() - 1);
    c.deleteChar();
    c.setBlockFormat(keep);
    m_doc->touch();
    return true;
}

// Tables and breaks have no tag.
QString RichData::tag(int i) const
{
    const auto &e = entries();
    if (i < 0 || i >= int(e.size()) || e[i].kind == RichItemKind::Table || e[i].kind == RichItemKind::Break)
        return QString();
    return RichDocument::tagOf(itemFormat(m_doc, e[i]));
}

// The item keeps its text style; an empty paragraph's tag is stored in its block.
void RichData::setTag(int i, const QString &tag)
{
    EditBlock step(m_doc->m_doc);
    const auto &en = entries();
    if (i < 0 || i >= int(en.size()) || en[i].kind != RichItemKind::Text)
        return;
    const Entry e = en[i];
    const int st = textStyle(i);
    QTextCursor c(m_doc->m_doc);
    c.setPosition(e.pos);
    if (e.len == 0) {
        setBlockItemFormat(c, m_doc->charFormat(st, tag));
    } else {
        c.setPosition(e.pos + e.len, QTextCursor::KeepAnchor);
        c.setCharFormat(m_doc->charFormat(st, tag));
    }
    m_doc->touch();
}

// Only items that start a paragraph can carry a page break.
bool RichData::pageBreak(int i) const
{
    const auto &e = entries();
    if (i < 0 || i >= int(e.size()) || !e[i].start)
        return false;
    if (e[i].kind == RichItemKind::Table)
        return e[i].table->format().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    return m_doc->m_doc->findBlock(e[i].block).blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
}

void RichData::setPageBreak(int i, bool on)
{
    const auto &e = entries();
    if (i < 0 || i >= int(e.size()) || !e[i].start)
        return;
    const auto pol = on ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto;
    if (e[i].kind == RichItemKind::Table) {
        QTextTableFormat f = e[i].table->format();
        f.setPageBreakPolicy(pol);
        e[i].table->setFormat(f);
    } else {
        QTextCursor c(m_doc->m_doc);
        c.setPosition(e[i].block);
        QTextBlockFormat f = c.blockFormat();
        f.setPageBreakPolicy(pol);
        c.setBlockFormat(f);
    }
    m_doc->touch();
}

// Items outside a list report default values; a list's level is its indent minus one, never below
// 0.
RichListInfo RichData::listInfo(int i, bool *inList) const
{
    RichListInfo li;
    const auto &e = entries();
    QTextList *l = nullptr;
    if (i >= 0 && i < int(e.size()) && e[i].kind != RichItemKind::Table)
        l = m_doc->m_doc->findBlock(e[i].block).textList();
    if (inList)
        *inList = l != nullptr;
    if (l) {
        const QTextListFormat f = l->format();
        li.style = int(f.style());
        li.level = qMax(0, f.indent() - 1);
        li.prefix = f.numberPrefix();
        li.suffix = f.numberSuffix();
    }
    return li;
}

RichPicture RichData::picture(int i) const
{
    const auto &e = entries();
    if (i < 0 || i >= int(e.size()) || e[i].kind != RichItemKind::Picture)
        return RichPicture();
    return m_doc->pictureOf(itemFormat(m_doc, e[i]).toImageFormat());
}

RichTable RichData::table(int i) const
{
    const auto &e = entries();
    if (i < 0 || i >= int(e.size()) || e[i].kind != RichItemKind::Table)
        return RichTable();
    return RichTable(m_doc, e[i].table);
}

// Only the last two elements are collected. The cursor stands at the end of the last block; that
// block is reusable when it is empty and no break, and either follows a table or is the cleared
// root's Void block.
QTextCursor RichData::endCursor(bool *reusable) const
{
    QTextDocument *d = m_doc->m_doc;
    QTextCursor c(d);
    // The last two elements tell all: appending costs the same at any length.
    std::vector<Element> el;
    if (!m_table) {
        RichElements::collectTail(d->rootFrame()->begin(), d->rootFrame()->end(), el, 2);
    } else if (const QTextTableCell cell = m_table->cellAt(m_row, m_col); cell.isValid()) {
        RichElements::collectTail(cell.begin(), cell.end(), el, 2);
    }
    const Element &last = el.back();
    c.setPosition(last.block.position() + last.block.length() - 1);
    const bool empty = last.block.length() == 1 && !isBreakBlock(last.block);
    *reusable = empty
        && ((el.size() >= 2 && el[el.size() - 2].table)
            || (!m_table && el.size() == 1 && last.block.blockFormat().boolProperty(RichProp::Void)));
    return c;
}

void RichData::addText(const QString &text, int textStyle, int paraStyle, bool newPara)
{
    if (!m_doc)
        return;
    EditBlock step(m_doc->m_doc);
    QString t = text;
    // Any line end becomes a line feed, which the insert turns into a paragraph separator, so each
    // line becomes its own paragraph.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    bool reusable = false;
    QTextCursor c = endCursor(&reusable);
    const QTextCharFormat cf = m_doc->charFormat(textStyle);
    if (reusable) {
        // The reusable block takes the paragraph style and item look instead of a new block
        // following it; its format no longer marks it Void.
        c.setBlockFormat(m_doc->blockFormat(paraStyle));
        setBlockItemFormat(c, cf);
    } else if (newPara) {
        c.insertBlock(m_doc->blockFormat(paraStyle), cf);
    } else if (t.isEmpty()) {
        return;
    }
    if (!t.isEmpty())
        c.insertText(t, cf);
    m_doc->touch();
}

// Without a new paragraph or reusable block, the picture joins the last paragraph.
void RichData::addPicture(const RichPicture &pic, int paraStyle, bool newPara)
{
    EditBlock step(m_doc->m_doc);
    bool reusable = false;
    QTextCursor c = endCursor(&reusable);
    if (reusable)
        c.setBlockFormat(m_doc->blockFormat(paraStyle));
    else if (newPara)
        c.insertBlock(m_doc->blockFormat(paraStyle), m_doc->charFormat(0));
    c.insertImage(m_doc->pictureFormat(pic));
    m_doc->touch();
}

// A break is its own paragraph ending in a full-width horizontal rule; it is appended unless the
// last block can be reused.
void RichData::addBreak(int paraStyle)
{
    EditBlock step(m_doc->m_doc);
    bool reusable = false;
    QTextCursor c = endCursor(&reusable);
    QTextBlockFormat f = m_doc->blockFormat(paraStyle);
    f.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    if (reusable)
        c.setBlockFormat(f);
    else
        c.insertBlock(f, m_doc->charFormat(0));
    m_doc->touch();
}

// Cells from fromRow on get paragraph style 0 and text style 0.
static void initTable(RichDocument *doc, QTextTable *t, int fromRow)
{
    const QTextCharFormat cf = doc->charFormat(0);
    const QTextBlockFormat bf = doc->blockFormat(0);
    for (int r = fromRow; r < t->rows(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            QTextCursor k = t->cellAt(r, c).firstCursorPosition();
            k.setBlockFormat(bf);
            setBlockItemFormat(k, cf);
        }
}

// Collapsed solid black borders of 1 point and 2 points of cell padding; the border width is also
// recorded in points, so props() need not convert a pixel value back.
static QTextTableFormat defaultTableFormat()
{
    QTextTableFormat f;
    f.setBorderCollapse(true);
    f.setBorder(toPx(1));
    f.setBorderBrush(QColor(Qt::black));
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setCellPadding(toPx(2));
    f.setCellSpacing(0);
    f.setProperty(RichProp::TableBorderWidth, 1.0);
    return f;
}

// A table has at least one row and one column.
RichTable RichData::addTable(int rows, int cols)
{
    EditBlock step(m_doc->m_doc);
    bool reusable = false;
    QTextCursor c = endCursor(&reusable);
    if (reusable)
        c.setBlockFormat(m_doc->blockFormat(0));
    QTextTable *t = c.insertTable(qMax(1, rows), qMax(1, cols), defaultTableFormat());
    initTable(m_doc, t, 0);
    m_doc->touch();
    return RichTable(m_doc, t);
}

// A number past the end appends; a negative one is taken as 0.
void RichData::insertText(int i, const QString &text, int textStyle, int paraStyle, bool newPara)
{
    EditBlock step(m_doc->m_doc);
    const auto &en = entries();
    if (i >= int(en.size())) {
        addText(text, textStyle, paraStyle, newPara);
        return;
    }
    const Entry e = en[qMax(0, i)];
    QTextCursor c(m_doc->m_doc);
    const QTextCharFormat cf = m_doc->charFormat(textStyle);
    if (e.kind == RichItemKind::Table) {
        // Before a table: into the block before it when that is structural.
        // e.pos lies in the block before the table (the empty structural one
        // between two tables), never inside the table before.
        c.setPosition(e.pos);
        // The block before a table is reused when it is empty and stands at the list's start or
        // right after another table.
        const bool structural = c.block().length() == 1 && (i == 0 || en[i - 1].kind == RichItemKind::Table);
        if (structural) {
            c.setBlockFormat(m_doc->blockFormat(paraStyle));
            setBlockItemFormat(c, cf);
        } else {
            c.movePosition(QTextCursor::EndOfBlock);
            c.insertBlock(m_doc->blockFormat(paraStyle), cf);
        }
        c.insertText(text, cf);
    } else {
        c.setPosition(e.pos);
        // A new paragraph before an item that starts one: the paragraph is split at its start, and
        // the empty block left at its old position gets the style, look and text.
        if (newPara && e.start) {
            c.insertBlock(c.blockFormat(), m_doc->blockItemFormat(c.block()));
            c.setPosition(e.block);
            c.setBlockFormat(m_doc->blockFormat(paraStyle));
            setBlockItemFormat(c, cf);
            c.insertText(text, cf);
        } else if (newPara) {
            c.insertBlock(m_doc->blockFormat(paraStyle), cf);
            c.movePosition(QTextCursor::PreviousBlock);
            c.movePosition(QTextCursor::EndOfBlock);
            // Text after the new separator: the run of item i starts the new paragraph.
            QTextCursor k(m_doc->m_doc);
            k.setPosition(e.pos);
            k.insertText(text, cf);
        } else {
            c.insertText(text, cf);
        }
    }
    m_doc->touch();
}

RichTable RichData::insertTable(int i, int rows, int cols)
{
    EditBlock step(m_doc->m_doc);
    const auto &en = entries();
    if (i >= int(en.size()))
        return addTable(rows, cols);
    const Entry e = en[qMax(0, i)];
    QTextDocument *d = m_doc->m_doc;
    QTextCursor c(d);
    // The table goes before a table item, or before the paragraph of any other item.
    c.setPosition(e.kind == RichItemKind::Table ? e.pos : e.block);
    // Qt leaves an empty block before the table; merge it into the paragraph before,
    // unless it is the structural first block or stands between two tables.
    const QTextBlock before = c.block().previous();
    // Only a preceding text item's paragraph can absorb the empty block Qt leaves.
    const bool hasTextBefore = i > 0 && en[i - 1].kind != RichItemKind::Table && e.kind != RichItemKind::Table;
    QTextTable *t = c.insertTable(qMax(1, rows), qMax(1, cols), defaultTableFormat());
    if (hasTextBefore && before.isValid()) {
        QTextCursor k(d);
        k.setPosition(t->firstPosition() - 1);
        if (k.block().length() == 1) {
            k.setPosition(k.block().position() - 1);
            k.deleteChar();
        }
    }
    initTable(m_doc, t, 0);
    m_doc->touch();
    return RichTable(m_doc, t);
}

// Position of a table, or of a block by its start, among the elements; -1 if absent.
static int elementIndex(const std::vector<Element> &el, int blockPos, QTextTable *t)
{
    for (size_t i = 0; i < el.size(); ++i)
        if (t ? el[i].table == t : (!el[i].table && el[i].block.position() == blockPos))
            return int(i);
    return -1;
}

// Deletes from the last item back, so earlier positions stay valid; entries and elements are read
// again each round because every deletion touches the document.
void RichData::deleteItems(int i, int n)
{
    EditBlock step(m_doc->m_doc);
    QTextDocument *d = m_doc->m_doc;
    // True when the range covers every item, checked after the loop to restore a cleared root.
    const bool all = i <= 0 && i + n >= count();
    for (int k = qMin(i + n, count()) - 1; k >= i && k >= 0; --k) {
        const auto &en = entries();
        const Entry e = en[k];
        const std::vector<Element> el = elementsOf(d, m_table, m_row, m_col);
        QTextCursor c(d);
        if (e.kind == RichItemKind::Table) {
            const int j = elementIndex(el, 0, e.table);
            const QTextBlock p = el[j - 1].block, nb = el[j + 1].block;
            const bool pStruct = isStructural(el, j - 1), nStruct = isStructural(el, j + 1);
            const QTextBlockFormat pf = p.blockFormat(), nf = nb.blockFormat();
            const QTextCharFormat pcf = m_doc->blockItemFormat(p), ncf = m_doc->blockItemFormat(nb);
            const int start = e.pos;
            c.setPosition(start);
            c.setPosition(e.pos + e.len, QTextCursor::KeepAnchor);
            // Removing a table joins the blocks on both sides.
            c.removeSelectedText();
            // Qt joins the blocks on both sides of the table.
            c.setPosition(start);
            // A structural block beside the table gives way to the real paragraph's look; between
            // two real paragraphs the join is split again, each keeping its own formats.
            if (nStruct) {
                c.setBlockFormat(pf);
                setBlockItemFormat(c, pcf);
            } else if (pStruct) {
                c.setBlockFormat(nf);
                setBlockItemFormat(c, ncf);
            } else {
                c.setBlockFormat(pf);
                setBlockItemFormat(c, pcf);
                c.insertBlock(nf, ncf);
            }
        } else if (e.start && (k + 1 >= int(en.size()) || en[k + 1].start)) {
            // The item is a whole paragraph: remove the block.
            const int j = elementIndex(el, e.block, nullptr);
            const QTextBlock b = el[j].block;
            // Removing from the previous block's separator to this block's end leaves the previous
            // paragraph and its formats untouched.
            if (j > 0 && !el[j - 1].table) {
                c.setPosition(b.position() - 1);
                c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
                c.removeSelectedText();
            } else if (j + 1 < int(el.size()) && !el[j + 1].table) {
                const QTextBlockFormat nf = el[j + 1].block.blockFormat();
                const QTextCharFormat ncf = m_doc->blockItemFormat(el[j + 1].block);
                c.setPosition(b.position());
                c.setPosition(b.position() + b.length(), QTextCursor::KeepAnchor);
                c.removeSelectedText();
                c.setBlockFormat(nf);
                setBlockItemFormat(c, ncf);
            } else {
                c.setPosition(b.position());
                c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
                c.removeSelectedText();
                QTextBlockFormat f = c.blockFormat();
                f.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
                c.setBlockFormat(f);
            }
        } else {
            c.setPosition(e.pos);
            // At least one character is removed, so a picture of length 1 goes too.
            c.setPosition(e.pos + qMax(e.len, 1), QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        m_doc->touch();
    }
    // A fully emptied root is marked Void again so it reports no items.
    if (!isCell() && all) {
        const std::vector<Element> el = elementsOf(d, nullptr, -1, -1);
        if (el.size() == 1 && el[0].block.length() == 1 && !isBreakBlock(el[0].block)) {
            QTextCursor c(d);
            QTextBlockFormat f = c.blockFormat();
            f.setProperty(RichProp::Void, true);
            c.setBlockFormat(f);
            m_doc->touch();
        }
    }
}

void RichData::clear()
{
    if (!m_doc)
        return;
    // The root clears the whole document; a cell keeps one empty paragraph in style 0.
    if (!isCell()) {
        m_doc->clear();
        return;
    }
    EditBlock step(m_doc->m_doc);
    const QTextTableCell cell = m_table->cellAt(m_row, m_col);
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    c.setBlockFormat(m_doc->blockFormat(0));
    setBlockItemFormat(c, m_doc->charFormat(0));
    m_doc->touch();
}

// The document position of an item and offset. An empty list gives 0 or the cell's first position;
// a number past the end gives the end of the last item; a table's offset above 0 is its end; text
// offsets are clamped to 0 up to the item's length, or 1 for an empty paragraph.
int RichData::position(int i, int offset) const
{
    const auto &en = entries();
    if (en.empty()) {
        if (!m_table)
            return 0;
        return m_table->cellAt(m_row, m_col).firstPosition();
    }
    if (i >= int(en.size())) {
        const Entry &e = en.back();
        return e.pos + e.len;
    }
    const Entry &e = en[qMax(0, i)];
    switch (e.kind) {
    case RichItemKind::Table:
        return offset > 0 ? e.pos + e.len : e.pos;
    case RichItemKind::Break:
        return e.pos;
    default:
        return e.pos + qBound(0, offset, qMax(e.len, 1));
    }
}

// Tables match only at their two ends; other items include their end, so a position between two
// runs belongs to the earlier one. A position matching no item gives the first item after it at
// offset 0, or the end of the last item, and false.
bool RichData::locate(int pos, int *item, int *offset) const
{
    const auto &en = entries();
    for (int i = 0; i < int(en.size()); ++i) {
        const Entry &e = en[i];
        if (e.kind == RichItemKind::Table) {
            if (pos == e.pos || pos == e.pos + e.len) {
                *item = i;
                *offset = pos == e.pos ? 0 : 1;
                return true;
            }
            continue;
        }
        if (pos >= e.pos && pos <= e.pos + e.len) {
            *item = i;
            *offset = pos - e.pos;
            return true;
        }
    }
    for (int i = 0; i < int(en.size()); ++i)
        if (en[i].pos > pos) {
            *item = i;
            *offset = 0;
            return false;
        }
    *item = qMax(0, int(en.size()) - 1);
    *offset = en.empty() ? 0 : itemLength(*item);
    return false;
}

// ---------------------------------------------------------------- tables

int RichTable::rows() const { return m_table ? m_table->rows() : 0; }
int RichTable::cols() const { return m_table ? m_table->columns() : 0; }

bool RichTable::isCovered(int r, int c) const
{
    // A span reaches (r, c) from above or from the left: Qt's grid holds the same
    // cell there (cheaper than asking the cell for its row and column).
    const QTextTableCell cell = m_table->cellAt(r, c);
    // An invalid cell also counts as covered.
    return !cell.isValid() || (r > 0 && m_table->cellAt(r - 1, c) == cell) || (c > 0 && m_table->cellAt(r, c - 1) == cell);
}

RichData RichTable::cell(int r, int c) const
{
    // Positions outside the grid or covered by a span give an invalid RichData.
    if (!m_table || r < 0 || c < 0 || r >= rows() || c >= cols() || isCovered(r, c))
        return RichData();
    return RichData(m_doc, m_table, r, c);
}

void RichTable::spanOf(int r, int c, int *rowSpan, int *colSpan) const
{
    const QTextTableCell cell = m_table->cellAt(r, c);
    *rowSpan = cell.rowSpan();
    *colSpan = cell.columnSpan();
}

void RichTable::ownerOf(int r, int c, int *orow, int *ocol) const
{
    const QTextTableCell cell = m_table->cellAt(r, c);
    *orow = cell.row();
    *ocol = cell.column();
}

bool RichTable::merge(int r, int c, int rowSpan, int colSpan)
{
    if (!m_table || r < 0 || c < 0 || r + rowSpan > rows() || c + colSpan > cols())
        return false;
    m_table->mergeCells(r, c, rowSpan, colSpan);
    m_doc->touch();
    return true;
}

void RichTable::unmerge(int r, int c)
{
    const QTextTableCell cell = m_table->cellAt(r, c);
    // The cell owning the span is split back into single cells.
    m_table->splitCell(cell.row(), cell.column(), 1, 1);
    m_doc->touch();
}

int RichTable::appendRow()
{
    appendRows(1);
    // Returns the new last row's number.
    return m_table->rows() - 1;
}

void RichTable::appendRows(int n)
{
    if (n <= 0)
        return;
    EditBlock step(m_doc->qt());
    // Only rows from the old row count on are initialised; existing cells keep their formats.
    const int from = m_table->rows();
    m_table->appendRows(n);
    initTable(m_doc, m_table, from);
    m_doc->touch();
}

void RichTable::insertRows(int at, int n)
{
    EditBlock step(m_doc->qt());
    m_table->insertRows(at, n);
    for (int r = at; r < at + n; ++r)
        for (int c = 0; c < cols(); ++c)
            if (!isCovered(r, c)) {
                QTextCursor k = m_table->cellAt(r, c).firstCursorPosition();
                k.setBlockFormat(m_doc->blockFormat(0));
                setBlockItemFormat(k, m_doc->charFormat(0));
            }
    m_doc->touch();
}

void RichTable::removeRows(int at, int n)
{
    m_table->removeRows(at, n);
    m_doc->touch();
}

// A new column is as wide as the one before it (the first as the first), as in Qt.
void RichTable::insertColumns(int at, int n)
{
    EditBlock step(m_doc->qt());
    // Widths are read before Qt changes the column count.
    QList<QTextLength> widths = columnWidths();
    m_table->insertColumns(at, n);
    if (!widths.isEmpty() && at >= 0 && at <= widths.size()) {
        for (int i = 0; i < n; ++i)
            widths.insert(at, widths.at(qMax(0, at - 1)));
        setColumnWidths(widths);
    }
    m_doc->touch();
}

void RichTable::removeColumns(int at, int n)
{
    EditBlock step(m_doc->qt());
    QList<QTextLength> widths = columnWidths();
    m_table->removeColumns(at, n);
    if (!widths.isEmpty() && at >= 0 && at < widths.size()) {
        // The count is clamped to the widths there are.
        widths.remove(at, qMin(n, int(widths.size()) - at));
        setColumnWidths(widths);
    }
    m_doc->touch();
}

RichCellProps RichTable::cellProps(int r, int c) const
{
    return cellPropsOf(m_table->cellAt(r, c).format().toTableCellFormat());
}

// A cell's own padding on each side (left, top, right, bottom) in Qt's cell format.
static const int kCellPadding[4] = {QTextFormat::TableCellLeftPadding, QTextFormat::TableCellTopPadding,
                                    QTextFormat::TableCellRightPadding, QTextFormat::TableCellBottomPadding};

// Absent properties give -1 for the border width and paddings (the table's values apply) and all
// four borders visible.
RichCellProps RichTable::cellPropsOf(const QTextTableCellFormat &f)
{
    RichCellProps p;
    if (f.background().style() != Qt::NoBrush)
        p.color = f.background().color();
    p.vAlign = f.verticalAlignment() == QTextCharFormat::AlignMiddle ? 1
        : f.verticalAlignment() == QTextCharFormat::AlignBottom     ? 2
                                                                    : 0;
    p.bestWidth = f.doubleProperty(RichProp::CellBestWidth);
    p.bestHeight = f.doubleProperty(RichProp::CellBestHeight);
    if (f.hasProperty(RichProp::CellBorderColor))
        p.borderColor = f.colorProperty(RichProp::CellBorderColor);
    p.borderWidth = f.hasProperty(RichProp::CellBorderWidth) ? f.doubleProperty(RichProp::CellBorderWidth) : -1;
    const int vis = f.hasProperty(RichProp::CellVisible) ? f.intProperty(RichProp::CellVisible) : 15;
    for (int k = 0; k < 4; ++k)
        p.visibleBorders[k] = vis & (1 << k);
    for (int k = 0; k < 4; ++k)
        p.padding[k] = f.hasProperty(kCellPadding[k]) ? toPt(f.doubleProperty(kCellPadding[k])) : -1;
    return p;
}

void RichTable::setCellProps(int r, int c, const RichCellProps &p)
{
    const QList<QTextLength> before = columnWidths();
    QList<QTextLength> widths = before;
    setCellProps(r, c, p, widths);
    // Column widths are written only when a best width changed them.
    if (widths != before)
        setColumnWidths(widths);
}

QList<QTextLength> RichTable::columnWidths() const { return modelColumnWidths(m_table->format()); }

// The page's text width, or in a table the width inside its cell (unbounded when
// that cell's columns have no fixed width).
double RichTable::availableWidthPx() const
{
    auto *outer = qobject_cast<QTextTable *>(m_table->parentFrame());
    if (!outer) {
        const RichPageSetup &p = m_doc->pageSetup();
        // Page dimensions in millimetres at 96 pixels per inch.
        return (p.pageWidth() - p.marginLeft - p.marginRight) * 96 / 25.4;
    }
    // In a nested table: the spanned columns of the outer cell holding it, less its padding on
    // both sides; any column without a fixed width makes the room unbounded, and no trim then
    // applies.
    const QTextTableCell cell = outer->cellAt(m_table->firstPosition());
    const QList<QTextLength> widths = RichTable(m_doc, outer).columnWidths();
    double w = -2 * outer->format().cellPadding();
    for (int c = cell.column(); c < cell.column() + cell.columnSpan(); ++c) {
        if (c >= widths.size() || widths[c].type() != QTextLength::FixedLength)
            return qInf();
        w += widths[c].rawValue();
    }
    return w;
}

void RichTable::setColumnWidths(const QList<QTextLength> &widths)
{
    QTextTableFormat tf = m_table->format();
    setModelColumnWidths(tf, widths, availableWidthPx());
    m_table->setFormat(tf);
    m_doc->touch();
}

void RichTable::setCellProps(int r, int c, const RichCellProps &p, QList<QTextLength> &widths)
{
    RichCellLooks(*this).set(r, c, p, widths);
}

// The format that gives a cell of format f the look p in a table of props tp.
static QTextTableCellFormat cellLook(QTextTableCellFormat f, const RichCellProps &p, const RichTableProps &tp)
{
    // Only the props decide each property: unset values clear it, so nothing of the old look
    // remains.
    if (p.color.isValid())
        f.setBackground(p.color);
    else
        f.clearBackground();
    f.setVerticalAlignment(p.vAlign == 1 ? QTextCharFormat::AlignMiddle
                               : p.vAlign == 2 ? QTextCharFormat::AlignBottom
                                               : QTextCharFormat::AlignTop);
    if (p.bestWidth != 0)
        f.setProperty(RichProp::CellBestWidth, p.bestWidth);
    else
        f.clearProperty(RichProp::CellBestWidth);
    if (p.bestHeight != 0)
        f.setProperty(RichProp::CellBestHeight, p.bestHeight);
    else
        f.clearProperty(RichProp::CellBestHeight);
    if (p.borderColor.isValid())
        f.setProperty(RichProp::CellBorderColor, p.borderColor);
    else
        f.clearProperty(RichProp::CellBorderColor);
    if (p.borderWidth >= 0)
        f.setProperty(RichProp::CellBorderWidth, p.borderWidth);
    else
        f.clearProperty(RichProp::CellBorderWidth);
    int vis = 0;
    for (int k = 0; k < 4; ++k)
        vis |= p.visibleBorders[k] ? (1 << k) : 0;
    if (vis != 15)
        f.setProperty(RichProp::CellVisible, vis);
    else
        f.clearProperty(RichProp::CellVisible);
    for (int k = 0; k < 4; ++k) {
        if (p.padding[k] >= 0)
            f.setProperty(kCellPadding[k], toPx(p.padding[k]));
        else
            f.clearProperty(kCellPadding[k]);
    }
    // What Qt draws: a side without a style takes the table's border, whatever its width.
    const double w = borderPx(p.borderWidth >= 0 ? p.borderWidth : tp.borderWidth);
    const QBrush br(p.borderColor.isValid() ? p.borderColor : tp.borderColor);
    const auto style = [&](int k) {
        return p.visibleBorders[k] && w > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None;
    };
    // Hidden sides get zero width, so they take no room in the layout.
    f.setLeftBorder(p.visibleBorders[0] ? w : 0);
    f.setTopBorder(p.visibleBorders[1] ? w : 0);
    f.setRightBorder(p.visibleBorders[2] ? w : 0);
    f.setBottomBorder(p.visibleBorders[3] ? w : 0);
    f.setLeftBorderStyle(style(0));
    f.setTopBorderStyle(style(1));
    f.setRightBorderStyle(style(2));
    f.setBottomBorderStyle(style(3));
    f.setBorderBrush(br);
    return f;
}

RichCellLooks::RichCellLooks(const RichTable &t, bool fromPlain)
    : m_table(t), m_props(t.props()), m_fromPlain(fromPlain)
{
}

bool RichCellLooks::sameFormat(const RichCellProps &a, const RichCellProps &b)
{
    // Besides props equality the colours must also be equal as QColor values, not only by their
    // RGBA value.
    return a == b && a.color == b.color && a.borderColor == b.borderColor;
}

QTextTableCellFormat RichCellLooks::newCellFormat(const RichCellProps &p, const RichTableProps &tp)
{
    return cellLook(QTextTableCellFormat(), p, tp);
}

// Cells of the same original format and look share one built format, so setting many cells alike
// builds it once.
void RichCellLooks::set(int r, int c, const RichCellProps &p, QList<QTextLength> &widths)
{
    QTextTableCell cell = m_table.m_table->cellAt(r, c);
    if (!cell.isValid())
        return;
    const int from = cell.tableCellFormatIndex();
    auto made = std::find_if(m_made.begin(), m_made.end(),
                             [&](const Made &m) { return m.from == from && sameFormat(m.p, p); });
    if (made == m_made.end()) {
        QTextTableCellFormat f = cell.format().toTableCellFormat();
        if (m_fromPlain) {
            // As from a new cell's format: setFormat() keeps the spans where
            // they stand and puts the table's object last.
            QTextTableCellFormat plain;
            plain.setTableCellRowSpan(f.tableCellRowSpan());
            plain.setTableCellColumnSpan(f.tableCellColumnSpan());
            f = plain;
        }
        // A table of many looks: only the latest are kept.
        if (m_made.size() >= 16)
            m_made.erase(m_made.begin());
        // The column span is kept to tell whether the cell's best width may set its column's
        // width.
        m_made.push_back(Made{from, p, cellLook(f, p, m_props), f.tableCellColumnSpan()});
        made = m_made.end() - 1;
    }
    cell.setFormat(made->format);
    if (made->colSpan == 1)
        setWidth(c, p, widths);
    m_table.m_doc->touch();
}

// Column widths follow the cells' best widths.
void RichCellLooks::setWidth(int c, const RichCellProps &p, QList<QTextLength> &widths) const
{
    // A best width of 0 leaves the column as it is; a negative value is a percentage and a
    // positive one points. Missing widths are filled with default lengths first.
    if (p.bestWidth == 0)
        return;
    while (widths.size() < m_table.cols())
        widths.append(QTextLength());
    widths[c] = p.bestWidth < 0 ? QTextLength(QTextLength::PercentageLength, -p.bestWidth)
                                : QTextLength(QTextLength::FixedLength, toPx(p.bestWidth));
}

RichTableProps RichTable::props() const
{
    RichTableProps p;
    const QTextTableFormat f = m_table->format();
    // The recorded points are preferred, since the pixel border is at least one pixel and would
    // not convert back exactly.
    p.borderWidth = f.hasProperty(RichProp::TableBorderWidth) ? f.doubleProperty(RichProp::TableBorderWidth) : toPt(f.border());
    p.borderColor = f.borderBrush().style() != Qt::NoBrush ? f.borderBrush().color() : QColor(Qt::black);
    p.cellPadding = toPt(f.cellPadding());
    p.cellSpacing = toPt(f.cellSpacing());
    p.width = f.hasProperty(RichProp::TableWidth) ? f.doubleProperty(RichProp::TableWidth) : 0;
    const Qt::Alignment a = f.alignment();
    p.align = (a & Qt::AlignHCenter) ? 1 : (a & Qt::AlignRight) ? 2 : 0;
    if (f.background().style() != Qt::NoBrush)
        p.color = f.background().color();
    return p;
}

void RichTable::setProps(const RichTableProps &p)
{
    setProps(p, pageBreak());
}

void RichTable::setProps(const RichTableProps &p, bool pageBreak)
{
    QTextTableFormat f = m_table->format();
    // Model widths are read before the border changes, so the trim can be recomputed for the new
    // border.
    const QList<QTextLength> widths = modelColumnWidths(f);
    f.setPageBreakPolicy(pageBreak ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
    f.setBorderCollapse(true);
    f.setBorder(borderPx(p.borderWidth));
    f.setProperty(RichProp::TableBorderWidth, p.borderWidth);
    f.setBorderBrush(p.borderColor);
    f.setCellPadding(toPx(p.cellPadding));
    f.setCellSpacing(toPx(p.cellSpacing));
    // A width of 0 removes the table's width and lets Qt size it; negative values are percentages,
    // positive ones points.
    if (p.width != 0) {
        f.setProperty(RichProp::TableWidth, p.width);
        f.setWidth(p.width < 0 ? QTextLength(QTextLength::PercentageLength, -p.width)
                               : QTextLength(QTextLength::FixedLength, toPx(p.width)));
    } else {
        f.clearProperty(RichProp::TableWidth);
        f.clearProperty(QTextFormat::FrameWidth);
    }
    f.setAlignment(p.align == 1 ? Qt::AlignHCenter : p.align == 2 ? Qt::AlignRight : Qt::AlignLeft);
    if (p.color.isValid())
        f.setBackground(p.color);
    else
        f.clearBackground();
    setModelColumnWidths(f, widths, availableWidthPx()); // the overhang follows the border
    m_table->setFormat(f);
    m_doc->touch();
}

bool RichTable::pageBreak() const
{
    return m_table->format().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
}

// Clamped to the table's rows.
int RichTable::headingRows() const
{
    return qBound(0, m_table->format().headerRowCount(), m_table->rows());
}

void RichTable::setHeadingRows(int n)
{
    n = qBound(0, n, m_table->rows());
    // An unchanged count sets no format and touches nothing.
    if (n == m_table->format().headerRowCount())
        return;
    QTextTableFormat f = m_table->format();
    f.setHeaderRowCount(n);
    m_table->setFormat(f);
    m_doc->touch();
}

void RichTable::setPageBreak(bool on)
{
    QTextTableFormat f = m_table->format();
    f.setPageBreakPolicy(on ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
    m_table->setFormat(f);
    m_doc->touch();
}
