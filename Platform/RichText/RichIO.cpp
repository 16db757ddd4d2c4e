/*
 * Reads and writes RichDocument content. load identifies the input by trying, in order, the native
 * stream, then RTF, and otherwise decodes the bytes as plain text through decodeText and
 * setPlainText. plainText flattens the document to CRLF-separated text, which saveText encodes
 * with Cp1251. The Html class turns the document into a standalone HTML page and collects the
 * picture bytes it refers to; exportHtml writes those pictures into a sibling folder. Both text
 * flattening and HTML use RichElements::collect to list blocks and tables, skip Qt's structural
 * empty blocks, and recurse into table cells.
 */
#include "RichIO.h"

#include "Files/WholeFile.h"
#include "NativeStream.h"
#include "RichDocument.h"
#include "RichElements.h"
#include "RtfReader.h"
#include "Text/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextList>

#include <cerrno>

namespace RichIO {

namespace {

// UTF-16 without a byte-order mark: most high bytes of Latin or Cyrillic text are
// 0x00 or 0x04 in every other byte.
int utf16Order(const QByteArray &b)
{
    // At most 4096 bytes are sampled. Masking with ~1 drops an odd trailing byte, so b[i + 1]
    // always stays in range; input shorter than one pair gives 0.
    const qsizetype n = qMin<qsizetype>(b.size() & ~1, 4096);
    if (n < 2)
        return 0;
    int zeroEven = 0, zeroOdd = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        const uchar e = uchar(b[i]), o = uchar(b[i + 1]);
        zeroEven += e == 0 || e == 4;
        zeroOdd += o == 0 || o == 4;
    }
    const int pairs = int(n / 2);
    // Integer thresholds stand in for percentages: at least 70% of odd bytes qualify and fewer
    // than 30% of even bytes do. For example, "Hi" stored as 48 00 69 00 gives pairs=2, zeroOdd=2
    // and zeroEven=0, so 20>=14 and 0<6 and the result is 1.
    if (zeroOdd * 10 >= pairs * 7 && zeroEven * 10 < pairs * 3)
        return 1;  // little-endian
    if (zeroEven * 10 >= pairs * 7 && zeroOdd * 10 < pairs * 3)
        return 2;  // big-endian
    return 0;
}

} // namespace

QString decodeText(const QByteArray &bytes)
{
    // An explicit byte-order mark takes priority over any guessing and is stripped before
    // decoding.
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    switch (utf16Order(bytes)) {
    case 1: return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes);
    case 2: return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes);
    default: break;
    }
    // The whole buffer is decoded in one call, so hasError reflects all of it. Any invalid UTF-8
    // makes the function fall back to Cp1251; empty input decodes to an empty string.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(bytes);
    if (!utf8.hasError())
        return s;
    return Cp1251::decode(bytes);
}

// Replaces the document with one paragraph per line of text. An empty string, including one
// holding only NULs, leaves just the cleared document.
void setPlainText(RichDocument &doc, const QString &text)
{
    doc.clear();
    QString t = text;
    // CRLF is turned into a newline before lone CRs are, so that each CRLF yields one line break
    // rather than two.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.remove(QChar(0));
    if (t.isEmpty())
        return;
    // A single trailing newline is dropped so that it does not add an empty last paragraph; for
    // example, "a\nb\n" gives the paragraphs "a" and "b".
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    QTextCursor c(doc.qt());
    c.setBlockFormat(doc.blockFormat(0));
    const QTextCharFormat f = doc.charFormat(0);
    setBlockItemFormat(c, f);
    // One block per line; Qt's insertText turns "\n" into block separators.
    c.insertText(t, f);
    QTextBlock b = doc.qt()->begin();
    // Empty paragraphs hold no characters to carry f, so each block of length 1, which holds only
    // its separator, gets f set on it separately.
    for (; b.isValid(); b = b.next())
        if (b.length() == 1) {
            QTextCursor k(b);
            setBlockItemFormat(k, f);
        }
}

