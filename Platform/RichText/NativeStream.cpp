/*
 * Saves and loads a RichDocument as a binary stream: a fixed magic, the version, the payload
 * length and a CRC-32 of the payload, then the payload. Writer walks the Qt document to number its
 * lists and pictures, then writes the page setup, the styles, the lists, the pictures and the
 * body. The body is nested containers of elements: blocks with runs, and tables whose cells hold
 * their own containers. The version written is the lowest that holds what the document uses.
 * Reader reads in the same order, checks every count, index and range against the bytes left,
 * throws Fail on damage, and builds into a scratch document that read() hands over only on
 * success.
 */
#include "NativeStream.h"

#include "RichDocument.h"
#include "TableLooks.h"
#include "RichElements.h"
#include "RichLimits.h"

#include <QDataStream>
#include <QHash>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>

namespace {

// The bytes every document starts with; isNative looks only at these.
const QByteArray kMagic("WPRTF\x1A\r\n", 8);
// Header size: magic 8, version 4, payload length 8 and CRC 4 make 24 bytes, and the payload
// starts right after them.
constexpr int kHeader = 8 + 4 + 8 + 4;
// Tables within tables read at most; deeper than RichLimits allows are flattened after.
constexpr int kMaxDepth = 64;
// Table cells of a whole document.
constexpr qint64 kMaxCells = 1000000;
// The fewest bytes each counted thing takes in the stream: a count that the
// bytes left cannot hold is damage, found before anything is made for it.
constexpr qint64 kMinTextStyle = 20, kMinParaStyle = 20, kMinTab = 5, kMinList = 16, kMinPicture = 4,
                 kMinElement = 20, kMinRun = 12, kMinCell = 1;
// What version 2 adds to a text style (overline) and a paragraph style (border).
constexpr qint64 kMinTextStyle2 = 1, kMinParaStyle2 = 8 + 5 + 1 + 8;
// The version that adds the direction of text and paragraph styles (one byte each).
constexpr quint32 kDirectionVersion = 4;
constexpr qint64 kMinStyleDirection = 1;
// A paragraph border's width and padding, a cell's padding, in points.
constexpr double kMaxGap = 1000;

// CRC-32 (the zlib polynomial), eight bytes a step.
quint32 crc32(const QByteArray &data)
{
    using Tables = std::array<std::array<quint32, 256>, 8>;
    // Built once, on the first call. Table 0 is the byte-at-a-time CRC table. Table k gives the
    // effect of a byte followed by k zero bytes, so eight input bytes can be folded in with eight
    // lookups.
    static const Tables t = [] {
        Tables t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (quint32 i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        return t;
    }();
    // Starting from all ones and inverting at the end makes an empty array give 0.
    quint32 c = 0xFFFFFFFFu;
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    qsizetype n = data.size();
    for (; n >= 8; n -= 8, p += 8) {
        // The first four bytes are combined with the running CRC in little-endian order. The other
        // four bytes enter the tables directly, because by then the old CRC has been shifted out.
        const quint32 lo = c ^ (quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]]
            ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    // The 0 to 7 bytes left over are taken one at a time.
    for (; n > 0; --n, ++p)
        c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

enum : quint8 { ElBlock = 1, ElTable = 2 };
enum : quint8 { RunText = 1, RunPicture = 2 };
// The block flags are bits of one byte; for example, a page break before a void paragraph gives 1
// | 4 = 5.
enum : quint8 { BfPageBreak = 1, BfBreak = 2, BfVoid = 4 };

// Writes as QDataStream (Qt 6.4, big-endian, doubles in 64 bits) does, straight
// into the bytes.
class Out {
public:
    // Appends to the caller's array through a reference, so that array must outlive the Out.
    explicit Out(QByteArray &b) : m_b(b) {}
    Out &operator<<(quint8 v) { m_b.append(char(v)); return *this; }
    Out &operator<<(qint8 v) { m_b.append(char(v)); return *this; }
    Out &operator<<(quint32 v) { put(v, 4); return *this; }
    Out &operator<<(qint32 v) { put(quint32(v), 4); return *this; }
    Out &operator<<(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        put(bits, 8);
        return *this;
    }
    // A null string is the length 0xFFFFFFFF with no data. Otherwise the byte count (two per
    // UTF-16 unit) is followed by each unit high byte first: "ab" gives 00 00 00 04 00 61 00 62.
    Out &operator<<(const QString &v)
    {
        if (v.isNull())
            return *this << quint32(0xFFFFFFFFu);
        put(quint32(v.size() * 2), 4);
        const qsizetype at = m_b.size();
        m_b.resize(at + v.size() * 2);
        char *d = m_b.data() + at;
        for (QChar c : v) {
            *d++ = char(c.unicode() >> 8);
            *d++ = char(c.unicode() & 0xFF);
        }
        return *this;
    }
    // No length prefix: the reader must know where these bytes end by itself.
    void raw(const QByteArray &v) { m_b.append(v); }
    Out &operator<<(const QByteArray &v)
    {
        if (v.isNull())
            return *this << quint32(0xFFFFFFFFu);
        put(quint32(v.size()), 4);
        m_b.append(v);
        return *this;
    }

private:
    // Writes the low n bytes of v, most significant first: put(0x0102, 4) gives 00 00 01 02.
    void put(quint64 v, int n)
    {
        char b[8];
        for (int k = n - 1; k >= 0; --k, v >>= 8)
            b[k] = char(v & 0xFF);
        m_b.append(b, n);
    }
    QByteArray &m_b;
};

// Always 5 bytes: a validity byte, then the RGBA value, or 0 for an invalid colour.
void putColor(Out &s, const QColor &c) { s << quint8(c.isValid()) << quint32(c.isValid() ? c.rgba() : 0); }
// Reads what QDataStream (Qt 6.4, big-endian, doubles in 64 bits) wrote, straight
// from the bytes; a read past the end sets the failure and gives zeros.
class In {
public:
    // Reads bytes it does not own; they must outlive the In. Copying an In copies its position,
    // which Reader uses to rewind.
    In(const char *p, qsizetype n) : m_p(reinterpret_cast<const uchar *>(p)), m_end(m_p + n) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_p == m_end; }
    qint64 remaining() const { return m_end - m_p; }

    In &operator>>(quint8 &v) { v = take<quint8>(); return *this; }
    In &operator>>(qint8 &v) { v = qint8(take<quint8>()); return *this; }
    In &operator>>(quint32 &v) { v = take<quint32>(); return *this; }
    In &operator>>(qint32 &v) { v = qint32(take<quint32>()); return *this; }
    In &operator>>(double &v)
    {
        const quint64 bits = take<quint64>();
        std::memcpy(&v, &bits, sizeof v);
        return *this;
    }
    // A null string, a zero length or a failed length all leave v null, so an empty string that
    // was written comes back null.
    In &operator>>(QString &v)
    {
        v = QString();
        const qint64 n = length(2);
        if (n <= 0)
            return *this;
        v.resize(qsizetype(n / 2));
        qFromBigEndian<char16_t>(m_p, qsizetype(n / 2), v.data());
        m_p += n;
        return *this;
    }
    // Past the end: the failure, at the end.
    In &skip(qint64 n)
    {
        // Once failed, the reader stays failed and at the end, whatever is skipped afterwards.
        if (m_ok && m_end - m_p >= n) {
            m_p += n;
        } else {
            m_ok = false;
            m_p = m_end;
        }
        return *this;
    }
    // A null string skips nothing. A failed length has already marked the failure, and skip(0)
    // then keeps the reader at the end.
    In &skipString() { return skip(qMax<qint64>(0, length(2))); }
    In &operator>>(QByteArray &v)
    {
        v = QByteArray();
        const qint64 n = length(1);
        if (n < 0)
            return *this;
        v = QByteArray(reinterpret_cast<const char *>(m_p), qsizetype(n));
        m_p += n;
        return *this;
    }

private:
    // The byte length before a string or byte array; -1 for a null one or a failure.
    qint64 length(quint32 unit)
    {
        // With a unit of 2, an odd byte count for a string counts as damage. A length longer than
        // the bytes left fails before anything is allocated: 16 bytes announced with 8 left fails.
        const quint32 n = take<quint32>();
        if (n == 0xFFFFFFFFu || !m_ok)
            return -1;
        if (n % unit || n > quint64(m_end - m_p)) {
            m_ok = false;
            return -1;
        }
        return n;
    }

    template <typename T>
    T take()
    {
        // A failed read gives 0, so a chain of >> can run on after damage, and the caller tests
        // ok() once at the end of the chain.
        const uchar *at = m_p;
        skip(sizeof(T));
        return m_ok ? qFromBigEndian<T>(at) : T(0);
    }
    const uchar *m_p, *m_end;
    bool m_ok = true;
};

QColor getColor(In &s)
{
    quint8 v;
    quint32 rgba;
    s >> v >> rgba;
    return v ? QColor::fromRgba(rgba) : QColor();
}

class Writer {
public:
    Writer(RichDocument &doc, Out &s) : m_doc(doc), m_s(s) {}

    // Versions are cumulative: direction alone already means version 4.
    quint32 version() const { return m_direction ? kDirectionVersion : m_v3 ? 3 : m_v2 ? 2 : 1; }

    void run()
    {
        // Walk once to gather lists and pictures, then write. Styles made for
        // formats without one during the walk may call for a newer version: walk again.
        m_direction = stylesNeedDirection();
        // A newer version reader expects every field of the older versions, so direction forces
        // version 3, and version 3 forces version 2.
        m_v3 = m_direction || tablesNeedV3(m_doc.qt()->rootFrame());
        m_v2 = m_v3 || stylesNeedV2() || cellsNeedV2(m_doc.qt()->rootFrame());
        // The walk can create styles for formats that have none yet, so the style tests are
        // repeated after it.
        QByteArray body = walk();
        m_direction = stylesNeedDirection();
        // The body holds version-dependent fields (cell padding, heading rows). If the walk raised
        // the version, the body is rewritten so that it matches the header written below.
        if ((m_direction && !m_v3) || (!m_v2 && stylesNeedV2())) {
            m_v3 = m_v3 || m_direction;
            m_v2 = true;
            body = walk();
        }
        // This order, field by field, is the one Reader::run reads back.
        const RichPageSetup &p = m_doc.pageSetup();
        m_s << p.paperWidth << p.paperHeight << quint8(p.landscape) << p.marginLeft << p.marginTop << p.marginRight
            << p.marginBottom << p.headerY << p.footerY;
        putColor(m_s, m_doc.background().color);
        m_s << m_doc.background().image;
        // The style lists are written after the walk, so they include the styles the walk created.
        m_s << quint32(m_doc.textStyles().size());
        for (const RichTextStyle &t : m_doc.textStyles()) {
            m_s << t.name << t.fontName << t.size << quint8(t.bold) << quint8(t.italic) << quint8(t.underline)
                << quint8(t.strike) << quint8(t.caps) << qint8(t.vAlign) << quint8(t.jump);
            if (m_v2)
                m_s << quint8(t.overline);
            if (m_direction)
                m_s << quint8(t.rtl);
            putColor(m_s, t.color);
            putColor(m_s, t.backColor);
        }
        m_s << quint32(m_doc.paraStyles().size());
        for (const RichParaStyle &t : m_doc.paraStyles()) {
            m_s << t.name << qint8(t.align) << t.leftIndent << t.rightIndent << t.firstIndent << t.spaceBefore
                << t.spaceAfter << qint32(t.lineSpacing) << quint8(t.keepTogether) << quint8(t.keepWithNext);
            putColor(m_s, t.background);
            m_s << quint32(t.tabs.size());
            for (const RichTabStop &tab : t.tabs)
                m_s << tab.pos << qint8(tab.align);
            if (m_v2) {
                const RichParaBorder &b = t.border;
                // A border with no visible look is written with width 0.
                m_s << (b.isNone() ? 0.0 : b.width);
                putColor(m_s, b.color);
                quint8 sides = 0;
                // Bit k stands for side k; for example, sides 0 and 2 give 5.
                for (int k = 0; k < 4; ++k)
                    sides |= b.sides[k] ? (1 << k) : 0;
                m_s << sides << b.padding;
            }
            if (m_direction)
                m_s << quint8(t.rtl);
        }
        // Lists and pictures are in order of first use in the walk, so the indices written in the
        // body point into these tables.
        m_s << quint32(m_lists.size());
        for (QTextList *l : m_lists) {
            const QTextListFormat f = l->format();
            m_s << qint32(f.style()) << qint32(f.indent()) << f.numberPrefix() << f.numberSuffix();
        }
        m_s << quint32(m_pics.size());
        for (const QByteArray &p : m_pics)
            m_s << p;
        // The body was built first but goes after the tables it refers to.
        m_s.raw(body);
    }

private:
    // Right to left is written only where some style has it: other documents stay
    // byte for byte as before.
    bool stylesNeedDirection() const
    {
        for (const RichTextStyle &t : m_doc.textStyles())
            if (t.rtl)
                return true;
        for (const RichParaStyle &t : m_doc.paraStyles())
            if (t.rtl)
                return true;
        return false;
    }

    bool stylesNeedV2() const
    {
        for (const RichTextStyle &t : m_doc.textStyles())
            if (t.overline)
                return true;
        for (const RichParaStyle &t : m_doc.paraStyles())
            if (!t.border.isNone())
                return true;
        return false;
    }

    // Only a cell at its own top-left is tested, not the positions its span covers. Any padding of
    // 0 or more counts as set, and a negative one as unset.
    static bool cellsNeedV2(QTextFrame *f)
    {
        if (auto *t = qobject_cast<QTextTable *>(f))
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c) {
                    const QTextTableCell cell = t->cellAt(r, c);
                    if (cell.row() != r || cell.column() != c)
                        continue;
                    const RichCellProps p = RichTable::cellPropsOf(cell.format().toTableCellFormat());
                    if (p.padding[0] >= 0 || p.padding[1] >= 0 || p.padding[2] >= 0 || p.padding[3] >= 0)
                        return true;
                }
        for (QTextFrame *child : f->childFrames())
            if (cellsNeedV2(child))
                return true;
        return false;
    }

    // Version 3 adds the tables' heading rows.
    static bool tablesNeedV3(QTextFrame *f)
    {
        if (auto *t = qobject_cast<QTextTable *>(f); t && t->format().headerRowCount() > 0)
            return true;
        for (QTextFrame *child : f->childFrames())
            if (tablesNeedV3(child))
                return true;
        return false;
    }

    // Lists and pictures are numbered from zero on every walk. The style caches are kept between
    // walks, because the format indices they map do not change.
    QByteArray walk()
    {
        m_lists.clear();
        m_listIdx.clear();
        m_pics.clear();
        m_picIdx.clear();
        QByteArray body;
        body.reserve(qsizetype(m_doc.qt()->characterCount()) * 2 + qsizetype(m_doc.qt()->blockCount()) * 48);
        Out b(body);
        // Points at a local Out, so it is valid only during this walk.
        m_body = &b;
        frame(m_doc.qt()->rootFrame()->begin(), false);
        m_body = nullptr;
        return body;
    }

    // Writes the element count and then the elements. The cell flag marks the first block of a
    // table cell, which has its own item rule.
    void frame(QTextFrame::iterator it, bool cell)
    {
        std::vector<RichElements::Element> el;
        RichElements::collect(it, el);
        *m_body << quint32(el.size());
        for (size_t i = 0; i < el.size(); ++i) {
            if (el[i].table)
                table(el[i].table);
            else
                block(el[i].block, cell && i == 0);
        }
    }

    // A block outside any list gets -1. Each list is given the next index the first time it is
    // seen.
    int listIndex(QTextList *l)
    {
        if (!l)
            return -1;
        auto it = m_listIdx.find(l);
        if (it != m_listIdx.end())
            return *it;
        m_lists.append(l);
        return m_listIdx[l] = int(m_lists.size()) - 1;
    }

    // Identical picture data is stored once; every run that shows it uses the same index.
    int picIndex(const QByteArray &data)
    {
        auto it = m_picIdx.find(data);
        if (it != m_picIdx.end())
            return *it;
        m_pics.append(data);
        return m_picIdx[data] = int(m_pics.size()) - 1;
    }

    void block(const QTextBlock &b, bool firstInCell)
    {
        Out &s = *m_body;
        const QTextBlockFormat bf = b.blockFormat();
        quint8 flags = 0;
        if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            flags |= BfPageBreak;
        if (bf.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            flags |= BfBreak;
        if (bf.boolProperty(RichProp::Void))
            flags |= BfVoid;
        const StyleTag &item = blockItem(b, bf, firstInCell);
        s << quint8(ElBlock) << qint32(paraStyle(b.blockFormatIndex(), bf)) << flags << qint32(listIndex(b.textList()))
          << qint32(item.style) << item.tag;
        // Runs: text fragments and single pictures.
        quint32 n = 0;
        // A text fragment is one run, but each image character is a run of its own. The count has
        // to be known before the runs are written: one fragment of 3 image characters plus one
        // text fragment gives 4.
        for (QTextBlock::iterator fi = b.begin(); !fi.atEnd(); ++fi)
            n += fi.fragment().charFormat().isImageFormat() ? fi.fragment().length() : 1;
        s << n;
        for (QTextBlock::iterator fi = b.begin(); !fi.atEnd(); ++fi) {
            const QTextFragment fr = fi.fragment();
            const QTextCharFormat cf = fr.charFormat();
            if (cf.isImageFormat()) {
                const RichPicture p = m_doc.pictureOf(cf.toImageFormat());
                // Only sizes the page shows; none stays none (the picture's own size).
                QSizeF size = RichLimits::pictureSize(p.size, QSizeF(), RichLimits::printableArea(m_doc.pageSetup()));
                // No size is written as 0 by 0, which the reader takes as the picture's own size.
                if (!size.isValid())
                    size = QSizeF(0, 0);
                for (int k = 0; k < fr.length(); ++k)
                    s << quint8(RunPicture) << qint32(p.data.isEmpty() ? -1 : picIndex(p.data)) << size.width()
                      << size.height();
            } else {
                const StyleTag &st = textStyle(fr.charFormatIndex(), cf);
                s << quint8(RunText) << qint32(st.style) << st.tag << fr.text();
            }
        }
    }

    // Styles of Qt's formats, found once per format index.
    struct StyleTag {
        int style;
        QString tag;
    };

    // The hash keeps its entry, so the reference is used at once by the caller, before the next
    // insertion.
    const StyleTag &textStyle(int formatIndex, const QTextCharFormat &f)
    {
        auto it = m_textStyles.find(formatIndex);
        if (it == m_textStyles.end())
            it = m_textStyles.insert(formatIndex, StyleTag{m_doc.textStyleOf(f), RichDocument::tagOf(f)});
        return *it;
    }

    int paraStyle(int formatIndex, const QTextBlockFormat &f)
    {
        auto it = m_paraStyles.find(formatIndex);
        if (it == m_paraStyles.end())
            it = m_paraStyles.insert(formatIndex, m_doc.paraStyleOf(f));
        return *it;
    }

    // The empty paragraph's item: kept in the block format when it names a style.
    const StyleTag &blockItem(const QTextBlock &b, const QTextBlockFormat &bf, bool firstInCell)
    {
        // The first block of a cell with no style of its own shares one item made from format 0.
        // It is made on first need; a style below 0 marks it as not made yet.
        if (!bf.hasProperty(RichProp::TextStyle) && firstInCell) { // what blockItemFormat gives
            if (m_cellItem.style < 0)
                m_cellItem = StyleTag{m_doc.textStyleOf(m_doc.charFormat(0)), QString()};
            return m_cellItem;
        }
        // The item is cached by block format index, because blocks with equal formats have equal
        // items.
        if (bf.hasProperty(RichProp::TextStyle)) {
            auto it = m_blockItems.find(b.blockFormatIndex());
            if (it == m_blockItems.end()) {
                const QTextCharFormat f = m_doc.blockItemFormat(b);
                it = m_blockItems.insert(b.blockFormatIndex(), StyleTag{m_doc.textStyleOf(f), RichDocument::tagOf(f)});
            }
            return *it;
        }
        // Any other block's item is computed each time into m_otherItem; the reference returned is
        // overwritten by the next call.
        const QTextCharFormat f = m_doc.blockItemFormat(b);
        m_otherItem = StyleTag{m_doc.textStyleOf(f), RichDocument::tagOf(f)};
        return m_otherItem;
    }

    // The layout is: kind, table looks, page break, rows, columns, heading rows from version 3,
    // then each grid position row by row. A covered position is a 0 byte. A cell is a 1 byte, its
    // spans, its looks, its padding from version 2 and its own container.
    void table(QTextTable *t)
    {
        Out &s = *m_body;
        RichTable rt(&m_doc, t);
        const RichTableProps p = rt.props();
        s << quint8(ElTable) << p.borderWidth;
        putColor(s, p.borderColor);
        s << p.cellPadding << p.cellSpacing << p.width << qint8(p.align);
        putColor(s, p.color);
        s << quint8(rt.pageBreak()) << qint32(t->rows()) << qint32(t->columns());
        if (m_v3)
            s << qint32(rt.headingRows());
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                if (!cell.isValid() || cell.row() != r || cell.column() != c) { // covered
                    s << quint8(0);
                    continue;
                }
                const QTextTableCellFormat f = cell.format().toTableCellFormat();
                s << quint8(1) << qint32(f.tableCellRowSpan()) << qint32(f.tableCellColumnSpan());
                const RichCellProps cp = RichTable::cellPropsOf(f);
                putColor(s, cp.color);
                s << qint8(cp.vAlign) << cp.bestWidth << cp.bestHeight;
                putColor(s, cp.borderColor);
                s << cp.borderWidth;
                quint8 vis = 0;
                for (int k = 0; k < 4; ++k)
                    vis |= cp.visibleBorders[k] ? (1 << k) : 0;
                s << vis;
                if (m_v2)
                    for (double pad : cp.padding)
                        s << (pad >= 0 ? pad : -1.0);
                frame(cell.begin(), true);
            }
    }

    RichDocument &m_doc;
    Out &m_s;
    Out *m_body = nullptr;
    QList<QTextList *> m_lists;
    QHash<QTextList *, int> m_listIdx;
    QList<QByteArray> m_pics;
    QHash<QByteArray, int> m_picIdx;
    QHash<int, StyleTag> m_textStyles, m_blockItems;
    QHash<int, int> m_paraStyles;
    StyleTag m_otherItem, m_cellItem{-1, QString()};
    bool m_v2 = false, m_v3 = false;
    bool m_direction = false;
};

// Thrown by Reader on any damage; read() puts its text into the error message.
struct Fail {
    QString what;
};

class Reader {
public:
    Reader(RichDocument &doc, In &s, quint32 version)
        : m_doc(doc), m_s(s), m_v2(version >= 2), m_v3(version >= 3), m_direction(version >= kDirectionVersion)
    {
    }

