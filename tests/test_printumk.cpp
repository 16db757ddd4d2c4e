// Printing a work programme: page numbers through the parts, footers, jobs, zoom.
#include "RichText/NativeStream.h"
#include "testutil.h"
#include "uPrintUMK.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(HeaderMacros, ExpandAsWritten)
{
    THFPage page;
    page.PageNo = 2;
    page.PageNumberOffset = 5;
    page.PartPageCount = 3;
    page.Now = QDateTime(QDate(2026, 9, 1), QTime(8, 30));
    const QString date = QLocale::system().toString(page.Now.date(), QLocale::ShortFormat);
    const QString time = QLocale::system().toString(page.Now.time(), QLocale::ShortFormat);
    const struct {
        QString text, expanded;
    } cases[] = {
        {QStringLiteral("&p"), QStringLiteral("6")},
        {QStringLiteral("Стр. &p из &P"), QStringLiteral("Стр. 6 из 3")},
        {QStringLiteral("&&"), QStringLiteral("&")},
        {QStringLiteral("&&p"), QStringLiteral("&p")},
        {QStringLiteral("a&xb"), QStringLiteral("a&xb")},
        {QStringLiteral("конец&"), QStringLiteral("конец&")},
        {QStringLiteral("&p."), QStringLiteral("6.")},
        {QStringLiteral("без макросов"), QStringLiteral("без макросов")},
        {QStringLiteral("&d &t"), date + QLatin1Char(' ') + time},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpandHeaderMacros(c.text, page), c.expanded) << c.text.toStdString();
}

TEST(PrintPreview, ZoomLimits)
{
    const struct {
        const char *text;
        int zoom;
    } cases[] = {{"100%", 100}, {"10%", 10}, {"500", 500}, {" 75% ", 75}, {"9%", ZoomInvalid},
                 {"501%", ZoomInvalid}, {"abc", ZoomInvalid}, {"", ZoomInvalid}, {"50%%", ZoomInvalid}};
    for (const auto &c : cases)
        EXPECT_EQ(ParseZoom(QString::fromUtf8(c.text)), c.zoom) << c.text;
    EXPECT_EQ(ParseZoom(ZoomPageWidthText), ZoomPageWidth);
    EXPECT_EQ(ParseZoom(ZoomWholePageText), ZoomWholePage);
}

// A programme of a title page, a two-page note, a plan, a landscape calendar plan
// and comments.
void addPart(TPlanElement &e, int kind, const QStringList &pages, bool landscape = false)
{
    RichDocument d;
    RichPageSetup ps;
    ps.landscape = landscape;
    d.setPageSetup(ps);
    RichData r = d.root();
    for (int k = 0; k < pages.size(); ++k) {
        r.addText(pages[k], 0, 0);
        r.setPageBreak(k, k > 0);
    }
    auto *s = new TRVFMemoryStream;
    s->Kind = uint8_t(kind);
    s->Id = kind;
    s->Data = NativeStream::write(d);
    e.RVFs.Add(s);
}

void fixtureProgramme(TPlanElement &e)
{
    e.Title = QStringLiteral("Литература, 5 класс");
    addPart(e, 1, {QStringLiteral("Титульный лист")});
    addPart(e, 2, {QStringLiteral("Записка, начало"), QStringLiteral("Записка, продолжение")});
    addPart(e, 3, {QStringLiteral("Учебный план")});
    addPart(e, 4, {QStringLiteral("Календарный план")}, true);
    addPart(e, 5, {QStringLiteral("Комментарии")});
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(PrintPreview, PartsPrintWithNumbersRunningOn)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    TPlanElement e;
    fixtureProgramme(e);
    TUMKPrintBook book;
    QString error;
    ASSERT_TRUE(book.Load(&e, &error)) << error.toStdString();
    const int counts[] = {0, 1, 2, 1, 1, 1};
    for (int kind = 1; kind <= PrintPartCount; ++kind)
        EXPECT_EQ(book.PageCount(kind), counts[kind]) << kind;
    EXPECT_EQ(book.FirstPageNumber(4), 5);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<TPrintJob> jobs = TUMKPrintBook::AllParts(e.Title);
    ASSERT_EQ(jobs.size(), 5);
    // Printed numbers: none on the title page, then 2, 3 (the note), 4, 5, 6.
    const QStringList footers[] = {{}, {QString()}, {QStringLiteral("2"), QStringLiteral("3")}, {QStringLiteral("4")},
                                   {QStringLiteral("5")}, {QStringLiteral("6")}};
    const QStringList texts[] = {{},
                                 {QStringLiteral("Титульный лист")},
                                 {QStringLiteral("Записка, начало"), QStringLiteral("Записка, продолжение")},
                                 {QStringLiteral("Учебный план")},
                                 {QStringLiteral("Календарный план")},
                                 {QStringLiteral("Комментарии")}};
    for (const TPrintJob &job : jobs) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString file = dir.filePath(QStringLiteral("part%1.pdf").arg(job.Kind));
        printer.setOutputFileName(file);
        ASSERT_TRUE(book.Print(printer, job)) << job.Kind;
        const QString info = run(pdfinfo, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                           QStringLiteral("9"), file});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(counts[job.Kind]))))
            << qPrintable(info);
        // Page sizes in points: A4 is 595 x 842.
        const QRegularExpression size(QStringLiteral("size:\\s+([\\d.]+) x ([\\d.]+)"));
        for (auto m = size.globalMatch(info); m.hasNext();) {
            const auto s = m.next();
            EXPECT_EQ(s.captured(1).toDouble() > s.captured(2).toDouble(), job.Kind == 4) << job.Kind;
        }
        for (int n = 1; n <= counts[job.Kind]; ++n) {
            QStringList lines;
            for (const QString &l : run(pdftotext, {QStringLiteral("-f"), QString::number(n), QStringLiteral("-l"),
                                                    QString::number(n), file, QStringLiteral("-")})
                                        .split(QLatin1Char('\n')))
                if (!l.trimmed().isEmpty())
                    lines << l;
            ASSERT_FALSE(lines.isEmpty()) << job.Kind << " page " << n;
            EXPECT_EQ(lines.first().trimmed(), texts[job.Kind][n - 1]);
            const QString footer = footers[job.Kind][n - 1];
            EXPECT_EQ(lines.size(), footer.isEmpty() ? 1 : 2) << job.Kind << " page " << n;
            if (!footer.isEmpty())
                EXPECT_EQ(lines.last().trimmed(), footer) << job.Kind << " page " << n;
        }
    }
    // One page of a part alone keeps its number in the run.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString one = dir.filePath(QStringLiteral("one.pdf"));
    printer.setOutputFileName(one);
    ASSERT_TRUE(book.Print(printer, book.CurrentPage(e.Title, 2, 2)));
    const QString text = run(pdftotext, {one, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Записка, продолжение")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^3$"), QRegularExpression::MultilineOption)));
    EXPECT_FALSE(text.contains(QStringLiteral("Записка, начало")));
    // Without numbers, no footer.
    book.ShowPageNumbers = false;
    EXPECT_EQ(book.FooterText(2, 2), QString());
}