// The checks run in a fixed order, and plain text is the fallback that always succeeds. format is
// optional, and error is passed only to the native and RTF readers.
bool load(const QByteArray &bytes, RichDocument &doc, Format *format, QString *error)
{
    if (NativeStream::isNative(bytes)) {
        if (format)
            *format = Format::Native;
        return NativeStream::read(bytes, doc, error);
    }
    if (RtfReader::isRtf(bytes)) {
        if (format)
            *format = Format::Rtf;
        return RtfReader::read(bytes, doc, error);
    }
    if (format)
        *format = Format::Text;
    setPlainText(doc, decodeText(bytes));
    return true;
}

bool loadFile(const QString &path, RichDocument &doc, QString *error)
{
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    return load(bytes, doc, nullptr, error);
}

namespace {

// Appends the text of one container. Elements are separated by CRLF at the top level and by a
// space inside a cell. A table becomes rows separated by CRLF, with cells separated by tabs.
void textOf(RichDocument &doc, QTextFrame::iterator it, QString &out, bool inCell)
{
    std::vector<RichElements::Element> el;
    RichElements::collect(it, el);
    bool first = true;
    for (size_t i = 0; i < el.size(); ++i) {
        if (RichElements::isStructural(el, i))
            continue;
        if (!first)
            out += inCell ? QStringLiteral(" ") : QStringLiteral("\r\n");
        first = false;
        if (QTextTable *t = el[i].table) {
            for (int r = 0; r < t->rows(); ++r) {
                for (int c = 0; c < t->columns(); ++c) {
                    // The tab is written even for covered positions, so columns stay aligned. A
                    // cell's text is written only at its anchor, where cellAt's row and column
                    // match; a row whose first cell spans two columns gives "text\t".
                    if (c > 0)
                        out += QLatin1Char('\t');
                    const QTextTableCell cell = t->cellAt(r, c);
                    if (cell.row() == r && cell.column() == c)
                        textOf(doc, cell.begin(), out, true);
                }
                if (r + 1 < t->rows())
                    out += QStringLiteral("\r\n");
            }
            continue;
        }
        QString s = el[i].block.text();
        // Picture placeholder characters are dropped, and list items get their number or bullet
        // text prefixed.
        s.remove(QChar::ObjectReplacementCharacter);
        s.replace(QChar::LineSeparator, inCell ? QStringLiteral(" ") : QStringLiteral("\r\n"));
        if (QTextList *l = el[i].block.textList())
            s.prepend(l->itemText(el[i].block) + QLatin1Char(' '));
        out += s;
    }
}

} // namespace

// An empty document gives an empty string; otherwise the text always ends with CRLF.
QString plainText(RichDocument &doc)
{
    QString out;
    if (doc.root().count() == 0)
        return out;
    textOf(doc, doc.qt()->rootFrame()->begin(), out, false);
    return out + QStringLiteral("\r\n");
}

QByteArray saveText(RichDocument &doc)
{
    return Cp1251::encode(plainText(doc));
}

bool saveTextFile(const QString &path, RichDocument &doc, QString *error, TFailureCause *cause)
{
    return WriteWholeFile(path, saveText(doc), error, cause);
}

// ---------------------------------------------------------------- HTML

namespace {

// HexRgb drops the alpha channel, so translucent colours are written as opaque.
QString css(const QColor &c) { return c.name(QColor::HexRgb); }

// Up to six significant digits are kept; for example, 12 gives "12pt" and 10.5 gives "10.5pt".
QString pt(double v) { return QString::number(v, 'g', 6) + QStringLiteral("pt"); }

class Html {
public:
    Html(RichDocument &doc, const QString &folder, QList<QPair<QString, QByteArray>> *pics)
        : m_doc(doc), m_folder(folder), m_pics(pics) {}

