#include "RtfWriter.h"

#include "RichDocument.h"
#include "RichElements.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Points to twips, 20 per point: 12 pt gives 240.
int twips(double pt) { return int(std::lround(pt * 20.0)); }
// Millimetres to twips, 1440 per inch of 25.4 mm: 25.4 mm gives 1440, 10 mm gives 566.93, rounded
// to 567.
int mmTwips(double mm) { return int(std::lround(mm * 1440.0 / 25.4)); }

// Unicode -> Windows-1251 byte (0: none).
const std::array<uchar, 65536> &cp1251Table()
{
    // Built once, on first use, by decoding the 128 bytes 0x80 to 0xFF with the windows-1251 codec
    // and indexing each result by its Unicode code. Bytes the codec cannot map come back as U+FFFD
    // and get no entry. Entries below 0x80 stay 0, which is harmless because escape() deals with
    // ASCII before it consults the table.
    static const std::array<uchar, 65536> t = [] {
        std::array<uchar, 65536> r{};
        QByteArray bytes(128, 0);
        for (int i = 0; i < 128; ++i)
            bytes[i] = char(0x80 + i);
        QStringDecoder dec("windows-1251");
        const QString s = dec.decode(bytes);
        for (int i = 0; i < 128 && i < s.size(); ++i)
            if (s[i].unicode() != 0xFFFD)
                r[s[i].unicode()] = uchar(0x80 + i);
        return r;
    }();
    return t;
}

const char kHex[] = "0123456789abcdef";

// A font written with the symbol character set, whose bytes are their own codes.
bool isSymbolFont(const QString &name) { return name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0; }

using RichElements::Element;
using RichElements::collect;
using RichElements::isStructural;
using RichElements::isBreakBlock;

class Writer {
public:
    // Font 0 is fixed as the font that \deff0 names. The colour table starts with an empty entry,
    // so black takes index 1 and m_colorIdx stores positions counted from 1.
    explicit Writer(RichDocument &doc) : m_doc(doc), m_cp(cp1251Table())
    {
        font(QStringLiteral("Times New Roman"));
        m_colors.append(QColor(Qt::black).rgba());
        m_colorIdx.insert(QColor(Qt::black).rgba(), 1);
    }

    QByteArray run()
    {
        const RichPageSetup &p = m_doc.pageSetup();
        // Gives the default line width for tables. For example, 210 mm paper with 20 mm side
        // margins leaves 170 mm, which is 9638 twips; the result is never below one inch.
        m_textWidth = qMax(1440, mmTwips(p.pageWidth() - p.marginLeft - p.marginRight));
        m_out.reserve(1 << 16);
        std::vector<Element> el;
        collect(m_doc.qt()->rootFrame()->begin(), el);
        // An empty root writes no body, only the header and page set-up.
        const bool empty = m_doc.root().count() == 0;
        if (!empty)
            container(el, 0);

        QByteArray head;
        head.reserve(m_out.size() + 4096);
        head += "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\\deflang1049\n{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i) {
            const bool symbol = isSymbolFont(m_fonts[i]);
            head += "{\\f" + QByteArray::number(i) + (symbol ? "\\ftech\\fcharset2 " : "\\fnil\\fcharset204 ");
            QByteArray name;
            escape(m_fonts[i], name);
            head += name + ";}";
        }
        head += "}\n{\\colortbl;";
        for (QRgb c : m_colors)
            head += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue"
                + QByteArray::number(qBlue(c)) + ";";
        head += "}\n";
        if (!m_lists.isEmpty())
            head += listTable();
        // Landscape swaps the paper sides, so \paperw always holds the horizontal extent.
        const int pw = mmTwips(p.landscape ? p.paperHeight : p.paperWidth);
        const int ph = mmTwips(p.landscape ? p.paperWidth : p.paperHeight);
        QByteArray page = "\\paperw" + QByteArray::number(pw) + "\\paperh" + QByteArray::number(ph) + "\\margl"
            + QByteArray::number(mmTwips(p.marginLeft)) + "\\margr" + QByteArray::number(mmTwips(p.marginRight))
            + "\\margt" + QByteArray::number(mmTwips(p.marginTop)) + "\\margb" + QByteArray::number(mmTwips(p.marginBottom));
        if (p.landscape)
            page += "\\landscape";
        head += page + "\n\\sectd";
        if (p.landscape)
            head += "\\lndscpsxn";
        head += "\\headery" + QByteArray::number(mmTwips(p.headerY)) + "\\footery" + QByteArray::number(mmTwips(p.footerY))
            + "\n";
        head += m_out;
        head += "}\n";
        return head;
    }

