#include "uPrintUMK.h"

#include "RichText/RichIO.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

const QString ZoomPageWidthText = QStringLiteral("По ширине страницы");
const QString ZoomWholePageText = QStringLiteral("Страница целиком");

QString ExpandHeaderMacros(const QString &Text, const THFPage &Page)
{
    QString result;
    qsizetype start = 0;
    bool afterAmp = false;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (afterAmp && QStringLiteral("&Pdpt").contains(c)) {
            result += Text.mid(start, i - 1 - start);
            switch (c.unicode()) {
            case '&': result += QLatin1Char('&'); break;
            case 'P': result += QString::number(Page.PartPageCount); break;
            case 'd': result += QLocale::system().toString(Page.Now.date(), QLocale::ShortFormat); break;
            case 'p': result += QString::number(Page.PageNo + Page.PageNumberOffset - 1); break;
            case 't': result += QLocale::system().toString(Page.Now.time(), QLocale::ShortFormat); break;
            }
            start = i + 1;
            afterAmp = false;
        } else if (afterAmp) {
            afterAmp = false;
        } else {
            afterAmp = c == QLatin1Char('&');
        }
    }
    result += Text.mid(start);
    return result;
}

int ParseZoom(const QString &Text)
{
    QString t = Text.trimmed();
    if (t == ZoomPageWidthText)
        return ZoomPageWidth;
    if (t == ZoomWholePageText)
        return ZoomWholePage;
    if (t.endsWith(QLatin1Char('%')))
        t.chop(1);
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok && v >= 10 && v <= 500 ? v : ZoomInvalid;
}

bool TUMKPrintBook::Load(const TPlanElement *Element, QString *Error)
{
    m_loaded = false;
    for (int kind = 1; kind <= PrintPartCount; ++kind) {
        const TRVFMemoryStream *s = Element ? FindRVFByKind(&Element->RVFs, uint8_t(kind)) : nullptr;
        if (!s) {
            if (Error)
                *Error = QStringLiteral("Не найдены данные RVE!");
            return false;
        }
        Part &p = m_parts[size_t(kind)];
        p.Doc = std::make_unique<RichDocument>();
        // An empty or unreadable stream prints as an empty page.
        if (!s->Data.isEmpty() && !RichIO::load(s->Data, *p.Doc))
            p.Doc->clear();
        p.Pages = std::make_unique<RichPages>(*p.Doc);
    }
    m_loaded = true;
    return true;
}

int TUMKPrintBook::PageCount(int Kind) const
{
    const RichPages *p = Pages(Kind);
    return p ? p->pageCount() : 0;
}

int TUMKPrintBook::FirstPageNumber(int Kind) const
{
    int n = 1;
    for (int k = 1; k < Kind && k <= PrintPartCount; ++k)
        n += PageCount(k);
    return n;
}

bool TUMKPrintBook::Landscape(int Kind) const
{
    return Kind >= 1 && Kind <= PrintPartCount && m_parts[size_t(Kind)].Doc
        && m_parts[size_t(Kind)].Doc->pageSetup().landscape;
}

const RichPages *TUMKPrintBook::Pages(int Kind) const
{
    return Kind >= 1 && Kind <= PrintPartCount ? m_parts[size_t(Kind)].Pages.get() : nullptr;
}

QString TUMKPrintBook::FooterText(int Kind, int PageNo) const
{
    if (!ShowPageNumbers || (Kind == 1 && PageNo == 1))
        return QString();
    THFPage page;
    page.PageNo = PageNo;
    page.PageNumberOffset = Kind <= 0 ? 1 : FirstPageNumber(Kind);
    page.PartPageCount = PageCount(Kind);
    return ExpandHeaderMacros(QStringLiteral("&p"), page);
}

void TUMKPrintBook::DrawPage(QPainter *Painter, int Kind, int PageNo, const QRectF &Target) const
{
    const RichPages *pages = Pages(Kind);
    if (!pages || Target.isEmpty())
        return;
    pages->drawPage(Painter, PageNo, Target);
    const QString footer = FooterText(Kind, PageNo);
    if (footer.isEmpty())
        return;
    // In points of the sheet: Arial 10 pt, centred, 1/20 inch below the printable area.
    const RichPages points(*m_parts[size_t(Kind)].Doc, 72);
    const QSizeF sheet = points.paperSize();
    const QRectF text = points.printableRect();
    Painter->save();
    Painter->translate(Target.topLeft());
    Painter->scale(Target.width() / sheet.width(), Target.height() / sheet.height());
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    Painter->setFont(font);
    Painter->setPen(Qt::black);
    const double h = QFontMetricsF(font).height();
    const QRectF line(text.left(), text.bottom() + 72 / 20.0, text.width(), h);
    Painter->drawText(line, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, footer);
    Painter->restore();
}

QList<TPrintJob> TUMKPrintBook::AllParts(const QString &Title)
{
    QList<TPrintJob> jobs;
    for (int kind = 1; kind <= PrintPartCount; ++kind)
        jobs << TPrintJob{Title + QStringLiteral(". Часть ") + QString::number(kind + 1), kind, 1, 0};
    return jobs;
}

TPrintJob TUMKPrintBook::CurrentPart(const QString &Title, int Kind) const { return TPrintJob{Title, Kind, 1, 0}; }

TPrintJob TUMKPrintBook::CurrentPage(const QString &Title, int Kind, int PageNo) const
{
    return TPrintJob{Title, Kind, PageNo, PageNo};
}

bool TUMKPrintBook::Print(QPrinter &Printer, const TPrintJob &Job) const
{
    const RichPages *pages = Pages(Job.Kind);
    if (!pages)
        return false;
    const RichPageSetup &ps = m_parts[size_t(Job.Kind)].Doc->pageSetup();
    Printer.setDocName(Job.Title);
    Printer.setCopyCount(1);
    Printer.setCollateCopies(false);
    Printer.setFullPage(true);
    Printer.setPageLayout(QPageLayout(QPageSize(QSizeF(ps.paperWidth, ps.paperHeight), QPageSize::Millimeter),
                                      ps.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    const int last = Job.ToPage > 0 ? qMin(Job.ToPage, pages->pageCount()) : pages->pageCount();
    const int first = qMax(1, Job.FromPage);
    if (first > last)
        return false;
    QPainter painter;
    if (!painter.begin(&Printer))
        return false;
    for (int n = first; n <= last; ++n) {
        if (n > first)
            Printer.newPage();
        DrawPage(&painter, Job.Kind, n, Printer.paperRect(QPrinter::DevicePixel));
    }
    return painter.end();
}
