/*
 * Keeps a QTextDocument within two limits before it is laid out: tables nested deeper than an
 * affordable depth are flattened into paragraphs, and image characters are resized to fit a
 * printable area. The nesting helpers count tables among a frame and its ancestors, so root-level
 * text has depth 0. flattenTables first picks the depth to keep from the paragraph counts at each
 * depth, then repeatedly flattens the first table one level deeper. fitPictures collects every
 * resize first and applies them only after the scan. apply runs both steps.
 */
#include "RichLimits.h"

#include "RichDocument.h"
#include "RichPictureDrawing.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <QUrl>

#include <cmath>
#include <vector>

namespace RichLimits {

namespace {

bool usable(const QSizeF &s)
{
    return std::isfinite(s.width()) && std::isfinite(s.height()) && s.width() > 0 && s.height() > 0;
}

// The 1e-9 keeps a value that is already whole twips from dropping a twip through rounding error.
// For example, 481.89 pt floors to 481.85.
double twipFloor(double v) { return std::floor(v * 20.0 + 1e-9) / 20.0; }

int depthOf(const QTextFrame *f)
{
    int d = 0;
    for (; f; f = f->parentFrame())
        d += qobject_cast<const QTextTable *>(f) != nullptr;
    return d;
}

// The first table at depth (tables round it included), searching below frame.
QTextTable *tableAt(QTextFrame *frame, int depth, int frameDepth)
{
    for (QTextFrame *child : frame->childFrames()) {
        const int d = frameDepth + (qobject_cast<QTextTable *>(child) != nullptr);
        // The recursion only descends while d is below depth, so a match here is always a table.
        if (d == depth)
            return qobject_cast<QTextTable *>(child);
        if (QTextTable *t = tableAt(child, depth, d))
            return t;
    }
    return nullptr;
}

int deepest(const QTextFrame *frame, int frameDepth)
{
    int best = frameDepth;
    for (const QTextFrame *child : frame->childFrames())
        best = qMax(best, deepest(child, frameDepth + (qobject_cast<const QTextTable *>(child) != nullptr)));
    return best;
}

// Paragraphs per nesting depth (tables round them).
void countParagraphs(const QTextFrame *frame, int depth, std::vector<double> &perDepth)
{
    for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame *f = it.currentFrame()) {
            countParagraphs(f, depth + (qobject_cast<const QTextTable *>(f) != nullptr), perDepth);
        } else {
            // Grows on demand, so the size is one more than the deepest depth holding a paragraph.
            // The root frame always has a block, so the vector never ends up empty.
            if (perDepth.size() <= size_t(depth))
                perDepth.resize(size_t(depth) + 1, 0);
            ++perDepth[size_t(depth)];
        }
    }
}

// Qt lays a paragraph out again for every table round it, about 2.5 times the
// work per level: many paragraphs deep in tables hold the window for seconds.
constexpr double kLayoutGrowth = 2.5;
// Depths kept whatever the paragraphs' count.
constexpr int kAlwaysAffordable = 8;

double layoutCost(const std::vector<double> &perDepth, int outerDepth, int depth)
{
    double cost = 0;
    for (size_t d = 0; d < perDepth.size(); ++d)
        cost += perDepth[d] * std::pow(kLayoutGrowth, qMin(int(d), depth) + outerDepth);
    return cost;
}

// The deepest nesting up to maxDepth whose layout costs no more than four times
// that of a paragraph and a table end at every level of the cap.
int affordableDepth(const QTextDocument *doc, int maxDepth, int outerDepth)
{
    std::vector<double> perDepth;
    countParagraphs(doc->rootFrame(), 0, perDepth);
    double budget = 0;
    // The budget does not depend on the document. It is 8·2.5^d summed over d = 1..12.
    for (int d = 1; d <= kMaxTableDepth; ++d)
        budget += 4 * 2 * std::pow(kLayoutGrowth, d);
    // With outerDepth 0 and maxDepth 12, the floor is 8, so depths 1 to 8 are never given up,
    // however heavy.
    const int floor = qMin(maxDepth, qMax(0, kAlwaysAffordable - outerDepth));
    int depth = qMin(maxDepth, int(perDepth.size()) - 1);
    while (depth > floor && layoutCost(perDepth, outerDepth, depth) > budget)
        --depth;
    return depth;
}

