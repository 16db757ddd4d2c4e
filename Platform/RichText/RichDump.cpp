/*
 * Renders a document's content as line-oriented text, so two documents can be compared by
 * comparing their dumps. dumpList writes one line per item of a RichData list. Each table line is
 * followed by one line per cell that is not covered by a span, and each cell's own items are
 * dumped beneath it with a deeper indent. Options decide whether page set-up, background and style
 * tables are included, and whether items name their styles by index or by a spelled-out look.
 * Picture data and background images appear only as the first 12 hex digits of their MD5 hash.
 */
#include "RichDump.h"

#include "RichDocument.h"

#include <QCryptographicHash>

namespace {

// An invalid colour prints as "-", so an unset colour never matches any real colour in the dump.
QString col(const QColor &c) { return c.isValid() ? c.name(QColor::HexArgb) : QStringLiteral("-"); }

// Builds a one-line description of a text style: font name and size, then a short token for each
// set flag, then the colour, and the background only when it is valid. For example, bold italic
// Arial at size 12 in opaque red gives "Arial 12 b i c=#ffff0000".
QString textLook(const RichTextStyle &s)
{
    QString r = QStringLiteral("%1 %2").arg(s.fontName).arg(s.size);
    if (s.bold) r += QStringLiteral(" b");
    if (s.italic) r += QStringLiteral(" i");
    if (s.underline) r += QStringLiteral(" u");
    if (s.strike) r += QStringLiteral(" s");
    if (s.caps) r += QStringLiteral(" caps");
    if (s.overline) r += QStringLiteral(" over");
    // A vAlign of 1 prints "sup"; any other non-zero value prints "sub".
    if (s.vAlign) r += s.vAlign == 1 ? QStringLiteral(" sup") : QStringLiteral(" sub");
    if (s.jump) r += QStringLiteral(" jump");
    if (s.rtl) r += QStringLiteral(" rtl");
    r += QStringLiteral(" c=") + col(s.color);
    if (s.backColor.isValid()) r += QStringLiteral(" bg=") + col(s.backColor);
    return r;
}

// The seven numeric fields are always printed in a fixed order. Flags, background, tab stops and
// border are appended only when present, so plain styles stay short.
QString paraLook(const RichParaStyle &s)
{
    QString r = QStringLiteral("al=%1 li=%2 ri=%3 fi=%4 sb=%5 sa=%6 ls=%7")
                    .arg(s.align).arg(s.leftIndent).arg(s.rightIndent).arg(s.firstIndent)
                    .arg(s.spaceBefore).arg(s.spaceAfter).arg(s.lineSpacing);
    if (s.keepTogether) r += QStringLiteral(" keep");
    if (s.keepWithNext) r += QStringLiteral(" keepn");
    if (s.rtl) r += QStringLiteral(" rtl");
    if (s.background.isValid()) r += QStringLiteral(" bg=") + col(s.background);
    for (const RichTabStop &t : s.tabs) r += QStringLiteral(" tab=%1/%2").arg(t.pos).arg(t.align);
    if (!s.border.isNone()) {
        QString sides;
        // The sides become a 0/1 string in array order; for example, a box on all sides gives
        // "1111".
        for (bool b : s.border.sides) sides += b ? QLatin1Char('1') : QLatin1Char('0');
        r += QStringLiteral(" box=%1/%2/%3/%4").arg(s.border.width).arg(col(s.border.color), sides).arg(s.border.padding);
    }
    return r;
}

// Appends one line per item of d to out. Each line is prefixed by indent spaces and then "| " when
// the item starts a paragraph, or "+ " when it continues one. After a table's line come its cell
// lines, at indent+2, and each cell recurses with indent+4.
void dumpList(const RichData &d, const RichDumpOptions &o, int indent, QString &out)
{
    RichDocument *doc = d.document();
    const QString pad(indent, QLatin1Char(' '));
    for (int i = 0; i < d.count(); ++i) {
        QString line = pad;
        line += d.startsPara(i) ? QStringLiteral("| ") : QStringLiteral("+ ");
        const int ps = d.paraStyle(i);
        const QString pstr = o.styleNumbers ? QString::number(ps) : paraLook(doc->paraStyles().value(ps));
        switch (d.kind(i)) {
        case RichItemKind::Text: {
            const int ts = d.textStyle(i);
            const QString tstr = o.styleNumbers ? QString::number(ts) : textLook(doc->textStyles().value(ts));
            line += QStringLiteral("text t=%1 p=%2").arg(tstr, pstr);
            break;
        }
        case RichItemKind::Picture: {
            const RichPicture p = d.picture(i);
            line += QStringLiteral("picture p=%1 %2 %3x%4 %5")
                        .arg(pstr, p.format())
                        .arg(p.size.width()).arg(p.size.height())
                        .arg(QString::fromLatin1(QCryptographicHash::hash(p.data, QCryptographicHash::Md5).toHex().left(12)));
            break;
        }
        case RichItemKind::Break:
            line += QStringLiteral("break p=%1").arg(pstr);
            break;
        case RichItemKind::Table: {
            const RichTable t = d.table(i);
            const RichTableProps tp = t.props();
            line += QStringLiteral("table %1x%2 border=%3 %4 pad=%5 sp=%6 w=%7 al=%8 bg=%9")
                        .arg(t.rows()).arg(t.cols()).arg(tp.borderWidth).arg(col(tp.borderColor))
                        .arg(tp.cellPadding).arg(tp.cellSpacing).arg(tp.width).arg(tp.align).arg(col(tp.color));
            break;
        }
        }
        // These extras follow the kind-specific part in a fixed order: page break, heading rows,
        // list, tag and, for text, the quoted text last.
        if (d.pageBreak(i)) line += QStringLiteral(" pagebreak");
        if (d.kind(i) == RichItemKind::Table && d.table(i).headingRows() > 0)
            line += QStringLiteral(" heading=%1").arg(d.table(i).headingRows());
        bool inList = false;
        const RichListInfo li = d.listInfo(i, &inList);
        // List details are printed only on the first item of a paragraph, so continuation items in
        // the same paragraph do not repeat them.
        if (inList && d.startsPara(i))
            line += QStringLiteral(" list=%1/%2/%3/%4").arg(li.style).arg(li.level).arg(li.prefix, li.suffix);
        const QString tag = d.tag(i);
        if (!tag.isEmpty()) line += QStringLiteral(" tag='%1'").arg(tag);
        if (d.kind(i) == RichItemKind::Text) line += QStringLiteral(" '%1'").arg(d.text(i));
        out += line + QLatin1Char('\n');
        if (d.kind(i) == RichItemKind::Table) {
            const RichTable t = d.table(i);
            // Cells are walked row by row. A covered cell lies inside another cell's span and is
            // skipped, so each merged cell is printed once, at its top-left position, with its
            // span size.
            for (int r = 0; r < t.rows(); ++r)
                for (int c = 0; c < t.cols(); ++c) {
                    if (t.isCovered(r, c)) continue;
                    int rs = 1, cs = 1;
                    t.spanOf(r, c, &rs, &cs);
                    const RichCellProps p = t.cellProps(r, c);
                    QString vis;
                    for (bool b : p.visibleBorders) vis += b ? QLatin1Char('1') : QLatin1Char('0');
                    out += pad + QStringLiteral("  cell %1,%2 span %3x%4 bg=%5 va=%6 w=%7 h=%8 bc=%9 bw=%10 vis=%11\n")
                                     .arg(r).arg(c).arg(rs).arg(cs).arg(col(p.color)).arg(p.vAlign)
                                     .arg(p.bestWidth).arg(p.bestHeight).arg(col(p.borderColor)).arg(p.borderWidth).arg(vis);
                    // Padding is shown only when at least one side is zero or more. chop removes
                    // the newline just written so that the padding stays on the same cell line,
                    // and the newline is added back after it.
                    if (p.padding[0] >= 0 || p.padding[1] >= 0 || p.padding[2] >= 0 || p.padding[3] >= 0) {
                        out.chop(1);
                        out += QStringLiteral(" pad=%1/%2/%3/%4\n").arg(p.padding[0]).arg(p.padding[1]).arg(p.padding[2]).arg(p.padding[3]);
                    }
                    // The cell's items are nested two spaces deeper than the cell line, which
                    // keeps the tree readable.
                    dumpList(t.cell(r, c), o, indent + 4, out);
                }
        }
    }
}

} // namespace

