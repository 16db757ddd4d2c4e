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

#include <map>

namespace {

// Each case pairs a header or footer text with what ExpandHeaderMacros must return for one fixed
// page: &p and &P are replaced, && gives one literal ampersand, an unknown letter after & and a
// trailing & stay as written, and an empty text stays empty.
TEST(HeaderMacros, ExpandAsWritten)
{
    // With PageNo 2 and PageNumberOffset 5, &p must expand to 6. &P gives PartPageCount unchanged,
    // so "Стр. &p из &P" reads "Стр. 6 из 3" even though 6 is larger than 3.
    THFPage page;
    page.PageNo = 2;
    page.PageNumberOffset = 5;
    page.PartPageCount = 3;
    // A fixed time and the Russian locale make &d and &t give a day.month.year date and an
    // hours:minutes time that the expected text can spell out exactly.
    page.Now = QDateTime(QDate(2026, 9, 1), QTime(8, 30));
    page.Locale = QLocale(QLocale::Russian, QLocale::Russia);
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
        {QStringLiteral("&d &t"), QStringLiteral("01.09.2026 08:30")},
        {QString(), QString()},
    };
    // The source text is streamed on failure, so a failing case can be told apart from the others.
    for (const auto &c : cases)
        EXPECT_EQ(ExpandHeaderMacros(c.text, page), c.expanded) << c.text.toStdString();
}

// ParseZoom accepts 10 to 500, with or without one % sign and with spaces around it. Anything
// below or above that range, an empty text, letters, or a doubled % gives ZoomInvalid.
TEST(PrintPreview, ZoomLimits)
{
    const struct {
        const char *text;
        int zoom;
    } cases[] = {{"100%", 100}, {"10%", 10}, {"500", 500}, {" 75% ", 75}, {"9%", ZoomInvalid},
                 {"501%", ZoomInvalid}, {"abc", ZoomInvalid}, {"", ZoomInvalid}, {"50%%", ZoomInvalid}};
    for (const auto &c : cases)
        EXPECT_EQ(ParseZoom(QString::fromUtf8(c.text)), c.zoom) << c.text;
    // The two named zoom texts parse to their special values, not to a percentage.
    EXPECT_EQ(ParseZoom(ZoomPageWidthText), ZoomPageWidth);
    EXPECT_EQ(ParseZoom(ZoomWholePageText), ZoomWholePage);
}

// A programme of a title page, a three-page note, a plan, a landscape calendar plan
// and comments: seven printed pages.
void addPart(TPlanElement &e, int kind, const QStringList &pages, bool landscape = false)
{
    // One part of the programme as a rich document: each string becomes its own paragraph, and the
    // page setup carries the orientation.
    RichDocument d;
    RichPageSetup ps;
    ps.landscape = landscape;
    d.setPageSetup(ps);
    RichData r = d.root();
    for (int k = 0; k < pages.size(); ++k) {
        r.addText(pages[k], 0, 0);
        // Every paragraph after the first gets a page break before it, so a part of three strings
        // prints as three pages with one string on each.
        r.setPageBreak(k, k > 0);
    }
    // The document is serialized with NativeStream into a memory stream. Its Kind and Id are both
    // the part's kind, and the stream is added to the element's list, where FindRVFByKind can find
    // it by that kind.
    auto *s = new TRVFMemoryStream;
    s->Kind = uint8_t(kind);
    s->Id = kind;
    s->Data = NativeStream::write(d);
    e.RVFs.Add(s);
}

// Five parts, kinds 1 to 5: a title page, a three-page note, a plan, a landscape calendar plan and
// comments, which makes seven pages with running numbers 1 to 7. The title holds ':' and '/',
// which the file-name tests rely on.
void fixtureProgramme(TPlanElement &e)
{
    e.Title = QStringLiteral("Литература: 5/6 класс");
    addPart(e, 1, {QStringLiteral("Титульный лист")});
    addPart(e, 2, {QStringLiteral("Записка 1"), QStringLiteral("Записка 2"), QStringLiteral("Записка 3")});
    addPart(e, 3, {QStringLiteral("Учебный план")});
    addPart(e, 4, {QStringLiteral("Календарный план")}, true);
    addPart(e, 5, {QStringLiteral("Комментарии")});
}

// Waits up to 60 s and returns standard output decoded as UTF-8. Standard error is not read, and a
// program that cannot be started gives an empty string.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Tests that read a PDF back need both pdftotext and pdfinfo on the search path. They skip when
// either one is absent.
bool popplerMissing()
{
    return QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

// Each page of a PDF file as "text [footer]", with " L" for a landscape page.
QStringList pdfPages(const QString &file)
{
    // With -f 1 and -l 999, pdfinfo prints a size line for each page, up to 999 pages.
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                         QStringLiteral("999"), file});
    QList<bool> landscape;
    const QRegularExpression size(QStringLiteral("Page\\s+\\d+\\s+size:\\s+([\\d.]+) x ([\\d.]+)"));
    for (auto m = size.globalMatch(info); m.hasNext();) {
        const auto s = m.next();
        // A page counts as landscape when its width is greater than its height. For example, 842 x
        // 595 gives true.
        landscape << (s.captured(1).toDouble() > s.captured(2).toDouble());
    }
    // pdftotext ends each page with a form feed, so the last piece after the final form feed is
    // blank and is dropped.
    QStringList texts = run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).split(QLatin1Char('\f'));
    if (!texts.isEmpty() && texts.last().trimmed().isEmpty())
        texts.removeLast();
    QStringList pages;
    for (qsizetype n = 0; n < texts.size(); ++n) {
        QStringList lines;
        for (const QString &l : texts[n].split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty())
                lines << l.trimmed();
        // The first non-blank line is the page's text. The remaining lines, which in these
        // fixtures are the footer with the page number, are joined inside brackets. For example,
        // "Записка 2" with footer "3" becomes "Записка 2 [3]".
        QString page = lines.value(0);
        if (lines.size() > 1)
            page += QStringLiteral(" [%1]").arg(lines.mid(1).join(QLatin1Char(' ')));
        if (landscape.value(n))
            page += QStringLiteral(" L");
        pages << page;
    }
    // When pdfinfo and pdftotext disagree on the page count, a marker line is appended, so any
    // comparison of the list fails with a readable reason.
    if (landscape.size() != pages.size())
        pages << QStringLiteral("pdfinfo counts %1 pages").arg(landscape.size());
    return pages;
}

// A long note of distinct words ("q1", "q2", ...) in paragraphs of mixed sizes,
// line spacings and gaps, with a bordered table of rows of one to seven lines
// every so often and one row taller than a page, each item from a short cycle of
// looks; its words in *words.
QByteArray longNote(int paragraphs, QStringList *words)
{
    RichDocument d;
    std::vector<int> looks, paras;
    // Seven text looks of different point sizes. Only sizes above 13 are bold, so 14 and 16 are
    // bold and 13 is not.
    for (double size : {10.0, 12.0, 14.0, 11.0, 16.0, 13.0, 9.0}) {
        RichTextStyle ts;
        ts.size = size;
        ts.bold = size > 13;
        looks.push_back(d.addTextStyle(ts));
    }
    // Five paragraph styles, each with a space after it of spacing / 25. For example, a spacing of
    // 150 gives 6 and 200 gives 8.
    for (int spacing : {100, 150, 115, 200, 100}) {
        RichParaStyle ps;
        ps.lineSpacing = spacing;
        ps.spaceAfter = spacing / 25.0;
        ps.firstIndent = 20;
        paras.push_back(d.addParaStyle(ps));
    }
    RichData r = d.root();
    int n = 0;
    // n runs across the whole document, so every generated word "qN" is unique. Each word is also
    // appended to *words, the list of what the PDF must contain exactly once.
    auto text = [&](int count) {
        QStringList line;
        for (int k = 0; k < count; ++k)
            line << QStringLiteral("q%1").arg(++n);
        *words << line;
        return line.join(QLatin1Char(' '));
    };
    for (int i = 0; i < paragraphs; ++i) {
        // The 1500-word cell makes this single row taller than a page. Index 40 is never 8 modulo
        // 9, so it does not collide with the table branch.
        if (i == 40) { // a row taller than a page, its paragraph cut between lines
            RichTable t = r.addTable(1, 2);
            t.cell(0, 0).setText(0, text(3));
            t.cell(0, 1).setText(0, text(1500));
            continue;
        }
        // Every ninth item is a bordered 4 x 3 table. Each cell holds ((i + row*5 + c*3) % 7) * 6
        // + 1 words, which is 1 to 37 words, so rows differ in height. For example, i = 8, row 0,
        // column 0 gives 1 * 6 + 1 = 7 words.
        if (i % 9 == 8) {
            RichTable t = r.addTable(4, 3);
            RichTableProps tp;
            tp.borderWidth = 1;
            t.setProps(tp);
            for (int row = 0; row < 4; ++row)
                for (int c = 0; c < 3; ++c)
                    t.cell(row, c).setText(0, text(1 + (i + row * 5 + c * 3) % 7 * 6));
            continue;
        }
        // Other paragraphs get 5 + (i * 37) % 90 words, between 5 and 94. For example, i = 3 gives
        // 111 % 90 = 21, so 26 words. The looks and paragraph styles cycle with i.
        r.addText(text(5 + i * 37 % 90), looks[size_t(i) % looks.size()], paras[size_t(i) % paras.size()]);
    }
    return NativeStream::write(d);
}

