/*
 * Draws a centimetre scale over the editor's text band and three triangular markers at the indents
 * of the caret's paragraph, and lets a left-button drag move one of them. The indents come from
 * the caret's block format and are added to ruler pixels as they stand. A press picks a marker
 * with markerAt() and records it in m_drag and m_dragX; moves update m_dragX, which paintEvent()
 * draws in place of the paragraph's value; the release turns the final x into a paragraph style
 * through apply(). Cursor, text and horizontal-scroll changes of the editor only trigger a
 * repaint, so every paint reads the editor afresh.
 */
#include "PageRuler.h"

#include "PageEditor.h"
#include "RichDocument.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>

namespace {
// Fixed height of the ruler; its upper half holds the first-line marker and its lower half the
// left and right markers.
constexpr int kHeight = 22;
// With Overhang at 6 this is 5 pixels: a marker's triangle spans x-5 to x+5 and its tip lies 5
// pixels from its base.
constexpr int kGrip = PageRuler::Overhang - 1; // half width of a marker, and how near a press must be
constexpr int kMinLine = 20; // narrowest line the indents leave, pixels
} // namespace

PageRuler::PageRuler(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rvr"));
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
}

QSize PageRuler::sizeHint() const { return {200, kHeight}; }

// Switching editors drops the old connections and any drag in progress, so a drag begun over one
// editor is never applied to another.
void PageRuler::setEditor(PageEditor *editor)
{
    if (editor == m_editor)
        return;
    // A connection that was never made is invalid, and disconnecting it does nothing, so all three
    // slots can be cleared unconditionally.
    for (QMetaObject::Connection &c : m_connections)
        disconnect(c);
    m_editor = editor;
    m_drag = NoMarker;
    if (editor) {
        // Refreshing only schedules a repaint; marker positions are recomputed from the editor
        // when painting.
        auto refresh = [this] { update(); };
        m_connections[0] = connect(editor, &QTextEdit::cursorPositionChanged, this, refresh);
        m_connections[1] = connect(editor, &QTextEdit::textChanged, this, refresh);
        m_connections[2] = connect(editor->horizontalScrollBar(), &QScrollBar::valueChanged, this, refresh);
    }
    update();
}

// The viewport's origin is mapped into ruler coordinates through global coordinates, then the
// horizontal scroll is subtracted. Example: viewport at ruler x 30, scrolled by 40 pixels, gives a
// text left edge of -10.
int PageRuler::textLeft() const
{
    if (!m_editor)
        return 0;
    const QWidget *vp = m_editor->viewport();
    return mapFromGlobal(vp->mapToGlobal(QPoint(0, 0))).x() - m_editor->horizontalScrollBar()->value();
}

// The width the editor wraps its text at; zero without an editor.
int PageRuler::textWidth() const { return m_editor ? m_editor->lineWrapColumnOrWidth() : 0; }

// Reads the caret paragraph's margins and first-line indent; with no editor all three stay zero.
PageRuler::Indents PageRuler::indents() const
{
    Indents in;
    if (!m_editor)
        return in;
    const QTextBlockFormat f = m_editor->textCursor().blockFormat();
    in.left = f.leftMargin();
    in.right = f.rightMargin();
    in.first = f.textIndent();
    return in;
}

// The first-line marker sits at the left indent plus the first-line indent, and the right marker
// is measured inward from the text's right edge. Example: left 30, left indent 20, first-line
// indent -10 gives a first-line marker at 40.
int PageRuler::markerX(Marker m) const
{
    const Indents in = indents();
    const int left = textLeft();
    switch (m) {
    case FirstLine:
        return left + qRound(in.left + in.first);
    case LeftIndent:
        return left + qRound(in.left);
    case RightIndent:
        return left + textWidth() - qRound(in.right);
    default:
        return 0;
    }
}

// No marker can be grabbed without an editor or in a read-only one. The upper half tests only the
// first-line marker; the lower half takes the nearer of the left and right markers within kGrip,
// the left one on a tie. Example: left at 50, right at 53, press at 52 gives dl 2 and dr 1, so the
// right marker.
PageRuler::Marker PageRuler::markerAt(const QPoint &p) const
{
    if (!m_editor || m_editor->isReadOnly())
        return NoMarker;
    if (p.y() < height() / 2)
        return qAbs(p.x() - markerX(FirstLine)) <= kGrip ? FirstLine : NoMarker;
    const int dl = qAbs(p.x() - markerX(LeftIndent)), dr = qAbs(p.x() - markerX(RightIndent));
    if (dl <= kGrip && dl <= dr)
        return LeftIndent;
    return dr <= kGrip ? RightIndent : NoMarker;
}