    void run()
    {
        RichPageSetup p;
        quint8 land;
        m_s >> p.paperWidth >> p.paperHeight >> land >> p.marginLeft >> p.marginTop >> p.marginRight >> p.marginBottom
            >> p.headerY >> p.footerY;
        p.landscape = land;
        RichBackground bg;
        bg.color = getColor(m_s);
        m_s >> bg.image;
        // Checked after each group, so a truncated stream fails before its zeros are used.
        check();
        QList<RichTextStyle> ts;
        const qint64 dir = m_direction ? kMinStyleDirection : 0;
        // A text style takes at least 20 bytes, plus 1 from version 2 and 1 more with direction,
        // so 1000 styles need at least 22000 bytes left.
        const quint32 nt = count(100000, kMinTextStyle + (m_v2 ? kMinTextStyle2 : 0) + dir);
        for (quint32 i = 0; i < nt; ++i) {
            RichTextStyle t;
            quint8 b, it, u, st, caps, jump, over = 0, rtl = 0;
            qint8 va;
            m_s >> t.name >> t.fontName >> t.size >> b >> it >> u >> st >> caps >> va >> jump;
            if (m_v2)
                m_s >> over;
            if (m_direction)
                m_s >> rtl;
            t.bold = b, t.italic = it, t.underline = u, t.strike = st, t.caps = caps, t.vAlign = va, t.jump = jump;
            t.overline = over, t.rtl = rtl;
            // A size as the model keeps it from Qt's format: whole twips, none as 10.
            const double twips = RichLimits::twipRound(t.size);
            // A size that is NaN, infinite, zero or negative becomes 10.
            t.size = std::isfinite(twips) && twips > 0 ? twips : 10;
            t.color = getColor(m_s);
            t.backColor = getColor(m_s);
            check();
            ts.append(t);
        }
        QList<RichParaStyle> ps;
        const quint32 np = count(100000, kMinParaStyle + (m_v2 ? kMinParaStyle2 : 0) + dir);
        for (quint32 i = 0; i < np; ++i) {
            RichParaStyle t;
            qint8 al;
            qint32 ls;
            quint8 keep, keepn;
            m_s >> t.name >> al >> t.leftIndent >> t.rightIndent >> t.firstIndent >> t.spaceBefore >> t.spaceAfter >> ls
                >> keep >> keepn;
            t.align = al, t.lineSpacing = ls, t.keepTogether = keep, t.keepWithNext = keepn;
            t.background = getColor(m_s);
            const quint32 ntab = count(1000, kMinTab);
            for (quint32 k = 0; k < ntab; ++k) {
                RichTabStop tab;
                qint8 a;
                m_s >> tab.pos >> a;
                tab.align = a;
                t.tabs.append(tab);
            }
            if (m_v2)
                t.border = paraBorder();
            if (m_direction) {
                quint8 rtl;
                m_s >> rtl;
                t.rtl = rtl;
            }
            check();
            ps.append(t);
        }
        // At least one of each is needed: style 0 is relied on for plain cells, and every index is
        // checked against these lists.
        if (ts.isEmpty() || ps.isEmpty())
            throw Fail{QStringLiteral("no styles")};
        m_doc.setStyles(ts, ps);
        // Decides whether a cell's plain first block can be left as Qt makes it (see block).
        m_plainStyle0 = ps[0].sameLook(RichDocument::styleFromFormat(QTextBlockFormat()));
        m_doc.setPageSetup(p);
        const quint32 nl = count(100000, kMinList);
        for (quint32 i = 0; i < nl; ++i) {
            qint32 style, indent;
            QString pre, suf;
            m_s >> style >> indent >> pre >> suf;
            QTextListFormat f;
            // Out-of-range values are clamped, not rejected: style 3 becomes 0, and indent 99
            // becomes 20.
            f.setStyle(QTextListFormat::Style(qBound(-8, int(style), 0)));
            f.setIndent(qBound(0, int(indent), 20));
            f.setNumberPrefix(pre);
            f.setNumberSuffix(suf);
            m_listFormats.append(f);
            // Each list is made at the first block that uses it, since QTextList needs a block.
            m_lists.append(nullptr);
        }
        const quint32 npic = count(1000000, kMinPicture);
        for (quint32 i = 0; i < npic; ++i) {
            QByteArray b;
            m_s >> b;
            check();
            m_pics.append(b);
        }
        m_doc.setBackground(bg);
        // The body once without making anything, for the tables' looks before their
        // cells are made (TableLooks); its damage is found again when it is read.
        const In body = m_s;
        // In scan mode block and table read and check everything but make nothing, and the cursor
        // passed in stays null.
        m_scan = true;
        try {
            QTextCursor none;
            frame(none, 0);
            m_scanned = true;
        } catch (const Fail &) {
            m_looks = TableLooks();
        }
        m_scan = false;
        // Rewinds to the start of the body. The cell count is cleared because the scan already
        // added to it.
        m_s = body;
        m_cells = 0;
        QTextCursor c(m_doc.qt());
        frame(c, 0);
        check();
        // Every byte must be used; anything left over is damage.
        if (!m_s.atEnd())
            throw Fail{QStringLiteral("trailing data")};
    }

private:
    RichParaBorder paraBorder()
    {
        RichParaBorder b;
        quint8 sides;
        m_s >> b.width;
        b.color = getColor(m_s);
        m_s >> sides >> b.padding;
        check();
        // Width and padding must lie in 0..kMaxGap, and only the four low bits may be set in
        // sides.
        if (!gap(b.width) || !gap(b.padding) || sides > 15)
            throw Fail{QStringLiteral("bad paragraph border")};
        for (int k = 0; k < 4; ++k)
            b.sides[k] = sides & (1 << k);
        return b;
    }