// A programme whose note is the long text, printed to a PDF file through the
// print path; pdftotext's words (page numbers aside) in *printed.
void printLongNote(int paragraphs, QStringList *words, QStringList *printed, int *pages)
{
    TPlanElement e;
    fixtureProgramme(e);
    // The fixture's note stream of kind 2 is removed first, so the long note added next is the
    // only kind-2 stream.
    e.RVFs.Delete(e.RVFs.IndexOf(FindRVFByKind(&e.RVFs, 2)));
    auto *s = new TRVFMemoryStream;
    s->Kind = 2;
    s->Id = 2;
    s->Data = longNote(paragraphs, words);
    e.RVFs.Add(s);
    TUMKPrintBook book;
    // Load lays the parts out, and only after that does PageCount(2) report the note's pages.
    ASSERT_TRUE(book.Load(&e, nullptr));
    *pages = book.PageCount(2);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("note.pdf"));
    // A high-resolution PDF printer writes to a file in the temporary directory, which is read
    // back before the directory goes out of scope. Only one job is printed: the note part.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    ASSERT_TRUE(book.Print(printer, e.Title, {book.CurrentPart(e.Title, 2)}));
    // Words made only of digits are the footers' page numbers. They are dropped so that printed
    // holds just the qN words, and "q12" still passes because it starts with a letter.
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    for (const QString &w : run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (!number.match(w).hasMatch())
            *printed << w;
}

// Each word of a long part is printed as often as the document has it: no line
// at a page's edge goes into the PDF on both pages.
TEST(PrintPreview, LongPartPrintsEachWordOnce)
{
    if (popplerMissing())
        GTEST_SKIP() << "poppler-utils are not installed";
    // 150 paragraphs must fill at least 20 pages, and 1500 paragraphs at least 200. The larger
    // case crosses many more page edges where a line could be duplicated.
    const struct {
        int paragraphs, minPages;
    } cases[] = {{150, 20}, {1500, 200}};
    for (const auto &c : cases) {
        QStringList words, printed;
        int pages = 0;
        printLongNote(c.paragraphs, &words, &printed, &pages);
        EXPECT_GE(pages, c.minPages);
        std::map<QString, int> count;
        for (const QString &w : printed)
            ++count[w];
        // twice counts words printed more than once and missing counts words not printed. Up to
        // ten offenders are listed as "word x count" for the failure message.
        int twice = 0, missing = 0;
        QStringList examples;
        for (const QString &w : words) {
            const int k = count[w];
            twice += k > 1;
            missing += k == 0;
            if (k != 1 && examples.size() < 10)
                examples << QStringLiteral("%1x%2").arg(w).arg(k);
        }
        EXPECT_EQ(twice, 0) << c.paragraphs << " paragraphs: " << examples.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(missing, 0) << c.paragraphs << " paragraphs";
        // Equal totals also catch any printed word that never came from the note.
        EXPECT_EQ(printed.size(), words.size()) << c.paragraphs << " paragraphs";
    }
}

TEST(PrintPreview, PartsLaidOutWithNumbersRunningOn)
{
    TPlanElement e;
    fixtureProgramme(e);
    TUMKPrintBook book;
    QString error;
    ASSERT_TRUE(book.Load(&e, &error)) << error.toStdString();
    // Indexed by kind, with slot 0 unused. The loop reads counts[kind] up to PrintPartCount, so
    // PrintPartCount may not exceed 5 here.
    const int counts[] = {0, 1, 3, 1, 1, 1};
    for (int kind = 1; kind <= PrintPartCount; ++kind)
        EXPECT_EQ(book.PageCount(kind), counts[kind]) << kind;
    // Running numbers: the title is 1, the note 2 to 4, the plan 5, so the calendar plan (kind 4)
    // starts at 6.
    EXPECT_EQ(book.FirstPageNumber(4), 6);
    // No number on the title page; then 2, 3, 4 (the note), 5, ...
    EXPECT_EQ(book.FooterText(1, 1), QString());
    // FooterText takes a part and a page within it. Page 3 of the note is page 4 of the programme,
    // and the comments' only page is page 7.
    EXPECT_EQ(book.FooterText(2, 3), QStringLiteral("4"));
    EXPECT_EQ(book.FooterText(5, 1), QStringLiteral("7"));
    EXPECT_TRUE(book.PageLayout(4).orientation() == QPageLayout::Landscape);
    EXPECT_TRUE(book.PageLayout(3).orientation() == QPageLayout::Portrait);
    // With ShowPageNumbers off, footers are expected to be empty even on pages that had numbers.
    book.ShowPageNumbers = false;
    EXPECT_EQ(book.FooterText(2, 2), QString());
}

// Pages named by part and page: "N2" is page 2 of the note (part 2).
QString sheetNames(const QList<TPrintSheet> &sheets)
{
    // Kind indexes this table, so it must lie in 0 to 5. Kind 4 (the calendar plan) is "C" and
    // kind 5 (the comments) is "E".
    static const char *const parts[] = {"", "T", "N", "P", "C", "E"};
    QStringList names;
    for (const TPrintSheet &s : sheets)
        names << QString::fromLatin1(parts[s.Kind]) + QString::number(s.PageNo);
    return names.join(QLatin1Char(' '));
}

