#pragma once
// The horizontal ruler above a page editor: centimetres from the left edge of
// the text, and the indents of the caret's paragraph as markers that can be
// dragged (first line at the top; left and right indents at the bottom).
#include <QPointer>
#include <QWidget>

class PageEditor;

class PageRuler : public QWidget {
    Q_OBJECT
public:
    enum Marker { NoMarker, FirstLine, LeftIndent, RightIndent };
    // Half the width of a marker: room the ruler wants beyond each edge of the
    // text, so that markers at the edges show whole.
    static constexpr int Overhang = 6;

    explicit PageRuler(QWidget *parent = nullptr);

    // The editor it measures and changes; nullptr for none.
    void setEditor(PageEditor *editor);
    PageEditor *editor() const { return m_editor; }

    // Ruler x of a marker of the caret's paragraph; the text starts at textLeft().
    int markerX(Marker m) const;
    int textLeft() const;
    int textWidth() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Indents {
        double left = 0, right = 0, first = 0; // points
    };
    Indents indents() const;
    Marker markerAt(const QPoint &p) const;
    // Applies the dragged marker at ruler x to the caret's paragraphs.
    void apply(Marker m, int x);

    QPointer<PageEditor> m_editor;
    QMetaObject::Connection m_connections[3];
    Marker m_drag = NoMarker;
    int m_dragX = 0;
};