    static bool gap(double v) { return v >= 0 && v <= kMaxGap; } // false for NaN too

    void check()
    {
        if (!m_s.ok())
            throw Fail{QStringLiteral("truncated")};
    }

    // Rejects more than max, or more than the bytes left could hold at minBytesEach each: 1000 at
    // 20 bytes needs 20000 bytes left.
    quint32 count(quint32 max, qint64 minBytesEach)
    {
        quint32 n;
        m_s >> n;
        check();
        if (n > max || qint64(n) * minBytesEach > m_s.remaining())
            throw Fail{QStringLiteral("bad count")};
        return n;
    }

    // -1 passes only when allowNone is set; any other value must be a valid index into a list of
    // that size.
    qint32 index(qint32 v, qsizetype size, bool allowNone = false)
    {
        if ((allowNone && v == -1) || (v >= 0 && v < size))
            return v;
        throw Fail{QStringLiteral("bad index")};
    }

    // Fills the container whose first block holds the cursor.
    void frame(QTextCursor &c, int depth)
    {
        if (depth > kMaxDepth)
            throw Fail{QStringLiteral("nested too deep")};
        const quint32 n = count(50000000, kMinElement);
        // A block either fills the block the cursor is in (the container's first, or the one left
        // after a table) or inserts a new block after it.
        bool reuse = true; // the container's first block, or the one after a table
        for (quint32 i = 0; i < n; ++i) {
            quint8 kind;
            m_s >> kind;
            check();
            if (kind == ElBlock) {
                block(c, reuse, reuse && depth > 0 && i == 0);
                reuse = false;
            } else if (kind == ElTable) {
                // A table cannot open a container.
                if (i == 0)
                    throw Fail{QStringLiteral("table without a block before it")};
                table(c, depth);
                reuse = true;
            } else {
                throw Fail{QStringLiteral("bad element")};
            }
        }
        // An empty container, or one whose last element is a table, leaves reuse true and counts
        // as damage.
        if (n == 0 || reuse != false)
            throw Fail{QStringLiteral("container must end with a block")};
    }