TEST(PrintPreview, PlanTakesRangeOrderAndCopies)
{
    TPlanElement e;
    fixtureProgramme(e);
    TUMKPrintBook book;
    ASSERT_TRUE(book.Load(&e, nullptr));
    using C = TPrintChoice;
    // part is one job for the whole note. all is one job per part, titled as AllParts names them.
    const QList<TPrintJob> part = {book.CurrentPart(e.Title, 2)};
    const QList<TPrintJob> all = TUMKPrintBook::AllParts(e.Title);
    // Each case gives the sheets of every output, one string per output. Uncollated copies repeat
    // each sheet in place, collated copies repeat the whole run, and Reverse turns the range
    // around before copying. With the all-parts jobs, FromPage and ToPage count running numbers,
    // so 3 to 5 means note pages 2 and 3 and the plan. A range starting past page 7 gives no
    // output at all.
    const struct {
        const char *name;
        QList<TPrintJob> jobs;
        C choice;
        QStringList outputs; // the sheets of each output
    } cases[] = {
        {"all of a part", part, C{}, {"N1 N2 N3"}},
        {"2-2, 3 copies", part, C{.Range = C::PageRange, .FromPage = 2, .ToPage = 2, .Copies = 3}, {"N2 N2 N2"}},
        {"1-2, 2 collated", part, C{.Range = C::PageRange, .FromPage = 1, .ToPage = 2, .Copies = 2, .Collate = true},
         {"N1 N2 N1 N2"}},
        {"1-2, 2 not collated", part, C{.Range = C::PageRange, .FromPage = 1, .ToPage = 2, .Copies = 2},
         {"N1 N1 N2 N2"}},
        {"from 2 on", part, C{.Range = C::PageRange, .FromPage = 2}, {"N2 N3"}},
        {"current page", part, C{.Range = C::CurrentPage, .Current = 3}, {"N3"}},
        {"reversed, collated", part, C{.Range = C::PageRange, .FromPage = 2, .ToPage = 3, .Copies = 2, .Collate = true,
                                       .Reverse = true},
         {"N3 N2 N3 N2"}},
        {"one page", {book.CurrentPage(e.Title, 2, 2)}, C{.Range = C::CurrentPage, .Current = 1}, {"N2"}},
        {"all parts, one job each", all, C{}, {"T1", "N1 N2 N3", "P1", "C1", "E1"}},
        {"all parts, 3-5", all, C{.Range = C::PageRange, .FromPage = 3, .ToPage = 5}, {"N2 N3", "P1"}},
        {"all into one file, 3-5 twice", all,
         C{.Range = C::PageRange, .FromPage = 3, .ToPage = 5, .Copies = 2, .Collate = true, .OneFile = true},
         {"N2 N3 P1 N2 N3 P1"}},
        {"all into one file, current", all, C{.Range = C::CurrentPage, .Current = 6, .OneFile = true}, {"C1"}},
        {"past the end", all, C{.Range = C::PageRange, .FromPage = 8, .ToPage = 9}, {}},
    };
    for (const auto &c : cases) {
        // Outputs are joined with " | " on both sides, so a wrong split into files shows up as
        // well as wrong sheets.
        const QList<TPrintOutput> outputs = book.Plan(e.Title, c.jobs, c.choice);
        QStringList got;
        for (const TPrintOutput &out : outputs)
            got << sheetNames(out.Sheets);
        EXPECT_EQ(got.join(QStringLiteral(" | ")).toStdString(), c.outputs.join(QStringLiteral(" | ")).toStdString())
            << c.name;
        // OneFile gives one output titled with the programme title. Otherwise, the last output's
        // title is checked against the last job only when there is one output per job. For
        // example, "all parts, 3-5" yields two outputs for five jobs and is not checked.
        if (c.choice.OneFile && !outputs.isEmpty())
            EXPECT_EQ(outputs.front().Title, e.Title) << c.name;
        else if (outputs.size() == c.jobs.size())
            EXPECT_EQ(outputs.back().Title, c.jobs.back().Title) << c.name;
    }
}

TEST(PrintPreview, PdfFileNames)
{
    // ':', '/', '\\', '<', '>', '"', '|', '?', '*', newlines and tabs each become '_'. Surrounding
    // spaces and a trailing dot are trimmed. A title that leaves nothing usable, such as ".." or
    // an empty one, falls back to "Рабочая программа".
    const struct {
        const char *title, *name;
    } cases[] = {
        {"Литература, 5 класс", "Литература, 5 класс"},
        {"Литература: 5/6 класс", "Литература_ 5_6 класс"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"a\\b<c>d\"e|f?g*h", "a_b_c_d_e_f_g_h"},
        {"строка\nдве\tтаб", "строка_две_таб"},
        {" конец. ", "конец"},
        {"..", "Рабочая программа"},
        {"", "Рабочая программа"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PrintFileName(QString::fromUtf8(c.title)), QString::fromUtf8(c.name) + QStringLiteral(".pdf")) << c.title;
    // 300 copies of one non-Latin character yield 124 characters, that is, the name cut to 120
    // plus ".pdf".
    EXPECT_EQ(PrintFileName(QString(300, QChar(0x0436))).size(), 124);
}

TEST(PrintPreview, JobTitlesAndAMissingPage)
{
    // Parts are titled "Часть 2" to "Часть 6", one number above their kinds 1 to 5.
    const QList<TPrintJob> all = TUMKPrintBook::AllParts(QStringLiteral("Программа"));
    QStringList titles;
    for (const TPrintJob &j : all)
        titles << j.Title;
    EXPECT_EQ(titles, QStringList({QStringLiteral("Программа. Часть 2"), QStringLiteral("Программа. Часть 3"),
                                   QStringLiteral("Программа. Часть 4"), QStringLiteral("Программа. Часть 5"),
                                   QStringLiteral("Программа. Часть 6")}));
    TUMKPrintBook book;
    // These calls are made on a book that was never loaded. CurrentPart and CurrentPage keep the
    // title as given, and CurrentPage sets both FromPage and ToPage to the page.
    EXPECT_EQ(book.CurrentPart(QStringLiteral("Программа"), 3).Title, QStringLiteral("Программа"));
    const TPrintJob page = book.CurrentPage(QStringLiteral("Программа"), 4, 2);
    EXPECT_EQ(page.Title, QStringLiteral("Программа"));
    EXPECT_EQ(page.FromPage, 2);
    EXPECT_EQ(page.ToPage, 2);
    // A page kind without its stream is an error, never a crash.
    TPlanElement e;
    fixtureProgramme(e);
    // Without the plan stream (kind 3), Load must return false and fill in the error text rather
    // than fail later.
    e.RVFs.Delete(e.RVFs.IndexOf(FindRVFByKind(&e.RVFs, 3)));
    QString error;
    EXPECT_FALSE(book.Load(&e, &error));
    EXPECT_EQ(error, QStringLiteral("Не найдены данные RVE!"));
}

} // namespace

#include "uGlobals.h"
#include "uZvFormInfoThreaded.h"
#include "ufPrintUMK.h"
#include "ufUMK.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

