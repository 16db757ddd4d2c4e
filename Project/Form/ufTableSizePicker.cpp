/*
 * Marks a size through mark(), which clamps it to the 30 by 20 limit, turns a mark with no row or
 * no column into no mark, grows the grid one past the mark and repaints. The grid never shrinks
 * until reset. A grown grid also resizes the picker and its top-level window. A release or Enter
 * emits picked only when a size is marked.
 */
#include "ufTableSizePicker.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kMargin = 4;
}

TTableSizePicker::TTableSizePicker(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void TTableSizePicker::reset()
{
    m_rows = m_cols = 0;
    m_gridRows = kStartRows;
    m_gridCols = kStartCols;
    updateGeometry();
    adjustSize();
    update();
}

QPoint TTableSizePicker::cellCenter(int row, int col) const
{
    // Example: cell (0, 0) centres at (13, 13), which is the margin of 4 plus half of 18.
    return QPoint(kMargin + col * kCell + kCell / 2, kMargin + row * kCell + kCell / 2);
}

QString TTableSizePicker::caption() const
{
    if (m_rows < 1 || m_cols < 1)
        return QStringLiteral("Отмена");
    return QStringLiteral("Строк: %1, столбцов: %2").arg(m_rows).arg(m_cols);
}

int TTableSizePicker::captionHeight() const { return fontMetrics().height() + 2 * kMargin; }

QSize TTableSizePicker::sizeHint() const
{
    // As wide as the longest caption too, so that no caption is cut.
    const int text = fontMetrics().horizontalAdvance(QStringLiteral("Строк: %1, столбцов: %2").arg(kMaxRows).arg(kMaxCols));
    // At the starting grid, 10 columns of 18 make 180 and 8 rows make 144. The hint is then 8 +
    // max(180, caption width) wide and 152 plus the caption height tall.
    return QSize(2 * kMargin + qMax(m_gridCols * kCell, text), 2 * kMargin + m_gridRows * kCell + captionHeight());
}

void TTableSizePicker::mark(int rows, int cols)
{
    rows = qBound(0, rows, kMaxRows);
    cols = qBound(0, cols, kMaxCols);
    // A mark with a row but no column, or a column but no row, becomes no mark at all.
    if (rows < 1 || cols < 1)
        rows = cols = 0;
    // One more row or column comes when the last one is reached.
    const int gr = qBound(m_gridRows, rows + 1, kMaxRows), gc = qBound(m_gridCols, cols + 1, kMaxCols);
    // gr and gc never fall below the current grid, so the grid only grows. Example: marking 8 rows
    // on an 8-row grid gives qBound(8, 9, 30) = 9. The widget and its window are resized only when
    // the grid grows.
    if (gr != m_gridRows || gc != m_gridCols) {
        m_gridRows = gr;
        m_gridCols = gc;
        updateGeometry();
        resize(sizeHint());
        if (QWidget *top = window(); top != this)
            top->adjustSize();
    }
    if (rows == m_rows && cols == m_cols)
        return;
    m_rows = rows;
    m_cols = cols;
    update();
}

void TTableSizePicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QColor marked = palette().highlight().color(), line = palette().mid().color();
    for (int r = 0; r < m_gridRows; ++r)
        for (int c = 0; c < m_gridCols; ++c) {
            // Each cell is drawn 2 pixels smaller than its 18-pixel step, which leaves a gap
            // between neighbours.
            const QRect cell(kMargin + c * kCell, kMargin + r * kCell, kCell - 2, kCell - 2);
            p.fillRect(cell, r < m_rows && c < m_cols ? marked : palette().base().color());
            p.setPen(line);
            p.drawRect(cell);
        }
    p.setPen(palette().text().color());
    const QRect text(kMargin, kMargin + m_gridRows * kCell, width() - 2 * kMargin, captionHeight() - kMargin);
    p.drawText(text, Qt::AlignCenter, caption());
}

void TTableSizePicker::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint at = e->position().toPoint() - QPoint(kMargin, kMargin);
    // The mark clears left of or above the grid, or more than half a cell below its last row, over
    // the caption. A point right of the grid still marks, and mark() clamps it.
    if (at.x() < 0 || at.y() < 0 || at.y() >= m_gridRows * kCell + kCell / 2) {
        mark(0, 0);
        return;
    }
    // Example: a point 40 pixels right of and 20 below the margin marks 20/18+1 = 2 rows and
    // 40/18+1 = 3 columns.
    mark(at.y() / kCell + 1, at.x() / kCell + 1);
}

void TTableSizePicker::mouseReleaseEvent(QMouseEvent *e)
{
    // The mark is first brought to the release point, so the size picked is the one under the
    // mouse when the button went up.
    mouseMoveEvent(e);
    if (m_rows > 0 && m_cols > 0)
        emit picked(m_rows, m_cols);
}

void TTableSizePicker::leaveEvent(QEvent *) { mark(0, 0); }

void TTableSizePicker::keyPressEvent(QKeyEvent *e)
{
    // With nothing marked, an arrow marks 1 × 1 first: Right gives mark(1, 0 + 1) and Down gives
    // mark(0 + 1, 1).
    const int r = qMax(1, m_rows), c = qMax(1, m_cols);
    switch (e->key()) {
    case Qt::Key_Right:
        mark(r, m_cols + 1);
        break;
    case Qt::Key_Left:
        mark(r, qMax(1, c - 1));
        break;
    case Qt::Key_Down:
        mark(m_rows + 1, c);
        break;
    case Qt::Key_Up:
        mark(qMax(1, r - 1), c);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_rows > 0 && m_cols > 0)
            emit picked(m_rows, m_cols);
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}