    void block(QTextCursor &c, bool reuse, bool firstInCell)
    {
        qint32 ps, list, bts;
        quint8 flags;
        QString btag;
        // Read in the order the writer writes: paragraph style, flags, list, item style, item tag.
        m_s >> ps >> flags >> list >> bts >> btag;
        check();
        // Checked before the scan returns, so bad indices already fail in the scan.
        const int para = index(ps, m_doc.paraStyles().size());
        const int itemStyle = index(bts, m_doc.textStyles().size());
        if (m_scan)
            return skipRuns(list);
        // A cell's first block of the first styles with no more to it stays as Qt
        // makes it: it reads as those styles when style 0 has the default look.
        const bool plainCell = firstInCell && ps == 0 && bts == 0 && btag.isEmpty() && flags == 0 && list == -1
            && m_plainStyle0;
        if (!plainCell) {
            const QTextCharFormat &bcf = charFormat(itemStyle, btag);
            QTextBlockFormat bf = blockFormat(para);
            if (flags & BfPageBreak)
                bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            if (flags & BfBreak)
                bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
            if (flags & BfVoid)
                bf.setProperty(RichProp::Void, true);
            // The empty paragraph's item in the block format, as setBlockItemFormat keeps it.
            bf.setProperty(RichProp::TextStyle, bts);
            if (!btag.isEmpty())
                bf.setProperty(RichProp::Tag, btag);
            // Filling the existing block instead of inserting one keeps the container free of an
            // extra empty paragraph.
            if (!reuse) {
                c.insertBlock(bf, bcf);
            } else {
                c.setBlockFormat(bf);
                if (!firstInCell) // a cell's first block keeps the cell's own char format
                    c.setBlockCharFormat(bcf);
            }
        }
        list = index(list, m_lists.size(), true);
        // The first block of a list makes the list from its format; later blocks join it.
        if (list >= 0) {
            if (!m_lists[list])
                m_lists[list] = c.createList(m_listFormats[list]);
            else
                m_lists[list]->add(c.block());
        }
        const quint32 nr = count(50000000, kMinRun);
        for (quint32 k = 0; k < nr; ++k) {
            quint8 kind;
            m_s >> kind;
            if (kind == RunText) {
                qint32 ts;
                QString tag, text;
                m_s >> ts >> tag >> text;
                check();
                // The writer writes fragments, which are never empty, so an empty text run is
                // damage.
                if (text.isEmpty())
                    throw Fail{QStringLiteral("empty run")};
                // A paragraph separator or newline would split the block in Qt; as line separators
                // the text stays in one block.
                text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
                text.replace(QLatin1Char('\n'), QChar::LineSeparator);
                c.insertText(text, charFormat(index(ts, m_doc.textStyles().size()), tag));
            } else if (kind == RunPicture) {
                qint32 pic;
                double w, h;
                m_s >> pic >> w >> h;
                check();
                // Any size is shown as the page allows (pictureFormat); one that is
                // no size shows the picture at its own.
                RichPicture p;
                // -1 is allowed and means a picture with no data.
                pic = index(pic, m_pics.size(), true);
                if (pic >= 0)
                    p.data = m_pics[pic];
                p.size = QSizeF(w, h);
                c.insertImage(m_doc.pictureFormat(p));
            } else {
                throw Fail{QStringLiteral("bad run")};
            }
        }
    }