namespace {

TEST(PrintPreview, WindowShowsPartsPagesAndZoom)
{
    TPlanElement e;
    fixtureProgramme(e);
    TfPrintUMK form;
    // The window opens on the calendar plan (kind 4). CountPages must succeed before it is shown.
    form.SetSource(&e, 4);
    ASSERT_TRUE(form.CountPages());
    form.show();
    // The page view, rvpp, is expected to hold focus, so paging keys act without a click first.
    EXPECT_EQ(form.focusWidget(), static_cast<QWidget *>(form.rvpp)); // the page has the keyboard
    EXPECT_EQ(form.CurrentKind, 4);
    EXPECT_EQ(form.ts->tabData(form.ts->currentIndex()).toInt(), 4);
    // Each tab's data is its part kind, and its icon must match TfUMK::PageImage for that kind,
    // compared at 16 pixels.
    for (int i = 0; i < form.ts->count(); ++i) { // each part's tab carries its page's picture
        const int kind = form.ts->tabData(i).toInt();
        EXPECT_FALSE(form.ts->tabIcon(i).isNull()) << kind;
        EXPECT_EQ(form.ts->tabIcon(i).pixmap(16).toImage(), TfUMK::PageImage(kind).pixmap(16).toImage()) << kind;
    }
    // The calendar plan has one page, so all four paging actions are disabled.
    EXPECT_EQ(form.lblPages->text(), QStringLiteral("из 1"));
    EXPECT_EQ(form.Zoom(), 100);
    for (QAction *a : {form.actFirst, form.actPrior, form.actNext, form.actLast})
        EXPECT_FALSE(a->isEnabled());
    // The three-page note: paging.
    form.ts->setCurrentIndex(1);
    // Tab index 1 holds kind 2 because the tabs follow the kinds in order when all five are
    // visible.
    EXPECT_EQ(form.CurrentKind, 2);
    EXPECT_EQ(form.lblPages->text(), QStringLiteral("из 3"));
    EXPECT_TRUE(form.actNext->isEnabled());
    // On the last of three pages, First and Prior become enabled and Last is disabled. Prior then
    // steps back to page 2.
    form.actLast->trigger();
    EXPECT_EQ(form.CurrentPage(), 3);
    EXPECT_TRUE(form.actFirst->isEnabled());
    EXPECT_FALSE(form.actLast->isEnabled());
    form.actPrior->trigger();
    EXPECT_EQ(form.CurrentPage(), 2);
    // Zoom entries.
    for (const auto &[text, zoom] : {std::pair{ZoomWholePageText, int(ZoomWholePage)}, std::pair{QStringLiteral("10%"), 10},
                                     std::pair{ZoomPageWidthText, int(ZoomPageWidth)}}) {
        // Setting the combo box's text alone is not enough; ApplyZoom reads the text and sets the
        // zoom.
        form.cbZoom->setCurrentText(text);
        form.ApplyZoom();
        EXPECT_EQ(form.Zoom(), zoom) << text.toStdString();
    }
    // F8 takes the numbers away.
    form.btnPrintPageNo->toggle();
    // Toggling the page-number button clears ShowPageNumbers on the book that the window prints
    // from.
    EXPECT_FALSE(form.Book.ShowPageNumbers);
    // Ctrl+Tab past the last part goes round to the title page.
    form.ts->setCurrentIndex(form.ts->count() - 1);
    // SelectNextTab(true) wraps from the last tab to the first (kind 1), and SelectNextTab(false)
    // wraps back to the last (kind 5).
    form.SelectNextTab(true);
    EXPECT_EQ(form.CurrentKind, 1);
    form.SelectNextTab(false);
    EXPECT_EQ(form.CurrentKind, 5);
}

TEST(PrintPreview, ToolButtonsShowTheirPictures)
{
    TfPrintUMK form;
    form.show();
    // Finds the tool button whose default action is a, or returns null when no button shows that
    // action.
    auto buttonOf = [&form](QAction *a) -> QToolButton * {
        for (QToolButton *b : form.findChildren<QToolButton *>())
            if (b->defaultAction() == a)
                return b;
        return nullptr;
    };
    // The left bar: pictures above the captions, every button as wide as the others.
    QList<QImage> pictures;
    int width = -1;
    // The five buttons of the left bar must show text under the icon, all share one width that
    // still fits each one's own size hint, and have icons that are distinct at 32 pixels.
    for (QAction *a : {form.actPrintSetup, form.actPrintAll, form.actPrintCurrentSection, form.actPrintCurrentPage,
                       form.actHelp}) {
        QToolButton *b = buttonOf(a);
        ASSERT_NE(b, nullptr) << a->text().toStdString();
        EXPECT_FALSE(b->icon().isNull()) << a->text().toStdString();
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon) << a->text().toStdString();
        EXPECT_TRUE(width < 0 || b->width() == width) << a->text().toStdString();
        width = b->width();
        EXPECT_GE(width, b->sizeHint().width()) << a->text().toStdString(); // the widest caption fits
        const QImage picture = b->icon().pixmap(32).toImage();
        EXPECT_FALSE(pictures.contains(picture)) << a->text().toStdString(); // each its own
        pictures << picture;
    }
    // The page-number toggle and the exit: picture and text side by side.
    QToolButton *exit = nullptr;
    // The exit button is found by its caption because it is reached through no action member.
    for (QToolButton *b : form.findChildren<QToolButton *>())
        if (b->text() == QStringLiteral("Выход"))
            exit = b;
    ASSERT_NE(exit, nullptr);
    for (QToolButton *b : {form.btnPrintPageNo, exit}) {
        EXPECT_FALSE(b->icon().isNull()) << b->text().toStdString();
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << b->text().toStdString();
    }
    // The dropped zoom list.
    form.cbZoom->showPopup();
    // The dropped list of zoom entries is expected to be exactly 230 pixels wide.
    EXPECT_EQ(form.cbZoom->view()->window()->width(), 230);
    form.cbZoom->hidePopup();
}

// Counts the pixels of a row (horizontal) or column that pass, and those that do
// not, along a line of the image from a to b.
std::pair<int, int> alongLine(const QImage &img, QPoint a, QPoint b, const std::function<bool(QRgb)> &pass)
{
    // Counts pixels that pass and fail along a straight row or column. Points outside the image
    // count as neither, so a line past the border still gives a ratio over the pixels that exist.
    int yes = 0, no = 0;
    // The step is down when a and b share an x, otherwise to the right. b must therefore lie right
    // of a on the same row, or below it in the same column, or p never equals b and the loop never
    // stops.
    for (QPoint p = a;; p += QPoint(a.x() == b.x() ? 0 : 1, a.x() == b.x() ? 1 : 0)) {
        if (img.rect().contains(p))
            (pass(img.pixel(p)) ? yes : no) += 1;
        if (p == b)
            break;
    }
    return {yes, no};
}

// Whether a dotted line of the colour runs near (within a pixel of) each edge of r.
bool dottedRect(const QImage &img, const QRectF &r, const std::function<bool(QRgb)> &colour)
{
    const QRect n = r.toRect();
    // Eight pixels are left out at each end of an edge, so a crossing edge at the corner does not
    // count as a dash.
    const int inset = 8; // corners left out
    for (int edge = 0; edge < 4; ++edge) {
        bool found = false;
        // The edge is tried on its own pixel row or column and one on each side, to allow for
        // rounding when QRectF is turned into a QRect.
        for (int d = -1; d <= 1 && !found; ++d) {
            QPoint a, b;
            switch (edge) {
            case 0: a = QPoint(n.left() + inset, n.top() + d), b = QPoint(n.right() - inset, n.top() + d); break;
            case 1: a = QPoint(n.left() + inset, n.bottom() + d), b = QPoint(n.right() - inset, n.bottom() + d); break;
            case 2: a = QPoint(n.left() + d, n.top() + inset), b = QPoint(n.left() + d, n.bottom() - inset); break;
            default: a = QPoint(n.right() + d, n.top() + inset), b = QPoint(n.right() + d, n.bottom() - inset); break;
            }
            const auto [yes, no] = alongLine(img, a, b, colour);
            const int all = yes + no;
            // An edge is dotted when at least a quarter of its pixels pass and at least a quarter
            // fail. For example, 30 dark out of 100 gives 120 >= 100 and 280 >= 100, so it counts.
            // A solid line of 100 dark pixels fails the second test.
            found = all > 0 && yes * 4 >= all && no * 4 >= all; // dots and gaps
        }
        if (!found)
            return false;
    }
    return true;
}

TEST(PrintPreview, MarginsDottedAndThePrintersReachSkyBlue)
{
    TPlanElement e;
    fixtureProgramme(e);
    TfPrintUMK form;
    form.SetSource(&e, 3);
    ASSERT_TRUE(form.CountPages());
    // Ten millimetres on each side that the printer cannot reach. This margin is drawn in sky
    // blue, apart from the page's own text margins.
    form.PrinterMargins = QMarginsF(10, 10, 10, 10); // mm the printer cannot reach
    form.resize(1200, 1400);
    form.show();
    QWidget *view = form.rvpp->widget();
    const QImage img = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const RichPages *pages = form.Book.Pages(3);
    ASSERT_NE(pages, nullptr);
    // At 100 % the sheet stands 10 pixels down, in the middle.
    const QSizeF paper = pages->paperSize();
    // At 100 % the sheet is centred across the view but never closer than 10 pixels to the left
    // edge, and it is always 10 pixels down.
    const QPointF sheet(qMax(10.0, (view->width() - paper.width()) / 2), 10);
    const QRectF text = pages->printableRect().translated(sheet);
    // Pixels per millimetre at the shown zoom: the sheet's width in pixels divided by its width in
    // millimetres, paperSize at 25.4 dots per inch. For example, 794 px over 210 mm is about 3.78,
    // so 10 mm is about 38 px.
    const double mm = paper.width() / pages->paperSize(25.4).width();
    const QRectF reach = QRectF(sheet, paper).adjusted(10 * mm, 10 * mm, -10 * mm, -10 * mm);
    auto dark = [](QRgb c) { return qGray(c) < 80; };
    // Sky blue means blue exceeds red by more than 50 and green exceeds red by more than 30, which
    // rules out black and grey dots.
    auto skyBlue = [](QRgb c) { return qBlue(c) > qRed(c) + 50 && qGreen(c) > qRed(c) + 30; };
    // The text area must be outlined with dark dots and not with sky blue ones, while the
    // printer's reach is outlined in sky blue.
    EXPECT_TRUE(dottedRect(img, text, dark));
    EXPECT_FALSE(dottedRect(img, text, skyBlue));
    EXPECT_TRUE(dottedRect(img, reach, skyBlue));
}