// Copies the caret's paragraph style, changes one indent, and applies the style of that look,
// found or appended; an out-of-range style number leaves the paragraph alone.
void PageRuler::apply(Marker m, int x)
{
    if (!m_editor || m == NoMarker)
        return;
    RichDocument &doc = m_editor->doc();
    const int index = m_editor->currentParaStyle();
    if (index < 0 || index >= doc.paraStyles().size())
        return;
    RichParaStyle style = doc.paraStyles().at(index);
    const Indents in = indents();
    const double width = textWidth();
    // The press position relative to the text's left edge.
    const double px = x - textLeft();
    // Whole points, as the styles keep them.
    auto pt = [](double v) { return double(qRound(v / kPxPerPt)); };
    // The lower bound wins when the page is narrower than the indents.
    auto bound = [](double lo, double v, double hi) { return qMax(lo, qMin(hi, v)); };
    switch (m) {
    case FirstLine:
        // The first-line indent is kept relative to the left indent. Example: width 600, right
        // indent 0, x 700 clamps to 580, and with a left indent of 40 the first-line indent
        // becomes 540 pixels, converted to points.
        style.firstIndent = pt(bound(0.0, px, width - in.right - kMinLine) - in.left);
        break;
    case LeftIndent:
        style.leftIndent = pt(bound(0.0, px, width - in.right - kMinLine));
        break;
    default:
        // The marker is clamped between the left indent plus kMinLine and the text's right edge,
        // and the indent is the distance from that edge.
        style.rightIndent = pt(width - bound(in.left + kMinLine, px, width));
        break;
    }
    // Looks compare in rounded units, so a drag that ends on the same whole point changes nothing
    // and creates no style or undo step.
    if (style.sameLook(doc.paraStyles().at(index)))
        return;
    // findParaStyle() with adding allowed returns the first existing style of this look, or
    // appends a new one.
    m_editor->applyParaStyle(doc.findParaStyle(style, true));
}

void PageRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_editor)
        return;
    const int left = textLeft(), width = textWidth();
    // The text band, inset 3 pixels at top and bottom, spans exactly the text's width.
    const QRect band(left, 3, width, height() - 6);
    p.fillRect(band, palette().base());
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(band.adjusted(0, 0, -1, -1));

    // Centimetres from the text's left edge, with a tick at each half.
    const double dpi = m_editor->logicalDpiX();
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    p.setPen(palette().color(QPalette::Text));
    const int mid = height() / 2;
    // Walks whole millimetres until the right edge of the text: each tenth gets its centimetre
    // number, each fifth a tick. Example at 96 dpi: 10 mm is 37.8 pixels, so the label "1" centres
    // 38 pixels from the text's left edge.
    for (int mm = 1;; ++mm) {
        const int x = left + qRound(mmToPx(mm, dpi));
        if (x > left + width)
            break;
        if (mm % 10 == 0)
            p.drawText(QRect(x - 10, 0, 20, height()), Qt::AlignCenter, QString::number(mm / 10));
        else if (mm % 5 == 0)
            p.drawLine(x, mid - 3, x, mid + 3);
    }

    // The first-line marker points down from the top edge; the indent markers point up from the
    // bottom edge.
    auto down = [](int x, int top) {
        return QPolygon({QPoint(x - kGrip, top), QPoint(x + kGrip, top), QPoint(x, top + kGrip)});
    };
    auto up = [](int x, int bottom) {
        return QPolygon({QPoint(x - kGrip, bottom), QPoint(x + kGrip, bottom), QPoint(x, bottom - kGrip)});
    };
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(palette().color(QPalette::Shadow));
    p.setBrush(palette().color(QPalette::Mid));
    const int bottom = height() - 1;
    // The marker being dragged follows the mouse; the others show the paragraph's current values.
    auto x = [this](Marker m) { return m_drag == m ? m_dragX : markerX(m); };
    p.drawPolygon(down(x(FirstLine), 0));
    p.drawPolygon(up(x(LeftIndent), bottom));
    p.drawPolygon(up(x(RightIndent), bottom));
}

void PageRuler::mousePressEvent(QMouseEvent *event)
{
    // Only a left press can start a drag, but the x is recorded either way.
    m_drag = event->button() == Qt::LeftButton ? markerAt(event->position().toPoint()) : NoMarker;
    m_dragX = event->position().toPoint().x();
    update();
}

void PageRuler::mouseMoveEvent(QMouseEvent *event)
{
    // Moves matter only while a marker is held.
    if (m_drag == NoMarker)
        return;
    m_dragX = event->position().toPoint().x();
    update();
}

void PageRuler::mouseReleaseEvent(QMouseEvent *event)
{
    // The drag is cleared before applying so the repaint after it shows the paragraph's new indent
    // and not the mouse position.
    const Marker m = m_drag;
    m_drag = NoMarker;
    if (m != NoMarker && event->button() == Qt::LeftButton)
        apply(m, event->position().toPoint().x());
    update();
}
