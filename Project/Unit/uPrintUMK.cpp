/*
 * Lays out a work programme's five document pages and prints them. Load must run first. It builds
 * a RichDocument and a RichPages layout per page kind and records each part's page count, which
 * FirstPageNumber sums so printed numbers run on through the parts. SetPaper and Fit can later lay
 * a part out again on other paper. For printing, Sheets expands jobs into pages, and Plan applies
 * the dialog's range, order and copies as read by TPrintChoice::Read. Print then draws each sheet
 * through DrawPage, which adds the footer made by ExpandHeaderMacros.
 */
#include "uPrintUMK.h"

#include "RichText/RichIO.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <climits>

const QString ZoomPageWidthText = QStringLiteral("По ширине страницы");
const QString ZoomWholePageText = QStringLiteral("Страница целиком");

// Copies Text in runs, with start marking the first uncopied character. On a recognised pair, the
// run before the '&' is copied (i - 1 - start leaves the '&' out), then the macro's value. For
// "Page &p" with PageNo 2 and offset 4, the result is "Page 5".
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
            case 'd': result += Page.Locale.toString(Page.Now.date(), QLocale::ShortFormat); break;
            case 'p': result += QString::number(Page.PageNo + Page.PageNumberOffset - 1); break;
            case 't': result += Page.Locale.toString(Page.Now.time(), QLocale::ShortFormat); break;
            }
            start = i + 1;
            afterAmp = false;
        } else if (afterAmp) {
            afterAmp = false;
        } else {
            afterAmp = c == QLatin1Char('&');
        }
    }
    // The rest after the last macro, including a trailing lone '&'.
    result += Text.mid(start);
    return result;
}

// Accepts the two named texts or a whole number with an optional trailing %. " 150% " gives 150,
// while 5, 600 or other text give ZoomInvalid.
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

bool TUMKPrintBook::Load(const TPlanElement *Element, QString *Error, const std::function<void()> &Progress)
{
    RichPages::Progress step;
    if (Progress)
        step = [&Progress](qint64, qint64) { Progress(); };
    // m_loaded stays false unless every kind is laid out. A failure midway leaves the parts built
    // so far in place.
    m_loaded = false;
    m_counts.fill(0);
    // Kinds 1 to 5 index m_parts and m_counts directly, and slot 0 is unused.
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
        if (Progress)
            Progress();
        // Laid out at 96 dpi, the same resolution Fit uses.
        p.Pages = std::make_unique<RichPages>(*p.Doc, 96, step);
        m_counts[size_t(kind)] = p.Pages->pageCount();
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
    // With parts of 1, 3 and 2 pages, part 3 starts at 1 + 1 + 3 = 5. Kinds past 5 get the total +
    // 1.
    for (int k = 1; k < Kind && k <= PrintPartCount; ++k)
        n += m_counts[size_t(k)];
    return n;
}

void TUMKPrintBook::SetPaper(const QSizeF &Millimetres) { m_paper = Millimetres; }

bool TUMKPrintBook::PaperDiffers(int Kind) const
{
    // No paper set, a kind out of range or an unloaded part never count as differing, so Fit then
    // does nothing.
    if (m_paper.isEmpty() || Kind < 1 || Kind > PrintPartCount || !m_parts[size_t(Kind)].Doc)
        return false;
    const RichPageSetup ps = m_parts[size_t(Kind)].Doc->pageSetup();
    // Within a tenth of a millimetre: sizes come back from points.
    return qAbs(ps.paperWidth - m_paper.width()) > 0.1 || qAbs(ps.paperHeight - m_paper.height()) > 0.1;
}