// A program folder whose settings give the font size and which part tabs show.
struct PreviewFolder {
    testutil::AppFolder folder{false};
    explicit PreviewFolder(int fontSize, bool commentsShown = true)
    {
        // The settings file uses CRLF line ends. Parts 1 to 4 are always visible; tab 5, the
        // comments, is hidden only when commentsShown is false.
        QString ini = QStringLiteral("[Main]\r\nIsFirstStart=0\r\nFontSize=%1\r\n\r\n").arg(fontSize);
        for (int k = 1; k <= 5; ++k)
            ini += QStringLiteral("[Tab%1]\r\nVisible=%2\r\n\r\n").arg(k).arg(k < 5 || commentsShown ? 1 : 0);
        // The file is written in the folder's path before the folder is initialized.
        testutil::writeAnsi(folder.path() + "workprogram.ini", ini);
        folder.initialize();
    }
};

TEST(PrintPreview, ControlsAsDrawn)
{
    // Expected tab heights: 0 from 25 to 120 percent, 40 from 121 to 150, and 60 above 150 or
    // below 25, as the 24 case shows.
    const struct {
        int percent, height;
    } heights[] = {{25, 0}, {100, 0}, {120, 0}, {121, 40}, {125, 40}, {150, 40}, {151, 60}, {24, 60}, {250, 60}};
    for (const auto &h : heights)
        EXPECT_EQ(TfPrintUMK::TabHeightFor(h.percent), h.height) << h.percent;

    // A font size of 12 points is 150 % of the standard 8.
    PreviewFolder settings(12); // 150 % of the standard 8 points
    TPlanElement e;
    fixtureProgramme(e);
    TfPrintUMK form;
    form.SetSource(&e, 3);
    ASSERT_TRUE(form.CountPages());
    form.resize(900, 700);
    form.show();
    // The standard pixel size is taken from TfZvForm::DefaultFont, so the expected sizes scale
    // with it, not with a fixed number.
    const int standard = TfZvForm::DefaultFont().pixelSize();
    // The spin box's line edit is reached as a child to check how many characters it accepts.
    auto *pageEdit = form.sePageNo->findChild<QLineEdit *>();
    ASSERT_NE(pageEdit, nullptr);
    EXPECT_EQ(form.sePageNo->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(form.sePageNo->font().pixelSize(), 16);
    EXPECT_EQ(pageEdit->maxLength(), 4);
    EXPECT_EQ(form.font().pixelSize(), PointsToPixels(12));
    // The bars' items at the size of the settings, the tabs at 10 points.
    for (QWidget *item : {static_cast<QWidget *>(form.btnPrintPageNo), static_cast<QWidget *>(form.lblPages)})
        EXPECT_EQ(item->font().pixelSize(), qRound(standard * 1.5)) << item->metaObject()->className();
    // The tabs run at 125 % no matter what the setting says. TabHeightFor(125) is 40, which
    // matches the height checked for each tab.
    EXPECT_EQ(form.ts->property("FontSizePercent").toInt(), 125);
    EXPECT_EQ(form.ts->font().pixelSize(), qRound(standard * 1.25));
    ASSERT_EQ(form.ts->count(), 5);
    for (int i = 0; i < form.ts->count(); ++i)
        EXPECT_EQ(form.ts->tabRect(i).height(), 40) << i;
    EXPECT_EQ(form.ts->iconSize(), QSize(24, 24));
    // The empty status bar at the foot of the window.
    ASSERT_NE(form.sb, nullptr);
    EXPECT_EQ(form.sb->objectName(), QStringLiteral("sb"));
    EXPECT_TRUE(form.sb->isVisible());
    EXPECT_TRUE(form.sb->currentMessage().isEmpty());
    EXPECT_GE(form.sb->geometry().top(), form.ts->geometry().bottom());
    // One notch of the wheel, down and up again: 40 pixels.
    QScrollBar *bar = form.rvpp->verticalScrollBar();
    // The view must be able to scroll well past one step, or the wheel check could hit the end of
    // the bar.
    ASSERT_GT(bar->maximum(), 100);
    for (int notch : {-120, 120}) {
        const int before = bar->value();
        const QPointF at(50, 50);
        // One notch is 120 units of angle. A negative delta scrolls down, so the bar's value must
        // rise by 40, and a positive delta must bring it back up by 40.
        QWheelEvent wheel(at, form.rvpp->viewport()->mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form.rvpp->viewport(), &wheel);
        EXPECT_EQ(bar->value() - before, notch < 0 ? 40 : -40) << notch;
    }
    // At 10 % the dark ground reaches the foot of the view.
    form.cbZoom->setCurrentText(QStringLiteral("10%"));
    form.ApplyZoom();
    QWidget *viewport = form.rvpp->viewport();
    const QImage img = viewport->grab().toImage();
    // At 10 % the sheet is small. The bottom-left, bottom-right and bottom-middle points of the
    // viewport must show the dark palette colour, not a blank area below the page widget.
    const QColor dark = form.rvpp->widget()->palette().color(QPalette::Dark);
    for (const QPoint p : {QPoint(3, viewport->height() - 3), QPoint(viewport->width() - 3, viewport->height() - 3),
                           QPoint(viewport->width() / 2, viewport->height() - 3)})
        EXPECT_EQ(img.pixelColor(p).rgb(), dark.rgb()) << p.x() << "," << p.y();
    // A bigger window: the ground follows.
    form.resize(1000, 900);
    // Events are processed so the resize reaches the view before its widget's height is compared.
    QApplication::processEvents();
    EXPECT_GE(form.rvpp->widget()->height(), viewport->height());
}

// A long part: 200 pages of headings, paragraphs and tables.
void longPart(RichDocument &d)
{
    RichData r = d.root();
    // 130 sections, each a heading, six paragraphs of eight repeated sentences and a 40 x 3 table,
    // enough for at least 150 pages.
    for (int part = 0; part < 130; ++part) {
        r.addText(QStringLiteral("Раздел %1").arg(part + 1), 0, 0);
        for (int k = 0; k < 6; ++k)
            r.addText(QStringLiteral("Текст, который занимает несколько строк на странице. ").repeated(8), 0, 0);
        RichTable t = r.addTable(40, 3);
        for (int row = 0; row < 40; ++row)
            for (int c = 0; c < 3; ++c)
                t.cell(row, c).setText(0, QStringLiteral("Строка %1, графа %2").arg(row + 1).arg(c + 1));
    }
}

TEST(PrintPreview, LongLayoutRepaintsThePleaseWaitWindow)
{
    RichDocument d;
    longPart(d);
    TZvFormInfo info;
    // The please-wait window reads time through Clock, so the test sets the time from layout
    // progress rather than the wall clock.
    qint64 now = 0; // the work's clock
    info.Clock = [&now] { return now; };
    info.Show(QStringLiteral("Подготовка к печати"), QStringLiteral("Пожалуйста, подождите..."), true);
    QWidget *w = info.Window();
    ASSERT_NE(w, nullptr);
    QElapsedTimer guard;
    guard.start();
    // Paints are counted only once the window is exposed, waiting up to 10 s, so an initial show
    // is not taken as a repaint.
    while (!(w->windowHandle() && w->windowHandle()->isExposed()) && guard.elapsed() < 10000)
        QApplication::processEvents();
    testutil::PaintCounter counter(w);
    // The layout taken as 20 s of work that pass as far as it has gone.
    constexpr qint64 kWork = 20000;
    QList<qint64> paintedAt;
    // The layout's progress callback maps work done onto 20 s. For example, done = total / 2 gives
    // now = 10000. A refresh that raised the paint count records the time at which it painted.
    RichPages pages(d, 96, [&](qint64 done, qint64 total) {
        now = done * kWork / total;
        const int before = counter.paints;
        info.Refresh();
        if (counter.paints > before)
            paintedAt << now;
    });
    info.Hide();
    EXPECT_GE(pages.pageCount(), 150);
    qint64 last = 0;
    for (qint64 t : paintedAt) {
        // Gaps of up to 350 ms are allowed: a repaint every 300 ms of work, plus the work between
        // two progress calls.
        EXPECT_LE(t - last, 350) << t; // 300 ms and the work between two calls
        last = t;
    }
    // The last paint must come within 350 ms of the end, so the window stays alive to the finish.
    EXPECT_GE(last, kWork - 350);
}

TEST(PrintPreview, MissingPageIsReportedAndTheWindowDoesNotOpen)
{
    TPlanElement e;
    fixtureProgramme(e);
    // Without the comments stream (kind 5), the preview has to fail its load.
    e.RVFs.Delete(e.RVFs.IndexOf(FindRVFByKind(&e.RVFs, 5)));
    testutil::MessageBoxRecorder boxes;
    bool waitShownOverTheBox = true;
    // Each message box is recorded instead of shown. The answerer also notes whether the
    // please-wait window still exists at that moment.
    SetMessageBoxAnswerer([&](const MessageBoxRequest &r) {
        boxes.Requests.push_back(r);
        waitShownOverTheBox = ZvFormInfo()->Window() != nullptr;
        return MessageBoxAnswer{};
    });
    ShowPrintPreview(&e, 2);
    // The wait window must already be gone when the box appears, and no window may remain
    // afterwards.
    EXPECT_FALSE(waitShownOverTheBox);
    EXPECT_EQ(ZvFormInfo()->Window(), nullptr);
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("Не найдены данные RVE!"));
}