    // The rest of a block when nothing is made.
    void skipRuns(qint32 list)
    {
        // The list index is checked here too, so the scan catches the same damage as the real
        // pass.
        index(list, m_lists.size(), true);
        const quint32 nr = count(50000000, kMinRun);
        for (quint32 k = 0; k < nr; ++k) {
            quint8 kind;
            m_s >> kind;
            if (kind == RunText)
                m_s.skip(4).skipString().skipString();
            else if (kind == RunPicture)
                m_s.skip(4 + 8 + 8);
            else
                throw Fail{QStringLiteral("bad run")};
            check();
        }
    }

    void table(QTextCursor &c, int depth)
    {
        RichTableProps p;
        qint8 al;
        quint8 pb;
        qint32 rows, cols;
        m_s >> p.borderWidth;
        p.borderColor = getColor(m_s);
        m_s >> p.cellPadding >> p.cellSpacing >> p.width >> al;
        p.align = al;
        p.color = getColor(m_s);
        m_s >> pb >> rows >> cols;
        qint32 heading = 0;
        if (m_v3)
            m_s >> heading;
        check();
        // Rows must lie in 1..100000 and columns in 1..1000. The document as a whole may hold at
        // most kMaxCells cells, and each cell needs at least its one presence byte: 1000 by 1000
        // already uses the whole budget.
        if (rows < 1 || cols < 1 || rows > 100000 || cols > 1000)
            throw Fail{QStringLiteral("bad table size")};
        const qint64 cells = qint64(rows) * cols;
        m_cells += cells;
        if (cells * kMinCell > m_s.remaining() || m_cells > kMaxCells)
            throw Fail{QStringLiteral("bad table size")};
        if (heading < 0 || heading > rows)
            throw Fail{QStringLiteral("bad heading rows")};
        // The looks as the body was scanned, or as the cells are read.
        const bool record = !m_scanned;
        const int look = record ? m_looks.addTable(p, pb, rows, cols) : m_nextTable++;
        QTextTable *t = nullptr;
        QTextCursor cc; // moved to each cell in turn
        if (!m_scan) {
            // Makes the table at the cursor from the recorded looks.
            t = m_looks.insert(look, c);
            if (heading > 0)
                RichTable(&m_doc, t).setHeadingRows(heading);
            cc = QTextCursor(m_doc.qt());
        }
        // Spans as the cells are read: a covered position must lie in an earlier span.
        std::vector<char> covered(size_t(rows) * cols, 0);
        // The next cell's first position: the cells follow each other, those to be
        // covered empty until the merges.
        int next = t ? t->firstPosition() : 0;
        for (int r = 0; r < rows; ++r)
            for (int col = 0; col < cols; ++col) {
                quint8 present;
                m_s >> present;
                check();
                if (!present) {
                    // A position that is not present must lie inside an earlier span, and a
                    // present one must not.
                    if (!covered[size_t(r) * cols + col])
                        throw Fail{QStringLiteral("bad merge")};
                    ++next;
                    continue;
                }
                if (covered[size_t(r) * cols + col])
                    throw Fail{QStringLiteral("bad merge")};
                qint32 rs, cs;
                m_s >> rs >> cs;
                check();
                // The span must fit inside the table: with 4 rows, a cell at row 2 with a span of
                // 3 reaches 5 and fails.
                if (rs < 1 || cs < 1 || r + rs > rows || col + cs > cols)
                    throw Fail{QStringLiteral("bad span")};
                // Marks every position of the span except its top-left; a position already marked
                // means two spans overlap.
                for (int rr = r; rr < r + rs; ++rr)
                    for (int cc = col; cc < col + cs; ++cc) {
                        if ((rr != r || cc != col) && covered[size_t(rr) * cols + cc])
                            throw Fail{QStringLiteral("bad merge")};
                        if (rr != r || cc != col)
                            covered[size_t(rr) * cols + cc] = 1;
                    }
                if (record && (rs > 1 || cs > 1))
                    m_looks.merge(look, r, col, rs, cs);
                RichCellProps cp;
                qint8 va;
                quint8 vis;
                cp.color = getColor(m_s);
                m_s >> va >> cp.bestWidth >> cp.bestHeight;
                cp.borderColor = getColor(m_s);
                m_s >> cp.borderWidth >> vis;
                check();
                cp.vAlign = va;
                for (int k = 0; k < 4; ++k)
                    cp.visibleBorders[k] = vis & (1 << k);
                if (m_v2) {
                    for (double &pad : cp.padding)
                        m_s >> pad;
                    check();
                    for (double pad : cp.padding)
                        if (pad != -1 && !gap(pad))
                            throw Fail{QStringLiteral("bad cell padding")};
                }
                if (record)
                    m_looks.cell(look, r, col, cp);
                if (t)
                    cc.setPosition(next);
                // The cell's container is read one level deeper; in the scan cc stays null and
                // nothing is made.
                frame(cc, depth + 1);
                next = cc.position() + 1;
            }
        // Moves the cursor to the block that follows the table, which the next block element
        // reuses.
        if (t)
            c.setPosition(t->lastPosition() + 1);
    }