TEST(PrintPreview, JobTitlesAndAMissingPage)
{
    const QList<TPrintJob> all = TUMKPrintBook::AllParts(QStringLiteral("Программа"));
    QStringList titles;
    for (const TPrintJob &j : all)
        titles << j.Title;
    EXPECT_EQ(titles, QStringList({QStringLiteral("Программа. Часть 2"), QStringLiteral("Программа. Часть 3"),
                                   QStringLiteral("Программа. Часть 4"), QStringLiteral("Программа. Часть 5"),
                                   QStringLiteral("Программа. Часть 6")}));
    TUMKPrintBook book;
    EXPECT_EQ(book.CurrentPart(QStringLiteral("Программа"), 3).Title, QStringLiteral("Программа"));
    const TPrintJob page = book.CurrentPage(QStringLiteral("Программа"), 4, 2);
    EXPECT_EQ(page.Title, QStringLiteral("Программа"));
    EXPECT_EQ(page.FromPage, 2);
    EXPECT_EQ(page.ToPage, 2);
    // A page kind without its stream is an error, never a crash.
    TPlanElement e;
    fixtureProgramme(e);
    e.RVFs.Delete(e.RVFs.IndexOf(FindRVFByKind(&e.RVFs, 3)));
    QString error;
    EXPECT_FALSE(book.Load(&e, &error));
    EXPECT_EQ(error, QStringLiteral("Не найдены данные RVE!"));
}

} // namespace

#include "ufPrintUMK.h"

#include <QComboBox>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>

namespace {

TEST(PrintPreview, WindowShowsPartsPagesAndZoom)
{
    TPlanElement e;
    fixtureProgramme(e);
    TfPrintUMK form;
    form.SetSource(&e, 4);
    ASSERT_TRUE(form.CountPages());
    form.show();
    EXPECT_EQ(form.CurrentKind, 4);
    EXPECT_EQ(form.ts->tabData(form.ts->currentIndex()).toInt(), 4);
    EXPECT_EQ(form.lblPages->text(), QStringLiteral("из 1"));
    EXPECT_EQ(form.Zoom(), 100);
    for (QAction *a : {form.actFirst, form.actPrior, form.actNext, form.actLast})
        EXPECT_FALSE(a->isEnabled());
    // The two-page note: paging.
    form.ts->setCurrentIndex(1);
    EXPECT_EQ(form.CurrentKind, 2);
    EXPECT_EQ(form.lblPages->text(), QStringLiteral("из 2"));
    EXPECT_TRUE(form.actNext->isEnabled());
    form.actNext->trigger();
    EXPECT_EQ(form.CurrentPage(), 2);
    EXPECT_TRUE(form.actFirst->isEnabled());
    EXPECT_FALSE(form.actLast->isEnabled());
    // Zoom entries.
    for (const auto &[text, zoom] : {std::pair{ZoomWholePageText, int(ZoomWholePage)}, std::pair{QStringLiteral("10%"), 10},
                                     std::pair{ZoomPageWidthText, int(ZoomPageWidth)}}) {
        form.cbZoom->setCurrentText(text);
        form.ApplyZoom();
        EXPECT_EQ(form.Zoom(), zoom) << text.toStdString();
    }
    // F8 takes the numbers away.
    form.btnPrintPageNo->toggle();
    EXPECT_FALSE(form.Book.ShowPageNumbers);
    // Ctrl+Tab past the last part goes round to the title page.
    form.ts->setCurrentIndex(form.ts->count() - 1);
    form.SelectNextTab(true);
    EXPECT_EQ(form.CurrentKind, 1);
    form.SelectNextTab(false);
    EXPECT_EQ(form.CurrentKind, 5);
}

TEST(PrintPreview, MissingPageIsReportedAndTheWindowDoesNotOpen)
{
    TPlanElement e;
    fixtureProgramme(e);
    e.RVFs.Delete(e.RVFs.IndexOf(FindRVFByKind(&e.RVFs, 5)));
    testutil::MessageBoxRecorder boxes;
    ShowPrintPreview(&e, 2);
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("Не найдены данные RVE!"));
}

} // namespace