// Types into a field as a user does: all of it replaced, then Enter.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    // Selecting all first makes the typed text replace the field's contents, as a user does.
    edit->selectAll();
    bool latin = true;
    for (const QChar c : text)
        latin = latin && c.unicode() < 0x80;
    // ASCII text is typed key by key. Text with any other character goes in through insert()
    // instead.
    if (latin)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text); // validated as typed keys are
    // Return commits the typed value, which is when the window acts on it.
    QTest::keyClick(edit, Qt::Key_Return);
}

TEST(PrintPreview, PageFieldAndTypedZoom)
{
    TPlanElement e;
    fixtureProgramme(e);
    TfPrintUMK form;
    form.SetSource(&e, 2);
    ASSERT_TRUE(form.CountPages());
    form.show();
    // The window is made active so that focus changes, such as leaving a field, reach its widgets.
    QApplication::setActiveWindow(&form);
    auto *page = form.sePageNo->findChild<QLineEdit *>();
    ASSERT_NE(page, nullptr);
    typeInto(page, QStringLiteral("3"));
    EXPECT_EQ(form.CurrentPage(), 3); // at once
    // 0 is below the first page, 9 is past the note's three pages and x is not a number. Each one
    // must leave page 3 shown and the field showing 3 once focus leaves it.
    for (const char *bad : {"0", "9", "x"}) {
        typeInto(page, QString::fromLatin1(bad));
        form.rvpp->setFocus(); // leaving the field
        EXPECT_EQ(form.CurrentPage(), 3) << bad;
        EXPECT_EQ(form.sePageNo->value(), 3) << bad;
        EXPECT_EQ(page->text(), QStringLiteral("3")) << bad;
    }

    testutil::MessageBoxRecorder boxes;
    QLineEdit *zoom = form.cbZoom->lineEdit();
    ASSERT_NE(zoom, nullptr);
    // A bare number is accepted and shown back with a % sign.
    typeInto(zoom, QStringLiteral("250"));
    EXPECT_EQ(form.Zoom(), 250);
    EXPECT_EQ(form.cbZoom->currentText(), QStringLiteral("250%"));
    typeInto(zoom, QStringLiteral("Страница целиком"));
    EXPECT_EQ(form.Zoom(), int(ZoomWholePage));
    typeInto(zoom, QStringLiteral("40%"));
    EXPECT_EQ(form.Zoom(), 40);
    EXPECT_TRUE(boxes.Requests.empty());
    // 5 and 501 are out of range and "много" is not a number. Each must bring exactly one warning
    // box with this text and caption, and leave 40 % unchanged.
    for (const char *bad : {"5", "501", "много"}) {
        boxes.Requests.clear();
        typeInto(zoom, QString::fromUtf8(bad));
        form.rvpp->setFocus();
        ASSERT_EQ(boxes.Requests.size(), 1u) << bad;
        EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("Пожалуйста, введите число от 10 до 500"));
        EXPECT_EQ(boxes.Requests[0].Caption, QStringLiteral("Предварительный просмотр"));
        EXPECT_EQ(boxes.Requests[0].Type, mtWarning);
        EXPECT_EQ(form.Zoom(), 40) << bad;
        EXPECT_EQ(form.cbZoom->currentText(), QStringLiteral("40%")) << bad;
    }
}

// A preview whose print dialog is answered by the test, with no printer installed.
struct PrintRig {
    TPlanElement programme;
    TfPrintUMK form;
    QTemporaryDir dir;
    testutil::MessageBoxRecorder boxes;
    // dialogs counts how often the print dialog was opened.
    int dialogs = 0;
    // Starts with no printer installed, so the window behaves as on a system without one unless a
    // test sets this flag.
    bool printerInstalled = false;
    // What the dialog offered, and what the test answers.
    QPrinter::OutputFormat offeredFormat = QPrinter::NativeFormat;
    QString offeredFile;
    int offeredMax = 0;
    bool offeredCurrent = false;
    QAbstractPrintDialog::PrintRange offeredRange = QAbstractPrintDialog::AllPages;
    QString offeredAccept;
    // Applied to the dialog after the PDF file is set, to choose range, copies or paper.
    std::function<void(QPrintDialog &)> answer;
    // The dialog's answer. Rejected returns before the printer is touched.
    int result = QDialog::Accepted;
    // The PDF file the next accepted dialog prints to, set by next().
    QString file;

    PrintRig()
    {
        fixtureProgramme(programme);
        form.SetSource(&programme, 2);
        // The window's printer check and print dialog are replaced by these lambdas, so no real
        // printer or modal dialog is involved.
        form.PrinterInstalled = [this] { return printerInstalled; };
        // Records what the window offered: the printer's format and file, the page maximum,
        // whether a current page is allowed, the range, and the caption of the accept button.
        form.ExecPrintDialog = [this](QPrintDialog &dlg) {
            ++dialogs;
            QPrinter *p = dlg.printer();
            offeredFormat = p->outputFormat();
            offeredFile = p->outputFileName();
            offeredMax = dlg.maxPage();
            offeredCurrent = dlg.testOption(QAbstractPrintDialog::PrintCurrentPage);
            offeredRange = dlg.printRange();
            offeredAccept.clear();
            if (auto *box = dlg.findChild<QDialogButtonBox *>())
                for (QAbstractButton *b : box->buttons())
                    if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                        offeredAccept = b->text();
            if (result != QDialog::Accepted)
                return result; // a cancelled dialog changes nothing
            // An accepted dialog always prints to a PDF at file, so its pages can be read back
            // with poppler.
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(file);
            if (answer)
                answer(dlg);
            return result;
        };
    }
    // load() is the window's CountPages, which must succeed before any command runs.
    bool load() { return form.CountPages(); }
    // A new output file for the next dialog.
    QString next(const QString &name)
    {
        // Only the path is chosen here. The file exists only once a dialog accepts and printing
        // writes it.
        file = dir.filePath(name + QStringLiteral(".pdf"));
        return file;
    }
};

