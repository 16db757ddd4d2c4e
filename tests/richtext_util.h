/*
 * Builds test input for the rich-text model: RTF bytes for nested tables, encoded pictures, a
 * RichDocument with styles, pictures, a link, a merged table holding a nested table, page setup
 * and background, and a table of FormatCase entries. Each entry pairs a builder with the native
 * stream version written for it and whether RTF keeps it unchanged. The builders only call the
 * RichDocument API and keep nothing between calls. formatCases builds its vector on the first call
 * and returns the same static object after that.
 */
#pragma once
// Builders shared by the rich-text tests and benchmarks.
#include "RichText/RichDocument.h"

#include <QBuffer>
#include <QImage>

#include <array>
#include <functional>
#include <vector>

namespace richtest {

// Tables nested `levels` deep, one cell each, the text "Tnn" at every level, as
// word processors write nested tables in RTF.
inline QByteArray nestedTablesRtf(int levels)
{
    // The lambda calls itself through the std::function it captures by reference. For levels=2,
    // cell(1) is the itap1 text T01 and a par, then cell(2), which is the itap2 text T02 closed by
    // nestcell, then a nested row with its cell edge at 9000 - 100 = 8900 twips, a nonesttables
    // par, a return to itap1, and finally cell.
    std::function<QByteArray(int)> cell = [&](int k) {
        const QByteArray n = QByteArray::number(k);
        // rightJustified pads the level to two digits, so level 3 writes T03.
        QByteArray s = "\\pard\\intbl\\itap" + n + " T" + n.rightJustified(2, '0');
        if (k < levels)
            s += "\\par " + cell(k + 1) + "{\\*\\nesttableprops\\trowd\\cellx" + QByteArray::number(9000 - k * 100) +
                 "\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap" + n + " ";
        // Only the outermost level closes with a plain cell; every deeper level closes with a
        // nested cell.
        return s + (k == 1 ? "\\cell" : "\\nestcell");
    };
    // The outer row has one cell ending at 9500 twips. The paragraph with the text after follows
    // it, outside the table.
    return "{\\rtf1\\ansi\\deff0 \\trowd\\cellx9500 " + cell(1) + "\\row\\pard after\\par}";
}

// save writes through the buffer into b, so the result is the whole encoded PNG file; the defaults
// give a red 4 x 3 picture.
inline QByteArray pngBytes(int w = 4, int h = 3, QColor c = Qt::red)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// A small picture in an image format Qt writes ("BMP", "PNG", ...).
inline QByteArray imageBytes(const char *format, QColor c = Qt::green)
{
    QImage img(5, 5, QImage::Format_RGB32);
    img.fill(c);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return b;
}

// An 8 x 8 blue picture encoded as JPEG, used both as a picture and as the page background.
inline QByteArray jpegBytes()
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG");
    return b;
}

// A document with every feature the model holds.
inline void buildRich(RichDocument &d)
{
    RichTextStyle bold;
    bold.name = QStringLiteral("Жирный");
    bold.fontName = QStringLiteral("Arial");
    bold.size = 12.5;
    bold.bold = true;
    bold.color = QColor(10, 20, 30);
    bold.backColor = QColor(255, 255, 0);
    // addTextStyle and addParaStyle return indexes, which later serve as the style arguments of
    // addText.
    const int tb = d.addTextStyle(bold);
    RichParaStyle just;
    just.name = QStringLiteral("Справа");
    just.align = 3;
    just.leftIndent = 18;
    just.firstIndent = -9;
    just.spaceAfter = 6;
    just.lineSpacing = 150;
    just.keepWithNext = true;
    just.tabs = {RichTabStop{72, 0}, RichTabStop{144, 2}};
    const int pj = d.addParaStyle(just);
    RichData r = d.root();
    r.addText(QStringLiteral("Заголовок"), 1, 1);
    r.addText(QStringLiteral(" и жирное"), tb, 1, false);
    r.addText(QStringLiteral("ссылка"), 4, 0);
    // count() - 1 is the item just added, so the tag goes on the link run.
    r.setTag(r.count() - 1, QStringLiteral("http://example.org/"));
    r.addText(QString(), 0, 0);
    r.addPicture(RichPicture{pngBytes(), QSizeF(30, 20)}, 1);
    r.addPicture(RichPicture{jpegBytes(), QSizeF(12, 12)}, 1, false);
    r.addText(QStringLiteral("Абзац со стилем"), 0, pj);
    // Like the tag, the page break goes on the paragraph just added.
    r.setPageBreak(r.count() - 1, true);
    r.addBreak();
    RichTable t = r.addTable(3, 3);
    RichTableProps tp;
    tp.borderWidth = 0.5;
    tp.width = -100;
    tp.cellPadding = 3;
    t.setProps(tp);
    t.merge(0, 0, 1, 2);
    t.merge(1, 2, 2, 1);
    RichCellProps cp;
    cp.color = QColor(235, 255, 255);
    cp.vAlign = 1;
    cp.bestWidth = -13;
    cp.visibleBorders[2] = false;
    cp.borderColor = Qt::red;
    cp.borderWidth = 2;
    t.setCellProps(0, 0, cp);
    t.cell(0, 0).setText(0, QStringLiteral("слитая"));
    t.cell(1, 0).addText(QStringLiteral("второй абзац"), tb, 1);
    // A table inside a cell gives the document nested table frames.
    RichTable inner = t.cell(2, 1).addTable(1, 2);
    inner.cell(0, 1).setText(0, QStringLiteral("вложенная"));
    r.addText(QStringLiteral("После таблицы"), 2, 0);
    RichPageSetup ps;
    ps.landscape = true;
    ps.marginLeft = 21;
    ps.marginTop = 33;
    ps.marginRight = 22;
    ps.marginBottom = 15;
    d.setPageSetup(ps);
    // The background carries both a colour and picture bytes.
    d.setBackground(RichBackground{QColor(250, 250, 240), jpegBytes()});
}