// Dumps items only: page set-up and style tables are never included here, whatever opt says, and
// only styleNumbers has an effect.
QString richDumpItems(const RichData &data, const RichDumpOptions &opt)
{
    QString out;
    dumpList(data, opt, 0, out);
    return out;
}

QString richDump(RichDocument &doc, const RichDumpOptions &opt)
{
    QString out;
    // Items first: reading them may add styles for formats without one.
    const QString items = richDumpItems(doc.root(), opt);
    // Output order is page set-up and background, then text styles, then paragraph styles, and the
    // items last, even though the items were computed first.
    if (opt.page) {
        const RichPageSetup &p = doc.pageSetup();
        out += QStringLiteral("page %1x%2%3 margins %4 %5 %6 %7 header %8 footer %9\n")
                   .arg(p.paperWidth).arg(p.paperHeight).arg(p.landscape ? QStringLiteral(" landscape") : QString())
                   .arg(p.marginLeft).arg(p.marginTop).arg(p.marginRight).arg(p.marginBottom).arg(p.headerY).arg(p.footerY);
        const RichBackground &b = doc.background();
        out += QStringLiteral("background %1 %2\n").arg(col(b.color),
            QString::fromLatin1(QCryptographicHash::hash(b.image, QCryptographicHash::Md5).toHex().left(12)));
    }
    if (opt.styles) {
        for (int i = 0; i < doc.textStyles().size(); ++i)
            out += QStringLiteral("textstyle %1 '%2' %3\n").arg(i).arg(doc.textStyles()[i].name, textLook(doc.textStyles()[i]));
        for (int i = 0; i < doc.paraStyles().size(); ++i)
            out += QStringLiteral("parastyle %1 '%2' %3\n").arg(i).arg(doc.paraStyles()[i].name, paraLook(doc.paraStyles()[i]));
    }
    return out + items;
}