    // Builds the whole page. The @page margins are listed top, right, bottom, left as CSS expects,
    // and the body background is set only when the document colour is valid.
    QString run()
    {
        const RichPageSetup &p = m_doc.pageSetup();
        m_out += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<style>\n"
                                "@page { size: %1mm %2mm; margin: %3mm %4mm %5mm %6mm; }\n"
                                "body { font-family: 'Times New Roman'; font-size: 10pt; }\n"
                                "p { margin: 0; }\ntable { border-collapse: collapse; }\n"
                                "</style>\n</head>\n<body")
                     .arg(p.pageWidth()).arg(p.pageHeight()).arg(p.marginTop).arg(p.marginRight)
                     .arg(p.marginBottom).arg(p.marginLeft);
        if (m_doc.background().color.isValid())
            m_out += QStringLiteral(" style=\"background-color:%1\"").arg(css(m_doc.background().color));
        m_out += QStringLiteral(">\n");
        if (m_doc.root().count() > 0)
            container(m_doc.qt()->rootFrame()->begin());
        m_out += QStringLiteral("</body>\n</html>\n");
        return m_out;
    }

private:
    void container(QTextFrame::iterator it)
    {
        std::vector<RichElements::Element> el;
        RichElements::collect(it, el);
        for (size_t i = 0; i < el.size(); ++i) {
            if (RichElements::isStructural(el, i))
                continue;
            if (el[i].table)
                table(el[i].table);
            else
                block(el[i].block);
        }
    }

    QString charStyle(const QTextCharFormat &f)
    {
        const RichTextStyle s = RichDocument::styleFromFormat(f);
        QString r = QStringLiteral("font-family:'%1';font-size:%2").arg(s.fontName.toHtmlEscaped(), pt(s.size));
        if (s.bold) r += QStringLiteral(";font-weight:bold");
        if (s.italic) r += QStringLiteral(";font-style:italic");
        // Underline and strike share one text-decoration value; with both set it becomes
        // "underline line-through".
        if (s.underline || s.strike)
            r += QStringLiteral(";text-decoration:%1%2").arg(s.underline ? QStringLiteral("underline ") : QString(),
                                                                s.strike ? QStringLiteral("line-through") : QString());
        if (s.caps) r += QStringLiteral(";text-transform:uppercase");
        if (s.vAlign == 1) r += QStringLiteral(";vertical-align:super");
        if (s.vAlign == 2) r += QStringLiteral(";vertical-align:sub");
        if (s.color.isValid()) r += QStringLiteral(";color:") + css(s.color);
        if (s.backColor.isValid()) r += QStringLiteral(";background-color:") + css(s.backColor);
        return r;
    }