// Documents with the looks the native stream keeps from version 2 on (overline,
// paragraph borders, padding of single cells), and two it keeps in version 1.
struct FormatCase {
    const char *name;
    // build adds the case's content to the document it is given.
    void (*build)(RichDocument &);
    quint32 version; // of the native stream written for it
    bool rtf;        // RTF holds it as it is
};

// Writes three paragraphs, with the bordered one between two plain ones, so its border sits
// between neighbours that have none.
inline void paraWithBorder(RichDocument &d, const RichParaBorder &b, const QString &text)
{
    RichParaStyle ps;
    ps.border = b;
    const int n = d.addParaStyle(ps);
    d.root().addText(QStringLiteral("до"), 0, 0);
    d.root().addText(text, 0, n);
    d.root().addText(QStringLiteral("после"), 0, 0);
}

// sides must hold at least four characters; '1' turns a side on and any other character turns it
// off, so "1010" sets sides 0 and 2.
inline RichParaBorder border(double width, QColor color, const char *sides, double padding)
{
    RichParaBorder b;
    b.width = width;
    b.color = color;
    for (int k = 0; k < 4; ++k)
        b.sides[k] = sides[k] == '1';
    b.padding = padding;
    return b;
}

// A 2 x 3 table of padding 3 whose cells have sides of their own.
inline RichTable tableWithPadding(RichDocument &d, bool firstCellToo)
{
    RichTable t = d.root().addTable(2, 3);
    RichTableProps tp;
    tp.cellPadding = 3;
    t.setProps(tp);
    // The four values go into cp.padding in order, and the other cell properties keep their
    // defaults.
    const auto pad = [&](int r, int c, std::array<double, 4> sides) {
        RichCellProps cp;
        std::copy(sides.begin(), sides.end(), cp.padding);
        t.setCellProps(r, c, cp);
    };
    pad(0, 1, {6, 1.5, -1, 0});
    pad(1, 2, {-1, -1, -1, 9});
    // Only with firstCellToo does the top-left cell get padding; no case in formatCases passes
    // true.
    if (firstCellToo)
        pad(0, 0, {8, -1, -1, -1});
    t.merge(1, 0, 1, 2);
    t.cell(0, 1).setText(0, QStringLiteral("поля"));
    return t;
}

inline const std::vector<FormatCase> &formatCases()
{
    // The lambdas capture nothing, which lets each one convert to the plain function pointer in
    // FormatCase.
    static const std::vector<FormatCase> cases = {
        {"plain", [](RichDocument &d) { d.root().addText(QStringLiteral("текст"), 0, 0); }, 1, true},
        {"overline",
         [](RichDocument &d) {
             RichTextStyle ts;
             ts.overline = true;
             d.root().addText(QStringLiteral("над"), d.addTextStyle(ts), 0);
         },
         2, false},
        {"box", [](RichDocument &d) { paraWithBorder(d, border(1.5, Qt::blue, "1111", 4), QStringLiteral("рамка")); }, 2, true},
        {"left and right",
         [](RichDocument &d) { paraWithBorder(d, border(0.5, Qt::black, "1010", 0), QStringLiteral("бока")); }, 2, true},
        // RTF reads an empty paragraph with a bottom line as a horizontal rule.
        {"bottom of an empty paragraph",
         [](RichDocument &d) { paraWithBorder(d, border(2, Qt::red, "0001", 1), QString()); }, 2, false},
        {"top and bottom of an empty paragraph",
         [](RichDocument &d) { paraWithBorder(d, border(2, Qt::red, "0101", 1), QString()); }, 2, true},
        {"cell padding", [](RichDocument &d) { tableWithPadding(d, false); }, 2, true},
        // Right to left: a paragraph, and a run in a paragraph of its own.
        {"right to left",
         [](RichDocument &d) {
             RichParaStyle ps;
             ps.rtl = true;
             RichTextStyle ts;
             ts.rtl = true;
             ts.bold = true;
             d.root().addText(QStringLiteral("слева"), 0, 0);
             d.root().addText(QStringLiteral("справа налево"), 0, d.addParaStyle(ps));
             d.root().addText(QStringLiteral("и "), 0, 0);
             d.root().addText(QStringLiteral("текст"), d.addTextStyle(ts), 0, false);
         },
         4, true},
        {"one padding for all cells",
         [](RichDocument &d) {
             // Only the table-wide padding is set, with no cell padding of its own, which version
             // 1 of the stream holds.
             RichTable t = d.root().addTable(2, 2);
             RichTableProps tp;
             tp.cellPadding = 4.5;
             t.setProps(tp);
         },
         1, true},
        {"heading rows",
         [](RichDocument &d) {
             RichTable t = d.root().addTable(3, 2);
             t.setHeadingRows(2);
             t.cell(0, 0).setText(0, QStringLiteral("шапка"));
             t.cell(2, 1).setText(0, QStringLiteral("строка"));
         },
         3, true},
    };
    return cases;
}

} // namespace richtest
