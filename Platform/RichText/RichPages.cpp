#include "RichPages.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

// ---------------------------------------------------------------- RichPages

namespace {

// The sheet and its text area at a resolution.
QSizeF sheetSize(const RichPageSetup &p, double dpi)
{
    return QSizeF(mmToPx(p.pageWidth(), dpi), mmToPx(p.pageHeight(), dpi));
}

QRectF textArea(const RichPageSetup &p, double dpi)
{
    const QSizeF s = sheetSize(p, dpi);
    const double l = mmToPx(p.marginLeft, dpi), t = mmToPx(p.marginTop, dpi);
    const double r = mmToPx(p.marginRight, dpi), b = mmToPx(p.marginBottom, dpi);
    const double least = mmToPx(2.5, dpi);
    return QRectF(l, t, qMax(least, s.width() - l - r), qMax(least, s.height() - t - b));
}

} // namespace

RichPages::RichPages(RichDocument &doc, double dpi)
    : m_device(std::make_unique<QImage>(1, 1, QImage::Format_RGB32)), m_layout(doc.qt()->clone()), m_dpi(dpi),
      m_page(doc.pageSetup())
{
    // Laid out for a device of a fixed fine resolution with unhinted metrics: the
    // layout's lengths are the document's own, scaled by Qt to that device.
    const int dpm = qRound(kLayoutDpi / 0.0254);
    m_device->setDotsPerMeterX(dpm);
    m_device->setDotsPerMeterY(dpm);
    m_layout->setDocumentMargin(0);
    m_layout->setUseDesignMetrics(true);
    m_layout->documentLayout()->setPaintDevice(m_device.get());
    m_layout->setPageSize(textArea(m_page, kLayoutDpi).size());
    m_layout->documentLayout(); // lays it out
}

RichPages::~RichPages() = default;

int RichPages::pageCount() const { return qMax(1, m_layout->pageCount()); }

QSizeF RichPages::paperSize() const { return sheetSize(m_page, m_dpi); }

QRectF RichPages::printableRect() const { return textArea(m_page, m_dpi); }

double RichPages::pageHeight() const { return m_layout->pageSize().height(); }

int RichPages::pageStart(int n) const
{
    const QAbstractTextDocumentLayout *l = m_layout->documentLayout();
    const double h = pageHeight();
    for (QTextBlock b = m_layout->begin(); b.isValid(); b = b.next()) {
        const QTextLayout *tl = b.layout();
        if (!tl || tl->lineCount() == 0)
            continue;
        const double top = l->blockBoundingRect(b).top() - tl->boundingRect().top();
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            if (int(std::floor((top + line.y() + 0.5) / h)) == n - 1)
                return b.position() + line.textStart();
        }
    }
    return -1;
}

void RichPages::drawPage(QPainter *p, int n, const QRectF &target) const
{
    if (n < 1 || n > pageCount() || target.isEmpty())
        return;
    const QSizeF paper = sheetSize(m_page, kLayoutDpi);
    const QRectF text = textArea(m_page, kLayoutDpi);
    p->save();
    p->translate(target.topLeft());
    p->scale(target.width() / paper.width(), target.height() / paper.height());
    p->fillRect(QRectF(QPointF(0, 0), paper), Qt::white);
    p->translate(text.topLeft());
    const QRectF clip(0, 0, text.width(), text.height());
    p->setClipRect(clip);
    p->translate(0, -(n - 1) * text.height());
    // A block that starts on the next page (or ends on the one before) touches the
    // page's edge: not drawn, so that no text of it reaches a PDF either.
    m_layout->drawContents(p, clip.translated(0, (n - 1) * text.height()).adjusted(0, 0.5, 0, -0.5));
    drawParagraphBorders(p, m_layout.get(), clip.translated(0, (n - 1) * text.height()));
    p->restore();
}