    void block(const QTextBlock &b)
    {
        const QTextBlockFormat bf = b.blockFormat();
        // A break block becomes a horizontal rule and opens no paragraph.
        if (RichElements::isBreakBlock(b)) {
            m_out += QStringLiteral("<hr>\n");
            return;
        }
        const RichParaStyle s = RichDocument::styleFromFormat(bf);
        static const char *al[] = {"left", "center", "right", "justify"};
        // The alignment index is clamped to 0..3 before it indexes al, so out-of-range values take
        // the nearest end.
        QString st = QStringLiteral("text-align:%1").arg(QLatin1String(al[qBound(0, s.align, 3)]));
        if (s.leftIndent) st += QStringLiteral(";margin-left:") + pt(s.leftIndent);
        if (s.rightIndent) st += QStringLiteral(";margin-right:") + pt(s.rightIndent);
        if (s.firstIndent) st += QStringLiteral(";text-indent:") + pt(s.firstIndent);
        if (s.spaceBefore) st += QStringLiteral(";margin-top:") + pt(s.spaceBefore);
        if (s.spaceAfter) st += QStringLiteral(";margin-bottom:") + pt(s.spaceAfter);
        if (s.lineSpacing != 100) st += QStringLiteral(";line-height:%1%").arg(s.lineSpacing);
        if (s.background.isValid()) st += QStringLiteral(";background-color:") + css(s.background);
        if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) st += QStringLiteral(";page-break-before:always");
        m_out += QStringLiteral("<p style=\"%1\">").arg(st);
        if (QTextList *l = b.textList())
            m_out += l->itemText(b).toHtmlEscaped() + QLatin1Char(' ');
        // The non-breaking space is styled with the block's item format, so the empty line takes
        // that font's height.
        if (b.length() == 1) {
            // An empty paragraph keeps its height.
            m_out += QStringLiteral("<span style=\"%1\">&nbsp;</span>").arg(charStyle(m_doc.blockItemFormat(b)));
        }
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (!fr.isValid())
                continue;
            const QTextCharFormat cf = fr.charFormat();
            if (cf.isImageFormat()) {
                // Adjacent image characters with the same format merge into one fragment, so one
                // img is emitted per character.
                for (int k = 0; k < fr.length(); ++k)
                    image(cf.toImageFormat());
                continue;
            }
            // Escaping comes before the replacements, so the inserted tags and entities are not
            // escaped themselves.
            QString text = fr.text().toHtmlEscaped();
            text.replace(QChar::LineSeparator, QStringLiteral("<br>"));
            text.replace(QLatin1Char('\t'), QStringLiteral("&emsp;"));
            text.replace(QChar(0x00A0), QStringLiteral("&nbsp;"));
            const QString span = QStringLiteral("<span style=\"%1\">%2</span>").arg(charStyle(cf), text);
            const QString link = cf.isAnchor() ? RichDocument::tagOf(cf) : QString();
            if (link.isEmpty())
                m_out += span;
            else
                m_out += QStringLiteral("<a href=\"%1\">%2</a>").arg(link.toHtmlEscaped(), span);
        }
        m_out += QStringLiteral("</p>\n");
    }

    // Emits an img for a picture and registers its bytes in m_pics. A picture with an empty format
    // emits nothing.
    void image(const QTextImageFormat &f)
    {
        const RichPicture p = m_doc.pictureOf(f);
        const QString fmt = p.format();
        if (fmt.isEmpty())
            return;
        QString name;
        // Pictures with identical bytes share one file name.
        for (const auto &e : std::as_const(*m_pics))
            if (e.second == p.data)
                name = e.first;
        if (name.isEmpty()) {
            // New names are numbered from the list size; with two pictures already listed, a PNG
            // becomes "image3.png", and any other format gets the .jpg extension.
            name = QStringLiteral("image%1.%2").arg(m_pics->size() + 1).arg(fmt == QLatin1String("png") ? QStringLiteral("png") : QStringLiteral("jpg"));
            m_pics->append({name, p.data});
        }
        m_out += QStringLiteral("<img src=\"%1/%2\" style=\"width:%3;height:%4\" alt=\"\">")
                     .arg(m_folder.toHtmlEscaped(), name, pt(p.size.width()), pt(p.size.height()));
    }

    void table(QTextTable *t)
    {
        RichTable rt(&m_doc, t);
        const RichTableProps tp = rt.props();
        QString st;
        // A positive width is in points and a negative one is a percentage; for example, -50 gives
        // "width:50%;". An align of 1 centres the table and 2 pushes it right.
        if (tp.width > 0) st += QStringLiteral("width:") + pt(tp.width) + QLatin1Char(';');
        if (tp.width < 0) st += QStringLiteral("width:%1%;").arg(-tp.width);
        if (tp.align == 1) st += QStringLiteral("margin-left:auto;margin-right:auto;");
        if (tp.align == 2) st += QStringLiteral("margin-left:auto;");
        if (tp.color.isValid()) st += QStringLiteral("background-color:") + css(tp.color) + QLatin1Char(';');
        if (rt.pageBreak()) st += QStringLiteral("page-break-before:always;");
        m_out += QStringLiteral("<table style=\"%1\">\n").arg(st);
        for (int r = 0; r < t->rows(); ++r) {
            m_out += QStringLiteral("<tr>\n");
            for (int c = 0; c < t->columns(); ++c) {
                if (rt.isCovered(r, c))
                    continue;
                int rs, cs;
                rt.spanOf(r, c, &rs, &cs);
                const RichCellProps p = rt.cellProps(r, c);
                static const char *va[] = {"top", "middle", "bottom"};
                QString cst = QStringLiteral("vertical-align:%1;padding:%2").arg(QLatin1String(va[qBound(0, p.vAlign, 2)]), pt(tp.cellPadding));
                // A negative cell border width or an invalid cell border colour falls back to the
                // table's value. A side is "none" when it is hidden or the width is zero.
                const double bw = p.borderWidth >= 0 ? p.borderWidth : tp.borderWidth;
                const QString bc = css(p.borderColor.isValid() ? p.borderColor : tp.borderColor);
                static const char *side[] = {"left", "top", "right", "bottom"};
                for (int k = 0; k < 4; ++k)
                    cst += QStringLiteral(";border-%1:%2").arg(QLatin1String(side[k]),
                        p.visibleBorders[k] && bw > 0 ? pt(bw) + QStringLiteral(" solid ") + bc : QStringLiteral("none"));
                if (p.color.isValid()) cst += QStringLiteral(";background-color:") + css(p.color);
                if (p.bestWidth > 0) cst += QStringLiteral(";width:") + pt(p.bestWidth);
                if (p.bestWidth < 0) cst += QStringLiteral(";width:%1%").arg(-p.bestWidth);
                if (p.bestHeight > 0) cst += QStringLiteral(";height:") + pt(p.bestHeight);
                m_out += QStringLiteral("<td");
                if (rs > 1) m_out += QStringLiteral(" rowspan=\"%1\"").arg(rs);
                if (cs > 1) m_out += QStringLiteral(" colspan=\"%1\"").arg(cs);
                m_out += QStringLiteral(" style=\"%1\">\n").arg(cst);
                container(t->cellAt(r, c).begin());
                m_out += QStringLiteral("</td>\n");
            }
            m_out += QStringLiteral("</tr>\n");
        }
        m_out += QStringLiteral("</table>\n");
    }

    RichDocument &m_doc;
    QString m_folder;
    // Never null: toHtml substitutes a local list when the caller passes none.
    QList<QPair<QString, QByteArray>> *m_pics;
    QString m_out;
};

} // namespace