private:
    int font(const QString &name)
    {
        // Fonts are indexed by first use. Looking up an existing name keeps one table entry per
        // name.
        const int i = int(m_fonts.indexOf(name));
        if (i >= 0)
            return i;
        m_fonts.append(name);
        return int(m_fonts.size()) - 1;
    }

    int color(const QColor &c)
    {
        // The key is the full RGBA value. Two colours differing only in alpha get separate
        // entries, although the table writes just red, green and blue.
        const QRgb k = c.rgba();
        auto it = m_colorIdx.find(k);
        if (it != m_colorIdx.end())
            return *it;
        m_colors.append(k);
        // Positions count from 1 because of the empty first entry: the first colour added after
        // black gets 2.
        const int n = int(m_colors.size());
        m_colorIdx.insert(k, n);
        return n;
    }

    void num(const char *word, long long v)
    {
        m_out += word;
        m_out += QByteArray::number(v);
    }

    // Text: Windows-1251 as \'hh (in a symbol font the byte of the character's
    // own code), the rest as \uN?.
    void escape(const QString &s, QByteArray &out, bool symbol = false)
    {
        for (QChar ch : s) {
            const ushort u = ch.unicode();
            // ASCII control codes other than tab and newline are dropped.
            if (u < 0x80) {
                switch (u) {
                case '\\': out += "\\\\"; break;
                case '{': out += "\\{"; break;
                case '}': out += "\\}"; break;
                case '\t': out += "\\tab "; break;
                case '\n': out += "\\line "; break;
                default:
                    if (u >= 0x20)
                        out += char(u);
                }
                continue;
            }
            switch (u) {
            case 0x2028: case 0x2029: out += "\\line "; continue;
            case 0x00A0: out += "\\~"; continue;
            case 0x00AD: out += "\\-"; continue;
            case 0x2011: out += "\\_"; continue;
            default: break;
            }
            if (const uchar b = symbol ? (u < 0x100 ? uchar(u) : 0) : m_cp[u]) {
                out += "\\'";
                out += kHex[b >> 4];
                out += kHex[b & 15];
            } else if (u != QChar::ObjectReplacementCharacter) {
                out += "\\u";
                out += QByteArray::number(short(u));
                out += '?';
            }
        }
    }

    // Writes the run's look and gives it back.
    RichTextStyle charProps(const QTextCharFormat &f)
    {
        const RichTextStyle s = RichDocument::styleFromFormat(f);
        if (s.rtl) {
            // A right-to-left run takes the associated font properties.
            m_out += "\\rtlch";
            num("\\af", font(s.fontName));
            // Sizes are in half-points: 10.5 pt gives 21.
            num("\\afs", std::lround(s.size * 2));
            if (s.bold) m_out += "\\ab";
            if (s.italic) m_out += "\\ai";
        }
        num("\\f", font(s.fontName));
        num("\\fs", std::lround(s.size * 2));
        if (s.bold) m_out += "\\b";
        if (s.italic) m_out += "\\i";
        if (s.underline) m_out += "\\ul";
        if (s.strike) m_out += "\\strike";
        if (s.caps) m_out += "\\caps";
        if (s.vAlign == 1) m_out += "\\super";
        if (s.vAlign == 2) m_out += "\\sub";
        // Black is left out because it is what a reader assumes after \plain.
        if (s.color.isValid() && s.color.rgba() != QColor(Qt::black).rgba())
            num("\\cf", color(s.color));
        if (s.backColor.isValid())
            num("\\chcbpat", color(s.backColor));
        // The space ends the last control word so that the text after it is not read as part of
        // it.
        m_out += ' ';
        return s;
    }

    void paraProps(const QTextBlock &b, int level)
    {
        const QTextBlockFormat bf = b.blockFormat();
        const RichParaStyle s = RichDocument::styleFromFormat(bf);
        // \pard\plain resets paragraph and character properties, so each paragraph carries only
        // what it writes here.
        m_out += "\\pard\\plain";
        if (s.rtl)
            m_out += "\\rtlpar";
        if (level > 0) {
            m_out += "\\intbl";
            num("\\itap", level);
        }
        static const char *al[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
        // Alignment values outside 0 to 3 are clamped, never used as an index past the array.
        m_out += al[qBound(0, s.align, 3)];
        if (s.leftIndent) num("\\li", twips(s.leftIndent));
        if (s.rightIndent) num("\\ri", twips(s.rightIndent));
        if (s.firstIndent) num("\\fi", twips(s.firstIndent));
        if (s.spaceBefore) num("\\sb", twips(s.spaceBefore));
        if (s.spaceAfter) num("\\sa", twips(s.spaceAfter));
        if (s.lineSpacing != 100) {
            // With \slmult1, 240 means single spacing: 150 percent gives 360.
            num("\\sl", std::lround(s.lineSpacing * 240.0 / 100.0));
            m_out += "\\slmult1";
        }
        if (s.keepTogether) m_out += "\\keep";
        if (s.keepWithNext) m_out += "\\keepn";
        if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            m_out += "\\pagebb";
        if (s.background.isValid())
            num("\\cbpat", color(s.background));
        for (const RichTabStop &t : s.tabs) {
            // A left tab needs no word, hence the empty first entry.
            static const char *ta[] = {"", "\\tqc", "\\tqr", "\\tqdec"};
            m_out += ta[qBound(0, t.align, 3)];
            num("\\tx", twips(t.pos));
        }
        if (isBreakBlock(b)) {
            // A break block is written as a paragraph with a bottom rule, whatever border its
            // style holds.
            m_out += "\\brdrb\\brdrs\\brdrw10\\brsp20";
        } else if (!s.border.isNone()) {
            // Every side named, as word processors write them.
            static const char *side[] = {"\\brdrl", "\\brdrt", "\\brdrr", "\\brdrb"};
            for (int k = 0; k < 4; ++k) {
                border(side[k], s.border.sides[k], s.border.width, s.border.color);
                if (s.border.sides[k])
                    num("\\brsp", twips(s.border.padding));
            }
        }
        if (QTextList *l = b.textList()) {
            // \ls counts from 1 to match the \ls numbers of the override table. \ilvl is the list
            // indent minus one, clamped to 0 to 8: indent 1 gives level 0.
            num("\\ls", listIndex(l) + 1);
            num("\\ilvl", qBound(0, l->format().indent() - 1, 8));
        }
        m_out += ' ';
    }

    int listIndex(QTextList *l)
    {
        // Lists are numbered by first appearance. The index decides both \listid and \ls in
        // listTable().
        const int i = int(m_lists.indexOf(l));
        if (i >= 0)
            return i;
        m_lists.append(l);
        return int(m_lists.size()) - 1;
    }

    // Gives the RTF number format for a list style; any style not listed here gets 23, which
    // listTable() writes with a bullet as its level text.
    static int nfc(int style)
    {
        switch (style) {
        case QTextListFormat::ListDecimal: return 0;
        case QTextListFormat::ListUpperRoman: return 1;
        case QTextListFormat::ListLowerRoman: return 2;
        case QTextListFormat::ListUpperAlpha: return 3;
        case QTextListFormat::ListLowerAlpha: return 4;
        default: return 23;
        }
    }

    QByteArray listTable()
    {
        QByteArray t = "{\\*\\listtable";
        for (int i = 0; i < m_lists.size(); ++i) {
            const QTextListFormat f = m_lists[i]->format();
            const int n = nfc(f.style());
            t += "{\\list\\listtemplateid" + QByteArray::number(i + 1);
            // All nine levels get the same format; only their indents differ.
            for (int lv = 0; lv < 9; ++lv) {
                t += "{\\listlevel\\levelnfc" + QByteArray::number(n) + "\\levelnfcn" + QByteArray::number(n)
                    + "\\leveljc0\\levelfollow0\\levelstartat1";
                if (n == 23) {
                    t += "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}";
                } else {
                    QByteArray pre, suf;
                    escape(f.numberPrefix(), pre);
                    escape(f.numberSuffix(), suf);
                    // The level text begins with its length in characters, then the prefix, the
                    // level-number placeholder byte and the suffix. \levelnumbers gives the
                    // placeholder's 1-based position. With an empty prefix and suffix ".", len is
                    // 2, the text is \'02\'00. and the numbers entry is \'01.
                    const int len = int(f.numberPrefix().size() + 1 + f.numberSuffix().size());
                    auto hex = [](int v) { return QByteArray("\\'") + kHex[(v >> 4) & 15] + kHex[v & 15]; };
                    t += "{\\leveltext" + hex(len) + pre + hex(lv) + suf + ";}{\\levelnumbers"
                        + hex(int(f.numberPrefix().size()) + 1) + ";}";
                }
                // Each level hangs its number 360 twips left of its indent, and the indent grows
                // by 720 per level: level 0 gets \li720, level 2 gets \li2160.
                t += "\\fi-360\\li" + QByteArray::number(720 * (lv + 1)) + "}";
            }
            t += "\\listid" + QByteArray::number(i + 1) + "}";
        }
        t += "}\n{\\*\\listoverridetable";
        for (int i = 0; i < m_lists.size(); ++i)
            t += "{\\listoverride\\listid" + QByteArray::number(i + 1) + "\\listoverridecount0\\ls"
                + QByteArray::number(i + 1) + "}";
        t += "}\n";
        return t;
    }

    void picture(const QTextImageFormat &f)
    {
        const RichPicture p = m_doc.pictureOf(f);
        const QString fmt = p.format();
        // An empty format marks a picture with no data to write.
        if (fmt.isEmpty()) {
            // A placeholder (a picture that could not be drawn): an empty metafile
            // of its size, a frame that keeps its place.
            m_out += "{\\pict\\wmetafile8";
            num("\\picwgoal", twips(p.size.width()));
            num("\\pichgoal", twips(p.size.height()));
            m_out += "\n0100090000030c0000000000030000000000030000000000}";
            return;
        }
        QByteArray data = p.data;
        QBuffer buf(&data);
        buf.open(QIODevice::ReadOnly);
        // \picw and \pich are the pixel size read from the image data's own header; both are left
        // out when it cannot be read.
        const QSize px = QImageReader(&buf).size();
        m_out += "{\\pict";
        // Anything but png is written as \jpegblip.
        m_out += fmt == QLatin1String("png") ? "\\pngblip" : "\\jpegblip";
        if (px.isValid()) {
            num("\\picw", px.width());
            num("\\pich", px.height());
        }
        num("\\picwgoal", twips(p.size.width()));
        num("\\pichgoal", twips(p.size.height()));
        m_out += '\n';
        const qsizetype at = m_out.size();
        // The buffer is grown once to an upper bound: two hex digits per byte, a newline after
        // every 64 bytes, plus one. Afterwards it is cut back to what was written. For 100 bytes
        // that is 202 reserved and 201 used.
        m_out.resize(at + p.data.size() * 2 + p.data.size() / 64 + 1);
        char *o = m_out.data() + at;
        const auto *d = reinterpret_cast<const uchar *>(p.data.constData());
        for (qsizetype i = 0; i < p.data.size(); ++i) {
            *o++ = kHex[d[i] >> 4];
            *o++ = kHex[d[i] & 15];
            if ((i & 63) == 63)
                *o++ = '\n';
        }
        m_out.resize(o - m_out.constData());
        m_out += "}";
    }

    void runs(const QTextBlock &b)
    {
        // A block of length 1 holds only its separator. Writing the item format still gives the
        // empty paragraph mark its font and size.
        if (b.length() == 1) {
            charProps(m_doc.blockItemFormat(b));
            return;
        }
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (!fr.isValid())
                continue;
            const QTextCharFormat cf = fr.charFormat();
            if (cf.isImageFormat()) {
                // Each character of an image fragment stands for one image, so a fragment of
                // length 2 writes the picture twice.
                for (int k = 0; k < fr.length(); ++k)
                    picture(cf.toImageFormat());
                continue;
            }
            const QString link = cf.isAnchor() ? RichDocument::tagOf(cf) : QString();
            if (!link.isEmpty()) {
                QString url = link;
                // Encoding quotes as %22 keeps the quoted HYPERLINK target from ending early.
                url.replace(QLatin1Char('"'), QLatin1String("%22"));
                QByteArray u;
                escape(url, u);
                m_out += "{\\field{\\*\\fldinst HYPERLINK \"" + u + "\"}{\\fldrslt ";
            }
            m_out += '{';
            // charProps() runs as an argument, so its control words land inside the '{' group
            // before escape() appends the text. The run's properties then end with the group.
            escape(fr.text(), m_out, isSymbolFont(charProps(cf).fontName));
            m_out += '}';
            if (!link.isEmpty())
                m_out += "}}";
        }
    }

    // Writes one paragraph; end is "\par", "\cell" or "\nestcell".
    void para(const QTextBlock &b, int level, const char *end)
    {
        paraProps(b, level);
        if (QTextList *l = b.textList()) {
            // The listtext group holds the item's literal number or bullet and a tab, for readers
            // that ignore the list table.
            m_out += "{\\listtext\\pard\\plain ";
            escape(l->itemText(b), m_out);
            m_out += "\\tab}";
        }
        runs(b);
        m_out += end;
        m_out += '\n';
    }

    void container(const std::vector<Element> &el, int level)
    {
        // Level 0 is the body; level 1 is a top-level table's cells; deeper levels are nested
        // cells, which end with \nestcell.
        const char *cellEnd = level <= 1 ? "\\cell " : "\\nestcell ";
        for (size_t i = 0; i < el.size(); ++i) {
            const Element &e = el[i];
            const bool last = i + 1 == el.size();
            if (e.table) {
                table(e.table, level + 1);
                continue;
            }
            if (isStructural(el, i)) {
                // A structural last element of a cell is not written as a paragraph. An empty
                // paragraph carrying the cell end is written in its place, so the cell still
                // closes.
                if (level > 0 && last) {
                    // The cell's end after a nested table.
                    m_out += "\\pard\\plain\\intbl";
                    num("\\itap", level);
                    m_out += ' ';
                    m_out += cellEnd;
                    m_out += '\n';
                } else if (i > 0 && !last && el[i - 1].table && el[i + 1].table) {
                    // Between two tables: an empty paragraph keeps them apart.
                    paraProps(e.block, level);
                    m_out += "\\par\n";
                }
                continue;
            }
            // The last paragraph of a cell ends the cell instead of a paragraph; every other
            // paragraph ends with \par.
            para(e.block, level, level > 0 && last ? cellEnd : "\\par");
        }
    }

    void border(const char *side, bool visible, double width, const QColor &c)
    {
        m_out += side;
        // A hidden side or zero width writes \brdrnone. A visible width too thin to round to a
        // twip is written as 1, for example 0.02 pt.
        if (!visible || width <= 0) {
            m_out += "\\brdrnone";
            return;
        }
        m_out += "\\brdrs";
        num("\\brdrw", qMax(1, twips(width)));
        num("\\brdrcf", color(c));
        m_out += ' ';
    }

    // Whether a cell of the table has a padding of its own: then every cell's
    // padding is written.
    bool hasOwnPadding(QTextTable *t, RichTable &rt)
    {
        // The answer is cached per table, so rowDef() does not scan every cell again for each row.
        auto it = m_ownPadding.find(t);
        if (it != m_ownPadding.end())
            return *it;
        bool own = false;
        for (int r = 0; r < t->rows() && !own; ++r)
            for (int c = 0; c < t->columns() && !own; ++c) {
                const RichCellProps p = rt.cellProps(r, c);
                // A padding below zero means the cell has none of its own and takes the table's.
                own = *std::max_element(p.padding, p.padding + 4) >= 0;
            }
        return m_ownPadding[t] = own;
    }

    // wide: merges across are written as one wide cell, as word processors write
    // them; they lose \\clmgf/\\clmrg in a row that holds a nested table.
    void rowDef(QTextTable *t, RichTable &rt, int r, const std::vector<int> &edges, bool wide)
    {
        const RichTableProps tp = rt.props();
        m_out += "\\trowd";
        num("\\irow", r);
        num("\\trgaph", twips(tp.cellPadding));
        m_out += "\\trleft0";
        // Rows below headingRows() get \trhdr, so readers repeat them on each page.
        if (r < rt.headingRows())
            m_out += "\\trhdr";
        if (tp.align == 1) m_out += "\\trqc";
        if (tp.align == 2) m_out += "\\trqr";
        double h = 0;
        // The row height is the largest bestHeight among the row's uncovered cells; the row gets
        // no \trrh when every one is zero.
        for (int c = 0; c < t->columns(); ++c)
            if (!rt.isCovered(r, c))
                h = qMax(h, rt.cellProps(r, c).bestHeight);
        if (h > 0)
            num("\\trrh", twips(h));
        const int pad = twips(tp.cellPadding);
        for (const char *w : {"\\trpaddl", "\\trpaddr", "\\trpaddt", "\\trpaddb"})
            num(w, pad);
        // Unit 3 marks the paddings as twips.
        m_out += "\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3";
        if (tp.cellSpacing > 0) {
            const int sp = twips(tp.cellSpacing);
            for (const char *w : {"\\trspdl", "\\trspdr", "\\trspdt", "\\trspdb"})
                num(w, sp);
            m_out += "\\trspdfl3\\trspdfr3\\trspdft3\\trspdfb3";
        }
        if (tp.width > 0) {
            m_out += "\\trftsWidth3";
            num("\\trwWidth", twips(tp.width));
        } else if (tp.width < 0) {
            m_out += "\\trftsWidth2";
            // A negative width is a percentage, written in fiftieths of a percent: 50 percent
            // gives 2500.
            num("\\trwWidth", std::lround(-tp.width * 50));
        } else {
            // The width the columns add up to: a reader would take the whole line.
            m_out += "\\trftsWidth3";
            num("\\trwWidth", edges.back());
        }
        if (tp.color.isValid())
            num("\\trcbpat", color(tp.color));
        const bool ownPadding = hasOwnPadding(t, rt);
        for (const char *s : {"\\trbrdrt", "\\trbrdrl", "\\trbrdrb", "\\trbrdrr", "\\trbrdrh", "\\trbrdrv"})
            border(s, true, tp.borderWidth, tp.borderColor);
        m_out += '\n';
        for (int c = 0; c < t->columns(); ++c) {
            int orow, ocol, rs, cs;
            rt.ownerOf(r, c, &orow, &ocol);
            rt.spanOf(orow, ocol, &rs, &cs);
            if (wide && c != ocol)
                continue;
            // \clmgf marks the first cell of a horizontal merge and \clmrg the cells it covers;
            // \clvmgf and \clvmrg do the same down a column. The properties always come from the
            // owner cell.
            if (cs > 1 && !wide) m_out += c == ocol ? "\\clmgf" : "\\clmrg";
            if (rs > 1) m_out += r == orow ? "\\clvmgf" : "\\clvmrg";
            const RichCellProps p = rt.cellProps(orow, ocol);
            static const char *va[] = {"\\clvertalt", "\\clvertalc", "\\clvertalb"};
            m_out += va[qBound(0, p.vAlign, 2)];
            if (p.color.isValid())
                num("\\clcbpat", color(p.color));
            // A cell's border width below zero, or an invalid border colour, falls back to the
            // table's.
            const double bw = p.borderWidth >= 0 ? p.borderWidth : tp.borderWidth;
            const QColor bc = p.borderColor.isValid() ? p.borderColor : tp.borderColor;
            border("\\clbrdrl", p.visibleBorders[0], bw, bc);
            border("\\clbrdrt", p.visibleBorders[1], bw, bc);
            border("\\clbrdrr", p.visibleBorders[2], bw, bc);
            border("\\clbrdrb", p.visibleBorders[3], bw, bc);
            if (ownPadding) {
                // Word processors take \\clpadt for the left padding and \\clpadl for the top one.
                static const char *pad[] = {"\\clpadt", "\\clpadl", "\\clpadr", "\\clpadb"};
                static const char *unit[] = {"\\clpadft3", "\\clpadfl3", "\\clpadfr3", "\\clpadfb3"};
                for (int k = 0; k < 4; ++k) {
                    num(pad[k], twips(p.padding[k] >= 0 ? p.padding[k] : tp.cellPadding));
                    m_out += unit[k];
                }
            }
            if (p.bestWidth > 0) {
                m_out += "\\clftsWidth3";
                num("\\clwWidth", twips(p.bestWidth));
            } else if (p.bestWidth < 0) {
                m_out += "\\clftsWidth2";
                num("\\clwWidth", std::lround(-p.bestWidth * 50));
            } else {
                m_out += "\\clftsWidth1";
            }
            // The right edge of the cell. A wide cell reaches the edge after its last spanned
            // column, clamped to the last edge: a span of 2 starting at column 1 gives edges[3].
            num("\\cellx", edges[size_t(wide ? qMin(c + cs, int(edges.size()) - 1) : c + 1)]);
            m_out += '\n';
        }
    }

    // Column edges in twips from the table's left edge.
    std::vector<int> columnEdges(QTextTable *t, RichTable &rt)
    {
        const RichTableProps tp = rt.props();
        int width = m_textWidth;
        // A negative table width is a percentage of the current line width: -50 on 9638 twips
        // gives 4819.
        if (tp.width > 0)
            width = twips(tp.width);
        else if (tp.width < 0)
            width = int(m_textWidth * -tp.width / 100.0);
        const int cols = t->columns();
        const QList<QTextLength> cw = rt.columnWidths();
        std::vector<int> w(cols, -1);
        int fixed = 0, free = 0;
        for (int c = 0; c < cols; ++c) {
            // Fixed widths are stored in pixels and turned into points through kPxPerPt before
            // converting to twips.
            if (c < cw.size() && cw[c].type() == QTextLength::FixedLength)
                w[c] = twips(cw[c].rawValue() / kPxPerPt);
            else if (c < cw.size() && cw[c].type() == QTextLength::PercentageLength)
                w[c] = int(width * cw[c].rawValue() / 100.0);
            if (w[c] >= 0)
                fixed += w[c];
            else
                ++free;
        }
        // Columns without a width share what the fixed ones leave, never less than 200 twips each.
        // For example, width 9000, three columns and one fixed at 3000 give 3000 each, so the
        // edges are 0, 3000, 6000 and 9000.
        const int each = free ? qMax(200, (width - fixed) / free) : 0;
        // Readers take edges within 20 twips for one: every column is wider. And
        // no column is wider than a million twips, so that the edges stay numbers
        // a reader takes (under 2^30) whatever the table's width.
        std::vector<int> edges{0};
        for (int c = 0; c < cols; ++c)
            edges.push_back(edges.back() + qBound(21, w[c] >= 0 ? w[c] : each, 1000000));
        return edges;
    }

    void table(QTextTable *t, int level)
    {
        RichTable rt(&m_doc, t);
        if (rt.pageBreak())
            m_out += "\\pard\\plain\\page\n";
        const std::vector<int> edges = columnEdges(t, rt);
        std::vector<bool> wide(size_t(t->rows()), false);
        // A row holding a child frame, that is a nested table, is written with wide merged cells.
        for (QTextFrame *f : t->childFrames())
            wide[size_t(qBound(0, t->cellAt(f->firstPosition()).row(), t->rows() - 1))] = true;
        for (int r = 0; r < t->rows(); ++r) {
            // Top-level rows define their cells before the cell content; nested rows give their
            // definition after the cells, inside \nesttableprops.
            if (level == 1)
                rowDef(t, rt, r, edges, wide[size_t(r)]);
            for (int c = 0; c < t->columns(); ++c) {
                const char *end = level <= 1 ? "\\cell " : "\\nestcell ";
                // Each covered cell still gets an empty cell end, so the cell count matches the
                // row's \cellx set, except in a wide row where the owner's one cell stands for it.
                if (rt.isCovered(r, c)) {
                    int orow, ocol;
                    rt.ownerOf(r, c, &orow, &ocol);
                    if (wide[size_t(r)] && c != ocol)
                        continue; // inside a wide cell
                    m_out += "\\pard\\plain\\intbl";
                    num("\\itap", level);
                    m_out += ' ';
                    m_out += end;
                    m_out += '\n';
                    continue;
                }
                std::vector<Element> el;
                collect(t->cellAt(r, c).begin(), el);
                // A nested table takes the width of its cell.
                const int cs = t->cellAt(r, c).columnSpan();
                const int outer = m_textWidth;
                // m_textWidth becomes the cell's width, at least 200 twips, so a nested table's
                // columnEdges() fills the cell. It is restored afterwards.
                m_textWidth = qMax(200, edges[qMin(c + cs, int(edges.size()) - 1)] - edges[c]);
                container(el, level);
                m_textWidth = outer;
            }
            if (level == 1) {
                m_out += "\\pard\\plain\\intbl\\itap1 \\row\n";
            } else {
                m_out += "\\pard\\plain\\intbl";
                num("\\itap", level);
                m_out += " {\\*\\nesttableprops ";
                rowDef(t, rt, r, edges, wide[size_t(r)]);
                m_out += "\\nestrow}{\\nonesttables\\par}\n";
            }
        }
    }

    RichDocument &m_doc;
    const std::array<uchar, 65536> &m_cp;
    QByteArray m_out;
    QStringList m_fonts;
    QList<QRgb> m_colors;
    QHash<QRgb, int> m_colorIdx;
    QHash<QTextTable *, bool> m_ownPadding;
    QList<QTextList *> m_lists;
    int m_textWidth = 0;
};

} // namespace

namespace RtfWriter {

QByteArray write(RichDocument &doc)
{
    // Each call uses a fresh Writer, so font, colour, list and padding tables never carry over
    // between documents.
    return Writer(doc).run();
}

}