// The table's cells, row by row, become paragraphs where the table stood.
void flatten(QTextTable *t)
{
    QTextDocument *doc = t->document();
    std::vector<QTextDocumentFragment> parts;
    for (int r = 0; r < t->rows(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            // A merged cell is reported at every grid position it covers. Keeping only its
            // top-left position copies it once.
            if (cell.row() != r || cell.column() != c)
                continue; // covered by a merged cell
            QTextCursor k = cell.firstCursorPosition();
            k.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            parts.push_back(k.selection());
        }
    QTextCursor k(doc);
    // The range reaches one position before and one after the table so that its frame boundaries
    // are removed along with the cells.
    k.setPosition(t->firstPosition() - 1);
    k.setPosition(t->lastPosition() + 1, QTextCursor::KeepAnchor);
    k.removeSelectedText(); // the paragraphs before and after the table now meet at k
    const bool textBefore = !k.atBlockStart(), textAfter = !k.atBlockEnd();
    // Keeps the first cell's text from being joined onto the paragraph before the table.
    if (textBefore)
        k.insertBlock();
    for (size_t i = 0; i < parts.size(); ++i) {
        k.insertFragment(parts[i]);
        if (i + 1 < parts.size() || textAfter)
            k.insertBlock();
    }
}

} // namespace

QSizeF printableArea(const RichPageSetup &page)
{
    const auto side = [](double mm) {
        const double pt = mm / 25.4 * 72;
        // For example, 210 mm less 20 mm margins on each side is 170 mm, which is 481.89 pt and is
        // stored as 481.85.
        return twipFloor(std::isfinite(pt) ? qMax(72.0, pt) : 72.0); // an inch at least
    };
    return QSizeF(side(page.pageWidth() - page.marginLeft - page.marginRight),
                  side(page.pageHeight() - page.marginTop - page.marginBottom));
}

QSizeF pictureSize(const QSizeF &asked, const QSizeF &natural, const QSizeF &area)
{
    QSizeF s = usable(asked) ? asked : natural;
    if (!usable(s))
        return QSizeF();
    const double tolerance = 1e-9;
    if (s.width() > area.width() + tolerance || s.height() > area.height() + tolerance) {
        // Both sides are scaled by the smaller ratio, which keeps the proportions. For example,
        // 600×300 in a 400×800 area uses k = 2/3 and gives 400×200.
        const double k = qMin(area.width() / s.width(), area.height() / s.height());
        // Clamping to the area keeps rounding from pushing a side a twip past it.
        s = QSizeF(qMin(twipRound(s.width() * k), area.width()), qMin(twipRound(s.height() * k), area.height()));
    }
    if (s.width() < kMinPictureSide - tolerance)
        s.setWidth(kMinPictureSide);
    if (s.height() < kMinPictureSide - tolerance)
        s.setHeight(kMinPictureSide);
    return s;
}

int tableDepth(const QTextCursor &c)
{
    return depthOf(c.currentFrame());
}

int tableDepth(const QTextDocument *doc)
{
    return deepest(doc->rootFrame(), 0);
}

bool fitPictures(QTextDocument *qt, const QSizeF &area)
{
    struct Fit {
        int pos;
        QTextImageFormat f;
    };
    std::vector<Fit> fits;
    for (QTextBlock b = qt->begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (!fr.charFormat().isImageFormat())
                continue;
            const QTextImageFormat f = fr.charFormat().toImageFormat();
            const QSizeF asked(f.width() / kPxPerPt, f.height() / kPxPerPt);
            QSizeF natural;
            if (!usable(asked)) {
                const QSize own = RichPictureDrawing::pictureSize(qt, f.name());
                if (own.isValid())
                    natural = QSizeF(own.width() / kPxPerPt, own.height() / kPxPerPt);
            }
            const QSizeF s = pictureSize(asked, natural, area);
            // A size that only repeats what is asked, or the natural size when nothing is asked,
            // is not written back.
            if (!s.isValid() || s == asked || (!usable(asked) && s == natural))
                continue;
            // One fragment can hold several image characters with the same format, so each
            // character gets its own entry.
            for (int k = 0; k < fr.length(); ++k) {
                QTextImageFormat g = f;
                g.setWidth(s.width() * kPxPerPt);
                g.setHeight(s.height() * kPxPerPt);
                fits.push_back({fr.position() + k, g});
            }
        }
    // Changes are applied only after the scan, because setting a format while iterating would
    // change the blocks and fragments being walked.
    for (const Fit &fit : fits) {
        QTextCursor c(qt);
        c.setPosition(fit.pos);
        c.setPosition(fit.pos + 1, QTextCursor::KeepAnchor);
        c.setCharFormat(fit.f);
    }
    return !fits.empty();
}

bool flattenTables(QTextDocument *doc, int outerDepth)
{
    outerDepth = qBound(0, outerDepth, kMaxTableDepth);
    const int maxDepth = affordableDepth(doc, kMaxTableDepth - outerDepth, outerDepth);
    if (deepest(doc->rootFrame(), 0) <= maxDepth)
        return false;
    // No edit block: Qt updates its frames only when one ends.
    while (QTextTable *t = tableAt(doc->rootFrame(), maxDepth + 1, 0))
        flatten(t);
    return true;
}

bool apply(QTextDocument *doc, const RichPageSetup &page, int outerDepth)
{
    const bool flat = flattenTables(doc, outerDepth);
    // fitPictures is the first operand, so it runs even when tables were flattened.
    return fitPictures(doc, printableArea(page)) || flat;
}

}
