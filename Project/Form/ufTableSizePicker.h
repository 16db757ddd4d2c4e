#pragma once
// The table-size picker of the insert-table button's drop-down: a grid of cells
// where the mouse (or the arrow keys) marks rows × columns from the top left
// corner; a click (or Enter) picks that size. The grid grows as the mouse
// nears its right or bottom edge.
#include <QWidget>

class TTableSizePicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCell = 18;           // pixels per cell, its border included
    static constexpr int kStartRows = 8, kStartCols = 10;
    static constexpr int kMaxRows = 30, kMaxCols = 20;

    explicit TTableSizePicker(QWidget *parent = nullptr);

    // Back to the starting grid with nothing marked.
    void reset();
    int markedRows() const { return m_rows; }
    int markedCols() const { return m_cols; }
    int gridRows() const { return m_gridRows; }
    int gridCols() const { return m_gridCols; }
    // The centre of cell (row, col), 0-based, in the widget's coordinates.
    QPoint cellCenter(int row, int col) const;
    // "Строк: 3, столбцов: 4", or "Отмена" with nothing marked.
    QString caption() const;

    QSize sizeHint() const override;

signals:
    void picked(int rows, int cols);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void mark(int rows, int cols);
    int captionHeight() const;
    int m_rows = 0, m_cols = 0;
    int m_gridRows = kStartRows, m_gridCols = kStartCols;
};
