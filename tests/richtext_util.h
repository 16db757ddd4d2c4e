#pragma once
// Builders shared by the rich-text tests and benchmarks.
#include "RichText/RichDocument.h"

#include <QBuffer>
#include <QImage>

namespace richtest {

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
    r.setTag(r.count() - 1, QStringLiteral("http://example.org/"));
    r.addText(QString(), 0, 0);
    r.addPicture(RichPicture{pngBytes(), QSizeF(30, 20)}, 1);
    r.addPicture(RichPicture{jpegBytes(), QSizeF(12, 12)}, 1, false);
    r.addText(QStringLiteral("Абзац со стилем"), 0, pj);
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
    d.setBackground(RichBackground{QColor(250, 250, 240), jpegBytes()});
}

} // namespace richtest