// With no pictures list, images still get names and src paths, but their bytes are discarded with
// the local list.
QString toHtml(RichDocument &doc, const QString &pictureFolder, QList<QPair<QString, QByteArray>> *pictures)
{
    QList<QPair<QString, QByteArray>> none;
    return Html(doc, pictureFolder, pictures ? pictures : &none).run();
}

// Writes the page to path and its pictures into "<base>_files" beside it, which the HTML refers to
// by that relative folder name.
bool exportHtml(const QString &path, RichDocument &doc, QString *error, TFailureCause *cause)
{
    const QFileInfo fi(path);
    if (!fi.absoluteDir().exists()) {
        if (error)
            *error = QStringLiteral("Папка не найдена: %1").arg(QDir::toNativeSeparators(fi.absolutePath()));
        return false;
    }
    // completeBaseName keeps every dot except the last, so "a.b.html" gives "a.b_files".
    const QString folderName = fi.completeBaseName() + QStringLiteral("_files");
    QList<QPair<QString, QByteArray>> pics;
    const QString html = toHtml(doc, folderName, &pics);
    if (!pics.isEmpty()) {
        const QString folder = fi.absolutePath() + QLatin1Char('/') + folderName;
        // errno is cleared so that the cause reported on failure comes from mkpath. The folder is
        // created only when there are pictures.
        errno = 0;
        if (!QDir().mkpath(folder)) {
            if (cause)
                *cause = FailureCauseOfErrno(errno);
            if (error)
                *error = QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(folder));
            return false;
        }
        // Pictures are written before the page, and the first failure stops the export, leaving
        // any files already written in place.
        for (const auto &p : std::as_const(pics))
            if (!WriteWholeFile(folder + QLatin1Char('/') + p.first, p.second, error, cause))
                return false;
    }
    return WriteWholeFile(path, html.toUtf8(), error, cause);
}

}