    // Formats of the styles, made once per style (and tag).
    const QTextCharFormat &charFormat(int style, const QString &tag)
    {
        // Runs mostly repeat the style of the run before.
        if (m_lastCharFormat && m_lastStyle == style && m_lastTag == tag)
            return *m_lastCharFormat;
        auto it = m_charFormats.find({style, tag});
        if (it == m_charFormats.end())
            it = m_charFormats.insert({style, tag}, m_doc.charFormat(style, tag));
        m_lastStyle = style;
        m_lastTag = tag;
        m_lastCharFormat = &*it;
        return *it;
    }

    const QTextBlockFormat &blockFormat(int style)
    {
        auto it = m_blockFormats.find(style);
        if (it == m_blockFormats.end())
            it = m_blockFormats.insert(style, m_doc.blockFormat(style));
        return *it;
    }

public:
    // Called by read() after the edit block has ended.
    void applyTableLooks() { m_looks.apply(m_doc); }

private:
    RichDocument &m_doc;
    In &m_s;
    const bool m_v2, m_v3, m_direction;
    bool m_plainStyle0 = false;
    bool m_scan = false;    // walking the body to gather the tables' looks
    bool m_scanned = false; // m_looks holds them all, by tables in their order
    int m_nextTable = 0;
    TableLooks m_looks;
    QHash<QPair<int, QString>, QTextCharFormat> m_charFormats;
    const QTextCharFormat *m_lastCharFormat = nullptr; // in m_charFormats, until its next insertion
    int m_lastStyle = 0;
    QString m_lastTag;
    QHash<int, QTextBlockFormat> m_blockFormats;
    QList<QTextListFormat> m_listFormats;
    QList<QTextList *> m_lists;
    QList<QByteArray> m_pics;
    qint64 m_cells = 0;
};

} // namespace

