#include "PageEditor.h"

#include "RichIO.h"
#include "NativeStream.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

// ---------------------------------------------------------------- PageEditor

PageEditor::PageEditor(QWidget *parent) : QTextEdit(parent), m_doc(new RichDocument(this))
{
    setAcceptRichText(true);
    attachDocument(m_doc->qt());
    connect(m_doc, &RichDocument::documentReplaced, this, [this](QTextDocument *d) { attachDocument(d); });
    connect(m_doc, &RichDocument::cursorChangedByModel, this, [this](const QTextCursor &c) {
        if (m_syncing)
            return;
        m_syncing = true;
        setTextCursor(c);
        m_syncing = false;
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!m_syncing) {
            m_syncing = true;
            m_doc->setCursor(textCursor());
            m_syncing = false;
        }
        const int t = currentTextStyle(), p = currentParaStyle();
        if (t != m_lastText) {
            m_lastText = t;
            emit currentTextStyleChanged();
        }
        if (p != m_lastPara) {
            m_lastPara = p;
            emit currentParaStyleChanged();
        }
    });
    relayout();
}

PageEditor::~PageEditor() = default;

void PageEditor::attachDocument(QTextDocument *d)
{
    m_syncing = true;
    setDocument(d);
    m_syncing = false;
    m_lastText = m_lastPara = -1;
    relayout();
}

bool PageEditor::loadBytes(const QByteArray &bytes, QString *error)
{
    RichDocument tmp;
    tmp.setStyles(m_doc->textStyles(), m_doc->paraStyles());
    if (!RichIO::load(bytes, tmp, nullptr, error))
        return false;
    m_doc->takeContents(tmp);
    m_doc->qt()->setUndoRedoEnabled(true);
    m_doc->qt()->clearUndoRedoStacks();
    m_doc->qt()->setModified(false);
    return true;
}

QByteArray PageEditor::saveNative() { return NativeStream::write(*m_doc); }

bool PageEditor::isModified() const { return m_doc->qt()->isModified(); }

void PageEditor::setModified(bool on) { m_doc->qt()->setModified(on); }

void PageEditor::setPageSetup(const RichPageSetup &p)
{
    m_doc->setPageSetup(p);
    relayout();
}

int PageEditor::printableWidthPx() const
{
    const RichPageSetup &p = m_doc->pageSetup();
    return int(mmToPx(p.pageWidth() - p.marginLeft - p.marginRight, logicalDpiX()));
}

void PageEditor::setMinTextWidth(int px)
{
    m_minWidth = qMax(0, px);
    relayout();
}

void PageEditor::relayout()
{
    m_doc->qt()->setDocumentMargin(0);
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(qMax(qMax(printableWidthPx(), m_minWidth), 50));
}

int PageEditor::currentTextStyle()
{
    QTextCursor c = textCursor();
    if (c.block().length() == 1)
        return m_doc->textStyleOf(m_doc->blockItemFormat(c.block()));
    return m_doc->textStyleOf(c.charFormat());
}

int PageEditor::currentParaStyle() { return m_doc->paraStyleOf(textCursor().blockFormat()); }

void PageEditor::applyTextStyle(int style)
{
    QTextCursor c = textCursor();
    const QString tag = RichDocument::tagOf(c.charFormat());
    const QTextCharFormat f = m_doc->charFormat(style, c.hasSelection() ? QString() : tag);
    if (c.hasSelection()) {
        c.setCharFormat(f);
    } else {
        if (c.block().length() == 1)
            setBlockItemFormat(c, f);
        setCurrentCharFormat(f);
    }
    m_lastText = -1;
    emit currentTextStyleChanged();
}

void PageEditor::applyParaStyle(int style)
{
    QTextCursor c = textCursor();
    QTextBlockFormat f = m_doc->blockFormat(style);
    const QTextBlockFormat old = c.blockFormat();
    f.setPageBreakPolicy(old.pageBreakPolicy());
    for (int prop : {int(RichProp::TextStyle), int(RichProp::Tag), int(QTextFormat::BlockTrailingHorizontalRulerWidth)})
        if (old.hasProperty(prop))
            f.setProperty(prop, old.property(prop));
    c.setBlockFormat(f);
    m_lastPara = -1;
    emit currentParaStyleChanged();
}

void PageEditor::beginUndoGroup()
{
    if (m_undoDepth++ == 0)
        QTextCursor(m_doc->qt()).beginEditBlock();
}

void PageEditor::endUndoGroup()
{
    if (m_undoDepth > 0 && --m_undoDepth == 0)
        QTextCursor(m_doc->qt()).endEditBlock();
}

void PageEditor::mouseMoveEvent(QMouseEvent *e)
{
    QTextEdit::mouseMoveEvent(e);
    const bool link = (e->modifiers() & Qt::ControlModifier) && !anchorAt(e->position().toPoint()).isEmpty();
    viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void PageEditor::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier)) {
        const QString a = anchorAt(e->position().toPoint());
        if (!a.isEmpty()) {
            QTextEdit::mouseReleaseEvent(e);
            emit jump(a);
            return;
        }
    }
    QTextEdit::mouseReleaseEvent(e);
}

// ---------------------------------------------------------------- RichPages

RichPages::RichPages(RichDocument &doc, double dpi) : m_layout(doc.qt()->clone()), m_dpi(dpi), m_page(doc.pageSetup())
{
    m_layout->setDocumentMargin(0);
    const QRectF r = printableRect();
    m_layout->setPageSize(r.size());
    m_layout->documentLayout(); // lays it out
}

RichPages::~RichPages() = default;

int RichPages::pageCount() const { return qMax(1, m_layout->pageCount()); }

QSizeF RichPages::paperSize() const
{
    return QSizeF(mmToPx(m_page.pageWidth(), m_dpi), mmToPx(m_page.pageHeight(), m_dpi));
}

QRectF RichPages::printableRect() const
{
    const QSizeF s = paperSize();
    const double l = mmToPx(m_page.marginLeft, m_dpi), t = mmToPx(m_page.marginTop, m_dpi);
    const double r = mmToPx(m_page.marginRight, m_dpi), b = mmToPx(m_page.marginBottom, m_dpi);
    return QRectF(l, t, qMax(10.0, s.width() - l - r), qMax(10.0, s.height() - t - b));
}

void RichPages::drawPage(QPainter *p, int n, const QRectF &target) const
{
    if (n < 1 || n > pageCount() || target.isEmpty())
        return;
    const QSizeF paper = paperSize();
    const QRectF text = printableRect();
    p->save();
    p->translate(target.topLeft());
    p->scale(target.width() / paper.width(), target.height() / paper.height());
    p->fillRect(QRectF(QPointF(0, 0), paper), Qt::white);
    p->translate(text.topLeft());
    const QRectF clip(0, 0, text.width(), text.height());
    p->setClipRect(clip);
    p->translate(0, -(n - 1) * text.height());
    m_layout->drawContents(p, clip.translated(0, (n - 1) * text.height()));
    p->restore();
}