void TUMKPrintBook::Fit(int Kind, const RichPages::Progress &Progress)
{
    if (!PaperDiffers(Kind))
        return;
    Part &p = m_parts[size_t(Kind)];
    // Only width and height are replaced; the rest of the page setup is written back as it was
    // read.
    RichPageSetup ps = p.Doc->pageSetup();
    ps.paperWidth = m_paper.width();
    ps.paperHeight = m_paper.height();
    p.Doc->setPageSetup(ps);
    p.Pages = std::make_unique<RichPages>(*p.Doc, 96, Progress);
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
    // Kind 0 or below numbers from 1. For kind 2 starting at printed page 2, its PageNo 1 prints
    // as 1 + 2 - 1 = 2.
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
    const QSizeF sheet = pages->paperSize(72);
    const QRectF text = pages->printableRect(72);
    Painter->save();
    Painter->translate(Target.topLeft());
    // Maps sheet points onto Target, so the footer sits where it would on paper at any preview
    // size.
    Painter->scale(Target.width() / sheet.width(), Target.height() / sheet.height());
    QFont font(QStringLiteral("Arial"));
    // In this scaled space one pixel is one point, so this is 10 pt.
    font.setPixelSize(10);
    Painter->setFont(font);
    Painter->setPen(Qt::black);
    const double h = QFontMetricsF(font).height();
    // 72 / 20 = 3.6 points below the bottom of the printable area.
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

QPageLayout TUMKPrintBook::PageLayout(int Kind) const
{
    RichPageSetup ps;
    if (Kind >= 1 && Kind <= PrintPartCount && m_parts[size_t(Kind)].Doc)
        ps = m_parts[size_t(Kind)].Doc->pageSetup();
    return QPageLayout(QPageSize(QSizeF(ps.paperWidth, ps.paperHeight), QPageSize::Millimeter),
                       ps.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

QList<TPrintSheet> TUMKPrintBook::Sheets(const QList<TPrintJob> &Jobs) const
{
    QList<TPrintSheet> sheets;
    for (const TPrintJob &job : Jobs) {
        const int count = PageCount(job.Kind);
        // ToPage 0 runs to the last page, FromPage below 1 counts from 1, and an empty or unloaded
        // part adds nothing.
        const int last = job.ToPage > 0 ? qMin(job.ToPage, count) : count;
        for (int n = qMax(1, job.FromPage); n <= last; ++n)
            sheets << TPrintSheet{job.Kind, n};
    }
    return sheets;
}

QList<TPrintOutput> TUMKPrintBook::Plan(const QString &Title, const QList<TPrintJob> &Jobs,
                                        const TPrintChoice &Choice) const
{
    // The chosen pages of each job, numbered through all of them.
    int from = 1, to = INT_MAX;
    // from and to count pages through all jobs together. With jobs of 3 and 2 pages and a range of
    // 3 to 4, the output takes the first job's third page and the second job's first.
    if (Choice.Range == TPrintChoice::PageRange) {
        from = qMax(1, Choice.FromPage);
        to = Choice.ToPage > 0 ? Choice.ToPage : INT_MAX;
    } else if (Choice.Range == TPrintChoice::CurrentPage) {
        from = to = Choice.Current;
    }
    QList<TPrintOutput> outputs;
    int number = 0;
    for (const TPrintJob &job : Jobs) {
        // With OneFile, a single output collects every job; otherwise each job gets its own output
        // under its own title.
        if (outputs.isEmpty() || !Choice.OneFile)
            outputs << TPrintOutput{Choice.OneFile ? Title : job.Title, {}};
        for (const TPrintSheet &sheet : Sheets({job}))
            if (++number >= from && number <= to)
                outputs.back().Sheets << sheet;
    }
    for (TPrintOutput &out : outputs) {
        if (Choice.Reverse)
            std::reverse(out.Sheets.begin(), out.Sheets.end());
        const QList<TPrintSheet> once = out.Sheets;
        out.Sheets.clear();
        const int copies = qMax(1, Choice.Copies);
        // Collated, the whole set repeats; otherwise each sheet repeats in place. Sheets A and B
        // with 2 copies give A,B,A,B collated and A,A,B,B otherwise.
        for (int c = 0; c < (Choice.Collate ? copies : 1); ++c)
            for (const TPrintSheet &sheet : once)
                for (int k = 0; k < (Choice.Collate ? 1 : copies); ++k)
                    out.Sheets << sheet;
    }
    // Outputs whose pages all fell outside the range are dropped.
    outputs.removeIf([](const TPrintOutput &out) { return out.Sheets.isEmpty(); });
    return outputs;
}

bool TUMKPrintBook::Print(QPrinter &Printer, const TPrintOutput &Output) const
{
    if (Output.Sheets.isEmpty())
        return false;
    // Every part is checked before the painter begins, so a missing one fails before any page is
    // started.
    for (const TPrintSheet &sheet : Output.Sheets)
        if (!Pages(sheet.Kind))
            return false;
    Printer.setDocName(Output.Title);
    // Full page makes the device's paper rect the whole sheet, which matches DrawPage's
    // whole-sheet scaling.
    Printer.setFullPage(true);
    Printer.setPageLayout(PageLayout(Output.Sheets.front().Kind));
    QPainter painter;
    if (!painter.begin(&Printer))
        return false;
    for (qsizetype i = 0; i < Output.Sheets.size(); ++i) {
        const TPrintSheet &sheet = Output.Sheets[i];
        if (i > 0) {
            // The sheet's own paper, set before the page is begun.
            const QPageLayout layout = PageLayout(sheet.Kind);
            // Set only when it differs, and before newPage, so the new page takes it.
            if (!Printer.pageLayout().isEquivalentTo(layout))
                Printer.setPageLayout(layout);
            Printer.newPage();
        }
        DrawPage(&painter, sheet.Kind, sheet.PageNo, Printer.paperRect(QPrinter::DevicePixel));
    }
    // The result of ending the painter decides success.
    return painter.end();
}

bool TUMKPrintBook::Print(QPrinter &Printer, const QString &Title, const QList<TPrintJob> &Jobs, int Current) const
{
    const QList<TPrintOutput> outputs = Plan(Title, Jobs, TPrintChoice::Read(Printer, Current));
    // False when nothing falls within the chosen pages.
    if (outputs.isEmpty())
        return false;
    for (const TPrintOutput &out : outputs)
        if (!Print(Printer, out))
            return false;
    return true;
}

TPrintChoice TPrintChoice::Read(const QPrinter &Printer, int Current)
{
    TPrintChoice c;
    switch (Printer.printRange()) {
    case QPrinter::PageRange:
        c.Range = PageRange;
        c.FromPage = Printer.fromPage();
        c.ToPage = Printer.toPage();
        break;
    case QPrinter::CurrentPage:
        c.Range = CurrentPage;
        break;
    default:
        break;
    }
    c.Current = Current;
    // A PDF file gets its copies drawn; a printer that makes copies makes them.
    if (!Printer.supportsMultipleCopies())
        c.Copies = Printer.copyCount();
    c.Collate = Printer.collateCopies();
    c.Reverse = Printer.pageOrder() == QPrinter::LastPageFirst;
    // OneFile only for PDF output that has a file name.
    c.OneFile = Printer.outputFormat() == QPrinter::PdfFormat && !Printer.outputFileName().isEmpty();
    return c;
}

QString PrintFileName(const QString &Title)
{
    static const QString refused = QStringLiteral("<>:\"/\\|?*");
    QString name;
    for (const QChar c : Title.trimmed())
        name += c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c) ? QLatin1Char('_') : c;
    // Names stay within what file systems take (255 bytes: 2 per Cyrillic letter).
    name.truncate(120);
    // Trailing dots and spaces are removed after truncation, so "." or ".." end up empty and take
    // the default name.
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return (name.isEmpty() ? QStringLiteral("Рабочая программа") : name) + QStringLiteral(".pdf");
}