TEST(PrintPreview, CommandsPrintWhatTheDialogSays)
{
    if (popplerMissing())
        GTEST_SKIP() << "poppler-utils is not installed";
    PrintRig rig;
    ASSERT_TRUE(rig.load());
    using D = QAbstractPrintDialog;
    enum Command { Section, Page, All };
    // Each case shows a part and page, triggers one command and answers the dialog with a range,
    // copies and collation. offeredMax is the part's page count for a section (3), 1 for a page,
    // and 7 for all parts. pages holds the expected PDF pages with their running footers.
    const struct {
        const char *name;
        Command command;
        int kind, page; // the part and page shown
        D::PrintRange range;
        int from, to, copies;
        bool collate;
        int offeredMax;
        bool offeredCurrent;
        QStringList pages;
    } cases[] = {
        {"section 2-2, 3 copies", Section, 2, 1, D::PageRange, 2, 2, 3, false, 3, true,
         {"Записка 2 [3]", "Записка 2 [3]", "Записка 2 [3]"}},
        {"section 1-2, 2 collated", Section, 2, 1, D::PageRange, 1, 2, 2, true, 3, true,
         {"Записка 1 [2]", "Записка 2 [3]", "Записка 1 [2]", "Записка 2 [3]"}},
        {"section 1-2, 2 not collated", Section, 2, 1, D::PageRange, 1, 2, 2, false, 3, true,
         {"Записка 1 [2]", "Записка 1 [2]", "Записка 2 [3]", "Записка 2 [3]"}},
        {"section, current page", Section, 2, 2, D::CurrentPage, 0, 0, 1, false, 3, true, {"Записка 2 [3]"}},
        {"section, all", Section, 2, 2, D::AllPages, 0, 0, 1, false, 3, true,
         {"Записка 1 [2]", "Записка 2 [3]", "Записка 3 [4]"}},
        {"page as offered", Page, 2, 3, D::CurrentPage, 0, 0, 1, false, 1, true, {"Записка 3 [4]"}},
        {"page, 2 copies", Page, 4, 1, D::AllPages, 0, 0, 2, true, 1, true,
         {"Календарный план [6] L", "Календарный план [6] L"}},
        {"all, 5-6", All, 1, 1, D::PageRange, 5, 6, 1, false, 7, true, {"Учебный план [5]", "Календарный план [6] L"}},
        {"all, current page", All, 2, 3, D::CurrentPage, 0, 0, 1, false, 7, true, {"Записка 3 [4]"}},
        {"all into one file", All, 1, 1, D::AllPages, 0, 0, 1, false, 7, true,
         {"Титульный лист", "Записка 1 [2]", "Записка 2 [3]", "Записка 3 [4]", "Учебный план [5]",
          "Календарный план [6] L", "Комментарии [7]"}},
    };
    int n = 0;
    for (const auto &c : cases) {
        // The part and page are set through the window, so each command starts from what is shown.
        rig.form.ShowPart(c.kind);
        rig.form.GoToPage(c.page);
        const QString file = rig.next(QStringLiteral("case%1").arg(++n));
        // c is captured by reference, which is valid because the dialog runs inside trigger(),
        // before the loop moves on.
        rig.answer = [&c](QPrintDialog &dlg) {
            dlg.setPrintRange(c.range);
            if (c.range == D::PageRange)
                dlg.setFromTo(c.from, c.to);
            dlg.printer()->setCopyCount(c.copies);
            dlg.printer()->setCollateCopies(c.collate);
        };
        // Exactly one dialog must open per command.
        const int dialogs = rig.dialogs;
        switch (c.command) {
        case Section: rig.form.actPrintCurrentSection->trigger(); break;
        case Page: rig.form.actPrintCurrentPage->trigger(); break;
        case All: rig.form.actPrintAll->trigger(); break;
        }
        EXPECT_EQ(rig.dialogs, dialogs + 1) << c.name;
        // offeredMax tells whether the dialog counted pages of the part, of one page, or of the
        // whole programme.
        EXPECT_EQ(rig.offeredMax, c.offeredMax) << c.name;
        EXPECT_EQ(rig.offeredCurrent, c.offeredCurrent) << c.name;
        // Pages are compared as one joined string, so the order of copies is checked as well as
        // their number.
        EXPECT_EQ(pdfPages(file).join(QStringLiteral(" | ")).toStdString(), c.pages.join(QStringLiteral(" | ")).toStdString())
            << c.name;
    }
    // The page command offers its page as the current one.
    rig.answer = nullptr;
    // With no answer set, the dialog is accepted as offered, and the range it was offered is what
    // counts.
    rig.next(QStringLiteral("page"));
    rig.form.actPrintCurrentPage->trigger();
    // The page command must offer its page as the current page.
    EXPECT_EQ(rig.offeredRange, D::CurrentPage);
    // One notice for the window; nothing failed.
    ASSERT_EQ(rig.boxes.Requests.size(), 1u);
    // No printer is installed in the rig, so one notice about needing a printer is expected in
    // all. Every command still reaches the dialog.
    EXPECT_EQ(rig.boxes.Requests[0].Text,
              QStringLiteral("Для печати в Вашей операционной системе должен быть установлен по крайней мере один принтер!"));
}

TEST(PrintPreview, WithoutAPrinterEveryAttemptReachesTheDialog)
{
    PrintRig rig;
    ASSERT_TRUE(rig.load());
    // Every dialog is cancelled, so nothing is printed and only the offers are checked.
    rig.result = QDialog::Rejected; // nothing is printed
    // The title "Литература: 5/6 класс", made into a file name, as PrintFileName would.
    const QString target = QStringLiteral("/Литература_ 5_6 класс.pdf");
    for (int i = 0; i < 10; ++i) {
        rig.offeredFile.clear();
        QAction *commands[] = {rig.form.actPrintCurrentPage, rig.form.actPrintCurrentSection, rig.form.actPrintAll,
                               rig.form.actPrintSetup};
        // Cycles through all four commands, page, section, all and print setup, so each is tried
        // more than once.
        commands[i % 4]->trigger();
        EXPECT_EQ(rig.dialogs, i + 1);
        EXPECT_EQ(rig.offeredFormat, QPrinter::PdfFormat) << i;
        // Without a printer, each dialog is set to PDF output with the file named after the title.
        EXPECT_TRUE(rig.offeredFile.endsWith(target)) << i << " " << rig.offeredFile.toStdString();
    }
    // Ten attempts bring a single information box, not one per attempt.
    ASSERT_EQ(rig.boxes.Requests.size(), 1u);
    EXPECT_EQ(rig.boxes.Requests[0].Type, mtInformation);
    // A cancelled choice keeps no printer, so the next command opens the dialog again.
    EXPECT_EQ(rig.form.KeptPrinter(), nullptr); // a cancelled choice keeps nothing

    // With a printer the dialog comes at once, on the printer.
    PrintRig withPrinter;
    // With a printer installed, the dialog opens without a PDF file preset and without any notice.
    withPrinter.printerInstalled = true;
    ASSERT_TRUE(withPrinter.load());
    withPrinter.result = QDialog::Rejected;
    for (QAction *a : {withPrinter.form.actPrintCurrentPage, withPrinter.form.actPrintAll})
        a->trigger();
    EXPECT_EQ(withPrinter.dialogs, 2);
    EXPECT_TRUE(withPrinter.offeredFile.isEmpty());
    EXPECT_TRUE(withPrinter.boxes.Requests.empty());
}

TEST(PrintPreview, AfterPrintingAllTheCommentsShowOnlyWithTheirTab)
{
    if (popplerMissing())
        GTEST_SKIP() << "poppler-utils is not installed";
    for (const bool commentsShown : {false, true}) {
        // Font size 10, and the comments tab shown or hidden. The rig is built after the settings
        // so the window reads them.
        PreviewFolder settings(10, commentsShown);
        PrintRig rig;
        ASSERT_TRUE(rig.load());
        // Hiding the comments removes its tab, leaving four.
        ASSERT_EQ(rig.form.ts->count(), commentsShown ? 5 : 4);
        // Tab index 2 is the study plan (kind 3) in both layouts, because only the last tab can be
        // hidden.
        rig.form.ts->setCurrentIndex(2); // the study plan
        ASSERT_EQ(rig.form.CurrentKind, 3);
        const QString all = rig.next(QStringLiteral("all"));
        rig.form.actPrintAll->trigger();
        // Printing all covers all seven pages, hidden tab or not.
        EXPECT_EQ(pdfPages(all).size(), 7) << commentsShown; // hidden or not, every part
        // After printing all, the shown part is expected to be the comments when their tab is
        // visible, and to stay the plan when it is not.
        const int shown = commentsShown ? 5 : 3;
        EXPECT_EQ(rig.form.CurrentKind, shown) << commentsShown;
        EXPECT_EQ(rig.form.ts->tabData(rig.form.ts->currentIndex()).toInt(), shown) << commentsShown;
        // The current section is the part of the highlighted tab.
        const QString section = rig.next(QStringLiteral("section"));
        // The current section follows the highlighted tab: the comments' page 7 or the plan's page
        // 5.
        rig.form.actPrintCurrentSection->trigger();
        EXPECT_EQ(pdfPages(section),
                  QStringList({commentsShown ? QStringLiteral("Комментарии [7]") : QStringLiteral("Учебный план [5]")}))
            << commentsShown;
    }
}