namespace NativeStream {

// Only the magic is tested; the rest of the header is tested in read().
bool isNative(const QByteArray &bytes)
{
    return bytes.startsWith(kMagic);
}

// The payload is built first, because the header holds its length and CRC, and the version is
// known only once the Writer has run.
QByteArray write(RichDocument &doc)
{
    QByteArray payload;
    quint32 version;
    {
        Out s(payload);
        Writer w(doc, s);
        w.run();
        version = w.version();
    }
    QByteArray out;
    out.reserve(payload.size() + kHeader);
    // QDataStream is big-endian by default, like the payload that Out writes.
    QDataStream h(&out, QIODevice::WriteOnly);
    h.writeRawData(kMagic.constData(), int(kMagic.size()));
    h << version << quint64(payload.size()) << crc32(payload);
    out.append(payload);
    return out;
}

bool read(const QByteArray &bytes, RichDocument &doc, QString *error)
{
    auto fail = [&](const QString &e) {
        if (error)
            *error = e;
        return false;
    };
    if (!isNative(bytes))
        return fail(QStringLiteral("Не документ: нет заголовка формата"));
    if (bytes.size() < kHeader)
        return fail(QStringLiteral("Документ повреждён: заголовок обрезан"));
    QDataStream h(bytes);
    h.skipRawData(int(kMagic.size()));
    quint32 version, crc;
    quint64 len;
    h >> version >> len >> crc;
    // Version 0 and any version above Version are rejected.
    if (version < 1 || version > Version)
        return fail(QStringLiteral("Неизвестная версия формата документа: %1").arg(version));
    // The length must match exactly; extra or missing bytes fail before the CRC is computed.
    if (len != quint64(bytes.size() - kHeader))
        return fail(QStringLiteral("Документ повреждён: неверная длина"));
    // Refers to the input's bytes without copying; bytes outlives it within this call.
    const QByteArray payload = QByteArray::fromRawData(bytes.constData() + kHeader, bytes.size() - kHeader);
    if (crc32(payload) != crc)
        return fail(QStringLiteral("Документ повреждён: неверная контрольная сумма"));
    // Built into a scratch document with undo off, so that doc is left untouched when reading
    // fails.
    RichDocument tmp;
    tmp.qt()->setUndoRedoEnabled(false);
    try {
        In s(payload.constData(), payload.size());
        tmp.qt()->clear();
        // One edit block: Qt rescans its frames once, not after every table.
        Reader reader(tmp, s, version);
        QTextCursor block(tmp.qt());
        block.beginEditBlock();
        reader.run();
        block.endEditBlock();
        reader.applyTableLooks();
        RichLimits::flattenTables(tmp.qt()); // pictures are fitted as they are made
    } catch (const Fail &f) {
        return fail(QStringLiteral("Документ повреждён: %1").arg(f.what));
    }
    // Reached only when reading succeeded; only then does doc take the new contents.
    tmp.keepEmptyParagraphsVisible();
    doc.takeContents(tmp);
    return true;
}

}
