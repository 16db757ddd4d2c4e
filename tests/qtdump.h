/*
 * Turns a QTextDocument into plain text, so a test can compare two documents by comparing strings.
 * dump walks the blocks in order. For each block it writes the position, length, block format and
 * char format, and for a block in a list, that list's number and format; then it writes each
 * fragment with its text. It then recurses through the frame tree from the root frame and writes
 * table cells. format writes every property of a format through value, which prints the variant
 * types a format can hold so that equal values print the same.
 */
#pragma once
// A text dump of a Qt document as Qt holds it: every block, fragment, frame,
// table cell and list with all properties of their formats. Two documents with
// equal dumps look and behave the same to Qt and to the model.
#include <QBrush>
#include <QPen>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLength>
#include <QTextList>
#include <QTextOption>
#include <QTextTable>

namespace qtdump {

// Doubles print with 17 significant digits, so values that differ in the last bit print
// differently; for example, 0.1 prints as 0.10000000000000001. Colours print with alpha as hex, or
// as invalid, so an unset colour differs from black.
inline QString value(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QColor: {
        const QColor c = v.value<QColor>();
        return c.isValid() ? c.name(QColor::HexArgb) : QStringLiteral("invalid");
    }
    case QMetaType::QBrush: {
        const QBrush b = v.value<QBrush>();
        // The brush colour goes back through value as a colour variant, so it prints the same way
        // a lone colour does.
        return QStringLiteral("brush(%1,%2)").arg(int(b.style())).arg(value(b.color()));
    }
    case QMetaType::QPen: {
        const QPen p = v.value<QPen>();
        return QStringLiteral("pen(%1,%2,%3)").arg(int(p.style())).arg(p.widthF()).arg(value(p.brush()));
    }
    case QMetaType::QTextLength: {
        const QTextLength l = v.value<QTextLength>();
        return QStringLiteral("len(%1,%2)").arg(int(l.type())).arg(l.rawValue(), 0, 'g', 17);
    }
    case QMetaType::QStringList:
        return QLatin1Char('[') + v.toStringList().join(QLatin1Char('|')) + QLatin1Char(']');
    // A variant list is read as tab stops: each tab prints its position, type and delimiter code,
    // and any other element falls back to value.
    case QMetaType::QVariantList: { // tab stops
        QStringList parts;
        for (const QVariant &e : v.toList()) {
            if (e.canConvert<QTextOption::Tab>()) {
                const QTextOption::Tab t = e.value<QTextOption::Tab>();
                parts << QStringLiteral("tab(%1,%2,%3)").arg(t.position, 0, 'g', 17).arg(int(t.type)).arg(t.delimiter.unicode());
            } else {
                parts << value(e);
            }
        }
        return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    default:
        break;
    }
    // A type with no case of its own, such as a list of column widths held as QList<QTextLength>,
    // is tried as that list before the generic fallback.
    if (v.canConvert<QList<QTextLength>>()) {
        QStringList parts;
        for (const QTextLength &l : v.value<QList<QTextLength>>())
            parts << value(QVariant::fromValue(l));
        return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    // The type name goes before the text, so values of different types with the same text still
    // differ.
    return QLatin1String(v.typeName()) + QLatin1Char(':') + v.toString();
}

inline QString format(const QTextFormat &f)
{
    QStringList parts;
    const QMap<int, QVariant> props = f.properties();
    for (auto it = props.begin(); it != props.end(); ++it)
        parts << QString::number(it.key(), 16) + QLatin1Char('=') + value(it.value());
    // QMap keeps properties sorted by key, so the output does not depend on the order the format
    // was built in; keys print in hex.
    return QStringLiteral("{t%1 %2}").arg(f.type()).arg(parts.join(QLatin1Char(' ')));
}

inline void frame(QTextFrame *f, int depth, QString &out)
{
    // Each nesting level indents by two spaces.
    const QString pad(depth * 2, QLatin1Char(' '));
    out += pad + QStringLiteral("frame %1..%2 %3\n").arg(f->firstPosition()).arg(f->lastPosition()).arg(format(f->format()));
    // Each cell once, where it starts.
    if (auto *t = qobject_cast<QTextTable *>(f))
        for (int i = 0, cols = t->columns(); i < t->rows() * cols; ++i) {
            // cellAt inside a span returns the spanning cell, so the check prints it only at its
            // top-left index. For example, with 3 columns, a cell spanning (0,0)-(0,1) is met at
            // i=0 and i=1 but printed only at i=0.
            const QTextTableCell cell = t->cellAt(i / cols, i % cols);
            if (cell.row() * cols + cell.column() == i)
                out += pad + QStringLiteral(" cell %1,%2 span %3x%4 at %5 %6\n")
                                 .arg(cell.row()).arg(cell.column()).arg(cell.rowSpan()).arg(cell.columnSpan())
                                 .arg(cell.firstPosition()).arg(format(cell.format()));
        }
    for (QTextFrame *child : f->childFrames())
        frame(child, depth + 1, out);
}

inline QString dump(QTextDocument *doc)
{
    QString out;
    QList<QTextList *> lists;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QString list;
        if (QTextList *l = b.textList()) {
            // Lists are numbered in order of first appearance, so the numbers depend only on
            // document order and not on object addresses.
            if (!lists.contains(l))
                lists << l;
            list = QStringLiteral(" list%1 %2").arg(lists.indexOf(l)).arg(format(l->format()));
        }
        out += QStringLiteral("block %1+%2 %3 char %4%5\n")
                   .arg(b.position()).arg(b.length()).arg(format(b.blockFormat()), format(b.charFormat()), list);
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            out += QStringLiteral("  %1+%2 %3 \"%4\"\n")
                       .arg(fr.position()).arg(fr.length()).arg(format(fr.charFormat()), fr.text());
        }
    }
    frame(doc->rootFrame(), 0, out);
    return out;
}

} // namespace qtdump