TEST(PrintPreview, ChosenPaperLaysTheShownPartOutAgain)
{
    if (popplerMissing())
        GTEST_SKIP() << "poppler-utils is not installed";
    PrintRig rig;
    // A study plan of several A4 pages.
    rig.programme.RVFs.Delete(rig.programme.RVFs.IndexOf(FindRVFByKind(&rig.programme.RVFs, 3)));
    // 400 short paragraphs replace the plan, so it spans several A4 pages and grows on A5.
    RichDocument plan;
    for (int i = 0; i < 400; ++i)
        plan.root().addText(QStringLiteral("Тема %1: повторение пройденного материала").arg(i + 1), 0, 0);
    // The new stream's Id is left unset; only its Kind is set, to 3.
    auto *stream = new TRVFMemoryStream;
    stream->Kind = 3;
    stream->Data = NativeStream::write(plan);
    rig.programme.RVFs.Add(stream);
    ASSERT_TRUE(rig.load());
    rig.form.ShowPart(3);
    const int a4Pages = rig.form.Book.PageCount(3);
    // The running first numbers of parts 4 and 5 are remembered, to check that they stay as first
    // counted after the paper changes.
    const int fourth = rig.form.Book.FirstPageNumber(4), fifth = rig.form.Book.FirstPageNumber(5);
    ASSERT_GE(a4Pages, 1);
    // Going to the last page shows that accepting new paper moves the view back to page 1.
    rig.form.GoToPage(a4Pages);
    // A cancelled choice changes nothing.
    rig.result = QDialog::Rejected;
    // A cancelled setup must leave the plan's page count and the current page unchanged.
    rig.form.actPrintSetup->trigger();
    EXPECT_EQ(rig.form.Book.PageCount(3), a4Pages);
    EXPECT_EQ(rig.form.CurrentPage(), a4Pages);
    // A5 chosen: the shown part on A5, from its first page; the numbering as counted.
    rig.result = QDialog::Accepted;
    const QString file = rig.next(QStringLiteral("a5"));
    // The accepted setup chooses A5, and printing goes to the a5 file set just before.
    rig.answer = [](QPrintDialog &dlg) { dlg.printer()->setPageSize(QPageSize(QPageSize::A5)); };
    rig.form.actPrintSetup->trigger();
    const RichPages *pages = rig.form.Book.Pages(3);
    ASSERT_NE(pages, nullptr);
    // A5 is 148 x 210 mm, measured with paperSize at 25.4 dots per inch.
    EXPECT_NEAR(pages->paperSize(25.4).width(), 148, 0.5);
    EXPECT_NEAR(pages->paperSize(25.4).height(), 210, 0.5);
    const int a5Pages = rig.form.Book.PageCount(3);
    // A smaller sheet gives the shown part more pages, and the page label counts them.
    EXPECT_GT(a5Pages, a4Pages);
    EXPECT_EQ(rig.form.CurrentPage(), 1);
    EXPECT_EQ(rig.form.lblPages->text(), QStringLiteral("из %1").arg(a5Pages));
    // The first numbers of the later parts stay as they were counted before the paper changed.
    EXPECT_EQ(rig.form.Book.FirstPageNumber(4), fourth);
    EXPECT_EQ(rig.form.Book.FirstPageNumber(5), fifth);
    // The note is not shown yet, so it is still laid out on A4.
    EXPECT_NEAR(rig.form.Book.Pages(2)->paperSize(25.4).width(), 210, 0.5); // not shown yet
    // The section prints on A5 sheets; the next part shown takes A5 too.
    rig.answer = nullptr;
    // No dialog opens here. The kept printer prints the section to the same a5 file, and pdfinfo
    // must report A5 sheets.
    rig.form.actPrintCurrentSection->trigger();
    const QString info = run(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(info.contains(QStringLiteral("(A5)"))) << info.toStdString();
    EXPECT_EQ(pdfPages(file).size(), a5Pages);
    // Showing the note lays it out again on the kept paper.
    rig.form.ts->setCurrentIndex(1);
    EXPECT_NEAR(rig.form.Book.Pages(2)->paperSize(25.4).width(), 148, 0.5);
    // The current page of all parts is the shown one, counted on the sheets as they are now.
    rig.form.ts->setCurrentIndex(3);
    // Tab index 3 is the calendar plan. The kept printer is redirected to a new file and set to
    // print the current page.
    const QString current = rig.next(QStringLiteral("current"));
    ASSERT_NE(rig.form.KeptPrinter(), nullptr);
    rig.form.KeptPrinter()->setOutputFileName(current);
    rig.form.KeptPrinter()->setPrintRange(QPrinter::CurrentPage);
    // Printing all with a current-page range prints only the shown calendar page, numbered with
    // the remembered running number.
    rig.form.actPrintAll->trigger();
    EXPECT_EQ(pdfPages(current), QStringList({QStringLiteral("Календарный план [%1] L").arg(fourth)}));
}

TEST(PrintPreview, ChosenPrinterIsKept)
{
    if (popplerMissing())
        GTEST_SKIP() << "poppler-utils is not installed";
    PrintRig rig;
    ASSERT_TRUE(rig.load());
    // The file chosen in the one setup dialog receives every later print, and each print
    // overwrites it.
    const QString kept = rig.next(QStringLiteral("kept"));
    // Two collated copies chosen in setup must apply to every command that follows.
    rig.answer = [](QPrintDialog &dlg) {
        dlg.printer()->setCopyCount(2);
        dlg.printer()->setCollateCopies(true);
    };
    rig.form.actPrintSetup->trigger();
    rig.form.GoToPage(2);
    ASSERT_EQ(rig.dialogs, 1);
    ASSERT_NE(rig.form.KeptPrinter(), nullptr);
    // Print setup does not offer a current page, and its accept button reads "OK" because choosing
    // prints nothing.
    EXPECT_FALSE(rig.offeredCurrent);
    EXPECT_EQ(rig.offeredAccept, QStringLiteral("OK")); // the choice prints nothing
    // Each command prints at once on the kept printer, with its copies.
    rig.form.actPrintCurrentPage->trigger();
    // Page 2 of the note, twice, without a new dialog.
    EXPECT_EQ(pdfPages(kept), QStringList({QStringLiteral("Записка 2 [3]"), QStringLiteral("Записка 2 [3]")}));
    rig.form.actPrintCurrentSection->trigger();
    // The three note pages twice give 6 pages, and all seven pages twice give 14.
    EXPECT_EQ(pdfPages(kept).size(), 6);
    rig.form.actPrintAll->trigger();
    EXPECT_EQ(pdfPages(kept).size(), 14);
    EXPECT_EQ(rig.dialogs, 1);
    // Choosing again starts from the kept printer; cancelling keeps it as it was.
    rig.next(QStringLiteral("other"));
    // Cancelling the second setup must leave the kept printer as it was.
    rig.result = QDialog::Rejected;
    rig.answer = nullptr;
    QPrinter *before = rig.form.KeptPrinter();
    rig.form.actPrintSetup->trigger();
    EXPECT_EQ(rig.dialogs, 2);
    // The dialog is offered the kept printer's file, not the new one from next().
    EXPECT_EQ(rig.offeredFile, kept);
    // The same printer object is kept, not replaced by one from the cancelled dialog.
    EXPECT_EQ(rig.form.KeptPrinter(), before);
}

} // namespace
