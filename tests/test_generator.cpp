// The page generator's base: styles, placeholder replacement, the template
// table model and its expansion; the rich-text helpers it stands on.
#include "RichText/NativeStream.h"
#include "RichText/RichDump.h"
#include "generator_testutil.h"
#include "testutil.h"
#include "uPlanElement.h"
#include "uRVGenerators.h"
#include "uRVUtils.h"
#include "uZvRVUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextTable>
#include <gtest/gtest.h>

using gentest::cellText;
using testutil::MessageBoxRecorder;

namespace {

// A template: text, a table whose rows hold the given first-cell texts, text after.
RichTable buildTemplate(RichDocument &d, const QStringList &rowWords, int cols = 3)
{
    // The template goes into the document's root after whatever it already holds. The callers here
    // pass a fresh generator's editor, whose root is empty, so the opening text becomes item 0.
    RichData r = d.root();
    r.addText(QStringLiteral("Перед таблицей"), 0, 0);
    // Rows follow rowWords one to one. So the number of words sets the template's height, which
    // the short-template test uses: three words give a three-row table, below the four rows
    // expansion demands.
    RichTable t = r.addTable(int(rowWords.size()), cols);
    for (int i = 0; i < rowWords.size(); ++i)
        for (int c = 0; c < cols; ++c)
            t.cell(i, c).setText(0, c == 0 ? rowWords[i] : QStringLiteral("r%1c%2").arg(i).arg(c));
    // The closing paragraph keeps the table from being the root's last item. The case where the
    // template table ends the document is tested on its own.
    r.addText(QStringLiteral("После таблицы"), 0, 0);
    return t;
}

QString allText(RichDocument &d)
{
    // This is the plain text of the Qt document behind the model. It serves tests that care only
    // about the characters, not how they split into items or styles.
    return d.qt()->toPlainText();
}

std::unique_ptr<TPlanElement> makeElement(const QString &title, uint8_t kind, int level)
{
    // The caller owns the element and must keep it alive as long as a generator's PlanElement
    // points at it.
    auto e = std::make_unique<TPlanElement>();
    e->Title = title;
    e->Kind = kind;
    e->Level = level;
    return e;
}

TPlanElement *addChild(TPlanElement *parent, const QString &title)
{
    // A child's kind is one above its parent's, capped at 3, and its level is one deeper.
    auto e = makeElement(title, uint8_t(qMin(parent->Kind + 1, 3)), parent->Level + 1);
    e->Parent = parent;
    // Index counts from one: the first child added gets 1, the second 2.
    e->Index = parent->Children.Count() + 1;
    TPlanElement *raw = e.get();
    // Ownership passes to the parent's Children list. The raw pointer is taken before release, so
    // the returned pointer stays valid as long as the parent lives.
    parent->Children.Add(e.release());
    return raw;
}

} // namespace

TEST(Generator, StylesKeepTheirIndicesAcrossGenerations)
{
    TRvUMKGenerator g;
    ASSERT_EQ(g.DefaultTextMax, 5);
    ASSERT_EQ(g.DefaultParaMax, 1);
    // Each round adds a different foreign text and paragraph style before Prepare. Both rounds
    // then see the same fixed tables, so Prepare rebuilds the style lists rather than appending to
    // what the editor held.
    for (int round = 0; round < 2; ++round) {
        RichTextStyle foreign;
        foreign.fontName = QStringLiteral("Arial");
        foreign.size = 17 + round;
        g.Editor->addTextStyle(foreign);
        RichParaStyle fp;
        fp.align = 2;
        fp.leftIndent = 30;
        g.Editor->addParaStyle(fp);
        g.Prepare();
        const auto &ts = g.Editor->textStyles();
        const auto &ps = g.Editor->paraStyles();
        // There are 14 text styles and 5 paragraph styles in both rounds. If Prepare kept the
        // foreign styles, the second round would count more.
        ASSERT_EQ(ts.size(), 14);
        ASSERT_EQ(ps.size(), 5);
        EXPECT_EQ(ts[TRvUMKGenerator::tsHeader].name, QStringLiteral("Header"));
        EXPECT_TRUE(ts[TRvUMKGenerator::tsHeader].bold);
        EXPECT_EQ(ts[TRvUMKGenerator::tsNormal].size, 11);
        EXPECT_TRUE(ts[TRvUMKGenerator::tsNormalItalic].italic);
        EXPECT_EQ(ts[TRvUMKGenerator::tsSection].size, 14);
        EXPECT_EQ(ts[TRvUMKGenerator::tsSection].fontName, QStringLiteral("Times New Roman"));
        EXPECT_EQ(ps[TRvUMKGenerator::psLeftKeep].align, 0);
        EXPECT_EQ(ps[TRvUMKGenerator::psCenterKeep].align, 1);
        EXPECT_EQ(ps[TRvUMKGenerator::psJustifyKeep].align, 3);
        EXPECT_TRUE(ps[TRvUMKGenerator::psJustifyKeep].keepTogether);
        // Prepare also leaves the document with no items.
        EXPECT_EQ(g.Editor->root().count(), 0);
    }
}

TEST(Generator, ReplaceAllIgnoresCaseSearchesCellsAndResumesAfterTheValue)
{
    TRvUMKGenerator g;
    RichData r = g.Editor->root();
    r.addText(QStringLiteral("Программа {у1} и {У1}"), 0, 0);
    RichTable t = r.addTable(1, 2);
    t.cell(0, 1).setText(0, QStringLiteral("[{У1}]"));
    r.addText(QStringLiteral("конец"), 0, 0);

    // The value holds the placeholder itself: replaced once per occurrence, no loop.
    g.ReplaceAll(QStringLiteral("{У1}"), QStringLiteral("x{У1}x"));
    // Both spellings of the placeholder are replaced, so the search ignores case. The search
    // resumes after each inserted value, so the "{У1}" inside "x{У1}x" is never replaced again and
    // the call ends.
    EXPECT_EQ(r.text(0), QStringLiteral("Программа x{У1}x и x{У1}x"));
    EXPECT_EQ(cellText(t, 0, 1), QStringLiteral("[x{У1}x]"));

    // An empty value deletes each match. A lowercase pattern still matches the uppercase text.
    g.ReplaceAll(QStringLiteral("x{у1}x"), QString());
    EXPECT_EQ(r.text(0), QStringLiteral("Программа  и "));
    EXPECT_EQ(cellText(t, 0, 1), QStringLiteral("[]"));
    // The text after the table is untouched, so the search walks through the table's cells and on
    // past it.
    EXPECT_EQ(r.text(r.count() - 1), QStringLiteral("конец"));
}

TEST(Generator, MultiLineValuesBecomeParagraphsInThePlaceholdersFormat)
{
    TRvUMKGenerator g;
    RichData r = g.Editor->root();
    r.addText(QStringLiteral("Описание: "), 0, 0);
    // The placeholder is its own bold run, continuing the paragraph of "Описание: ", as the period
    // after it does.
    r.addText(QStringLiteral("{У1-ОПИСАНИЕ}"), TRvUMKGenerator::tsNormalBold, 0, false);
    r.addText(QStringLiteral("."), 0, 0, false);
    g.ReplaceAll(QStringLiteral("{У1-Описание}"), QStringLiteral("первая\r\nвторая\nтретья"));
    // The value's three lines, split at both "\r\n" and "\n", give 5 items: "Описание: ",
    // "первая", "вторая", "третья", ".". The first line stays in the existing paragraph, and each
    // later line starts a new one in the placeholder's bold style.
    ASSERT_EQ(r.count(), 5) << qPrintable(richDumpItems(r));
    EXPECT_EQ(r.text(1), QStringLiteral("первая"));
    EXPECT_EQ(r.textStyle(1), int(TRvUMKGenerator::tsNormalBold));
    EXPECT_TRUE(r.startsPara(2));
    EXPECT_EQ(r.text(2), QStringLiteral("вторая"));
    EXPECT_EQ(r.text(3), QStringLiteral("третья"));
    EXPECT_EQ(r.textStyle(3), int(TRvUMKGenerator::tsNormalBold));
    // The period after the placeholder joins the last line's paragraph instead of starting its
    // own.
    EXPECT_FALSE(r.startsPara(4));
    EXPECT_EQ(r.text(4), QStringLiteral("."));
}

TEST(Generator, PlaceholderWithTwoFormatsIsNotReplaced)
{
    TRvUMKGenerator g;
    RichData r = g.Editor->root();
    r.addText(QStringLiteral("{Им"), 0, 0);
    // "{Им" and "я}" are runs of different styles. A placeholder spread over two formats is not
    // found, so the text stays as written.
    r.addText(QStringLiteral("я}"), TRvUMKGenerator::tsHeader, 0, false);
    g.ReplaceList({QStringLiteral("{Имя}")}, {QStringLiteral("Иван")});
    EXPECT_EQ(allText(*g.Editor), QStringLiteral("{Имя}"));
}

TEST(Generator, ReplaceListGoesInListOrderAndSearchesEarlierValues)
{
    TRvUMKGenerator g;
    g.Editor->root().addText(QStringLiteral("{У1} / {Имя}"), 0, 0);
    TReplacePairs p;
    // AddPair appends to the parallel Names and Values lists. Pairs are applied in list order, so
    // "{У1}" becomes "Курс {Имя}" first, and the later "{Имя}" pair then also replaces the copy
    // inside that value.
    TRvUMKGenerator::AddPair(p, QStringLiteral("{У1}"), QStringLiteral("Курс {Имя}"));
    TRvUMKGenerator::AddPair(p, QStringLiteral("{Имя}"), QStringLiteral("Анна"));
    g.ReplaceList(p.Names, p.Values);
    EXPECT_EQ(allText(*g.Editor), QStringLiteral("Курс Анна / Анна"));
}

TEST(Generator, ModelTableTakesTheFirstTopLevelTable)
{
    TRvUMKGenerator g;
    RichData r = g.Editor->root();
    r.addText(QStringLiteral("до"), 0, 0);
    RichTable first = r.addTable(3, 3);
    // The nested table sits inside the first table's cell and a 5x5 table follows the first.
    // FindTable must return the first top-level table, not either of these.
    RichTable nested = first.cell(0, 0).addTable(1, 1);
    nested.cell(0, 0).setText(0, QStringLiteral("вложенная"));
    // Row 1's cells in columns 0 and 1 become one, so (1,1) is covered. Its model cell gets no
    // data and no RESERVED_WORD parameter.
    first.merge(1, 0, 1, 2);
    // The surrounding spaces are kept, because the model stores a cell's first text untrimmed.
    first.cell(1, 0).setText(0, QStringLiteral(" ФАЗА "));
    first.cell(2, 2).setText(0, QStringLiteral("ВРЕМЯ"));
    r.addText(QStringLiteral("между"), 0, 0);
    r.addTable(5, 5); // a second table after the first

    const RichTable found = g.FindTable();
    ASSERT_TRUE(found == first);
    g.ModelTable(found);
    TZvRVTable &m = *g.Table;
    // The model writes ROWS and COLUMNS on the table's props, and zero-based ROW and COLUMN on
    // each row and cell.
    EXPECT_EQ(m.Props.GetInt(QStringLiteral("ROWS")), 3);
    EXPECT_EQ(m.Props.GetInt(QStringLiteral("COLUMNS")), 3);
    ASSERT_EQ(m.Count(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(m.Row(row)->Props.GetInt(QStringLiteral("ROW")), row);
        ASSERT_EQ(m.Row(row)->Count(), 3);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(m.Row(row)->Cell(c)->GetInt(QStringLiteral("COLUMN")), c);
            EXPECT_EQ(m.Row(row)->Cell(c)->GetInt(QStringLiteral("ROW")), row);
        }
    }
    // A nested table as first item: no word; a covered cell: no data; no trimming.
    EXPECT_TRUE(m.Row(0)->Cell(0)->CellData.isValid());
    EXPECT_EQ(m.Row(0)->Cell(0)->GetValue(QStringLiteral("RESERVED_WORD")), QString());
    EXPECT_FALSE(m.Row(1)->Cell(1)->CellData.isValid());
    EXPECT_EQ(m.Row(1)->Cell(1)->Params().IndexOfName(QStringLiteral("RESERVED_WORD")), -1);
    EXPECT_EQ(m.Row(1)->Cell(0)->GetValue(QStringLiteral("RESERVED_WORD")), QStringLiteral(" ФАЗА "));
    EXPECT_EQ(m.Row(2)->Cell(2)->GetValue(QStringLiteral("RESERVED_WORD")), QStringLiteral("ВРЕМЯ"));
    // Clear empties the rows and drops the reference to the document's table item.
    m.Clear();
    EXPECT_EQ(m.Count(), 0);
    EXPECT_FALSE(m.TableItem.isValid());
}

TEST(Generator, ExpansionKeepsHeadingsAndTextAndPutsTheTableAtTheEnd)
{
    TRvUMKGenerator g;
    // A programme with two child sections makes expansion call the callback once per child, in
    // order.
    auto prog = makeElement(QStringLiteral("Программа"), pekProgramme, 1);
    addChild(prog.get(), QStringLiteral("Раздел А"));
    addChild(prog.get(), QStringLiteral("Раздел Б"));
    g.PlanElement = prog.get();

    // Four template rows, each with a distinct word in column 0. The generated table starts from
    // the template's first two rows.
    RichTable t = buildTemplate(*g.Editor, {QStringLiteral("Шапка 1"), QStringLiteral("Шапка 2"),
                                            QStringLiteral("Раздел"), QStringLiteral("Тема")});
    // Header cells (0,1) and (0,2) are merged. The generated table keeps the merge, so (0,2) is
    // covered there too.
    t.merge(0, 1, 1, 2);
    RichCellProps cp;
    cp.color = QColor(102, 255, 255);
    cp.vAlign = 1;
    cp.bestWidth = -20;
    // Colour, vertical alignment and width go on cell (1,0). The generated cell must compare
    // equal, so all three are copied.
    t.setCellProps(1, 0, cp);
    RichData r = g.Editor->root();
    // A second table and a tail paragraph after the template stay where they are. The generated
    // table goes to the document's end, not to the template's place.
    RichTable other = r.addTable(1, 1);
    other.cell(0, 0).setText(0, QStringLiteral("вторая таблица"));
    r.addText(QStringLiteral("Хвост"), 0, 0);

    // The merged cell's text is read before expansion, while the template still exists, for
    // comparison afterwards.
    const QString merged = cellText(t, 0, 1);
    g.ModelTable(g.FindTable());
    std::vector<std::pair<QString, int>> calls;
    // The callback gets the element and the generated table's row index for it; the first call
    // gets row 2. It appends that row itself through GeneratedTable and writes the title into
    // column 1.
    const bool ok = g.ExpandModelledTable(QStringLiteral("шаблон.rtf"), 2, [&](TPlanElement *e, int row) {
        calls.emplace_back(e->Title, row);
        RichTable gt = g.GeneratedTable();
        const int n = gt.appendRow();
        gt.cell(n, 1).setText(0, e->Title);
    });
    ASSERT_TRUE(ok);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(QStringLiteral("Раздел А"), 2));
    EXPECT_EQ(calls[1].first, QStringLiteral("Раздел Б"));
    // After expansion the model table is emptied.
    EXPECT_EQ(g.Table->Count(), 0);

    // до, после, the second table, Хвост, the generated table.
    ASSERT_EQ(r.count(), 5) << qPrintable(richDumpItems(r));
    EXPECT_EQ(r.text(0), QStringLiteral("Перед таблицей"));
    EXPECT_EQ(r.text(1), QStringLiteral("После таблицы"));
    ASSERT_EQ(r.kind(2), RichItemKind::Table);
    EXPECT_EQ(cellText(r.table(2), 0, 0), QStringLiteral("вторая таблица"));
    EXPECT_EQ(r.text(3), QStringLiteral("Хвост"));
    ASSERT_EQ(r.kind(4), RichItemKind::Table);
    RichTable gen = r.table(4);
    // The generated table has two copied template rows plus the two rows the callback appended: 4
    // in all.
    ASSERT_EQ(gen.rows(), 4);
    ASSERT_EQ(gen.cols(), 3);
    EXPECT_EQ(cellText(gen, 0, 0), QStringLiteral("Шапка 1"));
    EXPECT_TRUE(gen.isCovered(0, 2));
    EXPECT_EQ(cellText(gen, 0, 1), merged);
    EXPECT_EQ(cellText(gen, 1, 2), QStringLiteral("r1c2"));
    EXPECT_TRUE(gen.cellProps(1, 0) == cp);
    EXPECT_EQ(cellText(gen, 2, 1), QStringLiteral("Раздел А"));
    EXPECT_EQ(cellText(gen, 3, 1), QStringLiteral("Раздел Б"));
    // Appended rows hold only what the callback wrote; column 0 stays empty.
    EXPECT_EQ(cellText(gen, 3, 0), QString());
}

TEST(Generator, TemplateAsLastItemYieldsTheTableInItsPlace)
{
    TRvUMKGenerator g;
    RichData r = g.Editor->root();
    r.addText(QStringLiteral("Заголовок"), 0, 0);
    RichTable t = r.addTable(4, 2);
    t.cell(0, 0).setText(0, QStringLiteral("Шапка"));
    g.ModelTable(g.FindTable());
    // With nothing after the template, the generated table takes its place as the root's last
    // item. Here it holds only the template's first row, since the callback adds none.
    ASSERT_TRUE(g.ExpandModelledTable(QStringLiteral("x.rtf"), 3, [](TPlanElement *, int) {}));
    ASSERT_EQ(r.count(), 2) << qPrintable(richDumpItems(r));
    EXPECT_EQ(r.text(0), QStringLiteral("Заголовок"));
    ASSERT_EQ(r.kind(1), RichItemKind::Table);
    EXPECT_EQ(r.table(1).rows(), 1);
    EXPECT_EQ(cellText(r.table(1), 0, 0), QStringLiteral("Шапка"));
}

TEST(Generator, TooShortTemplateTableIsRefusedWithItsFileName)
{
    // Each height from 1 to 3 is below the four rows expansion requires.
    for (int rows : {1, 2, 3}) {
        MessageBoxRecorder rec;
        TRvUMKGenerator g;
        auto prog = makeElement(QStringLiteral("П"), pekProgramme, 1);
        addChild(prog.get(), QStringLiteral("Р"));
        g.PlanElement = prog.get();
        QStringList words;
        for (int i = 0; i < rows; ++i)
            words << QStringLiteral("w%1").arg(i);
        buildTemplate(*g.Editor, words);
        // The dump taken before expansion shows that a refused expansion leaves the document
        // exactly as it was.
        const QString before = richDump(*g.Editor);
        g.ModelTable(g.FindTable());
        bool called = false;
        EXPECT_FALSE(g.ExpandModelledTable(QStringLiteral("/t/короткий.rtf"), 3,
                                           [&](TPlanElement *, int) { called = true; }));
        EXPECT_FALSE(called);
        EXPECT_EQ(g.Table->Count(), 0);
        EXPECT_EQ(richDump(*g.Editor), before);
        // Exactly one error box is shown, with the template path after a CRLF. The callback is
        // never called and the model is cleared.
        ASSERT_EQ(rec.Requests.size(), 1u);
        EXPECT_EQ(rec.Requests[0].Type, mtError);
        EXPECT_EQ(rec.Requests[0].Text,
                  QStringLiteral("Таблица шаблона должна содержать не менее 4 строк: \r\n/t/короткий.rtf"));
    }
}

TEST(Generator, LoadTemplateReportsMissingAndUnreadableFiles)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("нет.rtf"));
    const QString text = dir.filePath(QStringLiteral("текст.rtf"));
    testutil::writeFile(text, "plain text, no rtf");
    const QString zero = dir.filePath(QStringLiteral("zero.rtf"));
    // A link to a device under a file's name. The expected message says a device cannot be read.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString huge = dir.filePath(QStringLiteral("huge.rtf"));
    {
        QFile f(huge);
        // resize extends the file without writing data, so it reports 100 MB while using little
        // disk. The message states that size against the 64 MB read limit.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(100LL * 1024 * 1024)); // sparse
    }
    struct Case {
        QString file;
        QString message;
    } cases[] = {
        {missing, QStringLiteral("Файл не найден: \r\n") + missing},
        {dir.path(), QStringLiteral("Файл не найден: \r\n") + dir.path()},
        {text, QStringLiteral("Ошибка загрузки RTF-файла: \r\n") + text},
        {zero, QStringLiteral("Не удалось прочитать шаблон: \r\n") + zero +
                   QStringLiteral("\r\nЭто устройство, а не файл: его нельзя прочитать.")},
        {huge, QStringLiteral("Не удалось прочитать шаблон: \r\n") + huge +
                   QStringLiteral("\r\nФайл слишком большой: 100 МБ, а читаются файлы не больше 64 МБ.")},
    };
    for (const Case &c : cases) {
        // Each case gets its own recorder and generator, so exactly one message per case is
        // counted.
        MessageBoxRecorder rec;
        TRvUMKGenerator g;
        // ExpandTemplateTable loads the file before expanding. Every load failure is reported once
        // as an error and leaves the model table empty.
        EXPECT_FALSE(g.ExpandTemplateTable(c.file, 2, [](TPlanElement *, int) {}));
        ASSERT_EQ(rec.Requests.size(), 1u);
        EXPECT_EQ(rec.Requests[0].Text, c.message);
        EXPECT_EQ(rec.Requests[0].Type, mtError);
        EXPECT_EQ(g.Table->Count(), 0);
    }
}

TEST(Generator, FillCellAndCopyCellProperties)
{
    RichDocument d;
    RichTable t = d.root().addTable(2, 2);
    // The CRLF splits the value into two paragraphs. The first takes paragraph style 1 and text
    // style 1; the second starts a paragraph in style 0. Width -16, vertical alignment 1 and the
    // colour land in the cell's props.
    FillCell(t, 0, 1, QStringLiteral("Количество\r\nчасов"), 1, 1, 0, -16, QColor(102, 255, 255), 1);
    const RichData c = t.cell(0, 1);
    ASSERT_EQ(c.count(), 2) << qPrintable(richDumpItems(c));
    EXPECT_EQ(c.text(0), QStringLiteral("Количество"));
    EXPECT_EQ(c.paraStyle(0), 1);
    EXPECT_EQ(c.textStyle(0), 1);
    EXPECT_TRUE(c.startsPara(1));
    EXPECT_EQ(c.paraStyle(1), 0);
    const RichCellProps p = t.cellProps(0, 1);
    EXPECT_EQ(p.bestWidth, -16);
    EXPECT_EQ(p.vAlign, 1);
    EXPECT_EQ(p.color, QColor(102, 255, 255));

    // An empty value still leaves the cell one item, in paragraph style 1, and a width of 0 is
    // stored as given.
    FillCell(t, 0, 0, QString(), 1, 1, 1, 0, Qt::white, 2);
    EXPECT_EQ(t.cell(0, 0).count(), 1);
    EXPECT_EQ(t.cell(0, 0).paraStyle(0), 1);
    EXPECT_EQ(t.cellProps(0, 0).bestWidth, 0);

    // Only the look is copied: props equal the source's, but the target's text stays empty.
    CopyCellProperties(t.cell(0, 1), t.cell(1, 0));
    EXPECT_TRUE(t.cellProps(1, 0) == p);
    EXPECT_EQ(t.cell(1, 0).text(0), QString()); // the look only
}

// A value written straight into an empty cell ends as adding it as a paragraph and
// joining that to the cell's one leaves it, down to Qt's formats; a cell that is
// not empty is left to that way.
TEST(Generator, FillEmptyCellMatchesAddingAndJoining)
{
    // The values cover empty text, one line, CRLF, a leading LF, a trailing CR, a lone LF and Qt's
    // paragraph separator character.
    const QString values[] = {QString(), QStringLiteral("5 ч"), QStringLiteral("Раздел\r\nпродолжение"),
                              QStringLiteral("\nпосле разрыва"), QStringLiteral("до разрыва\r"),
                              QStringLiteral("\n"), QStringLiteral("a") + QChar::ParagraphSeparator + QStringLiteral("b")};
    // For each block in the cell, this gathers its text, block format, block char format and every
    // fragment's char format from Qt. So the comparison catches format differences that the
    // model's item dump does not show.
    const auto blocks = [](const RichTable &t, int c) {
        QList<std::tuple<QString, QTextBlockFormat, QTextCharFormat, QList<QTextCharFormat>>> out;
        const QTextTableCell cell = t.qtTable()->cellAt(0, c);
        for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
            const QTextBlock b = it.currentBlock();
            QList<QTextCharFormat> runs;
            for (QTextBlock::iterator f = b.begin(); !f.atEnd(); ++f)
                runs << f.fragment().charFormat();
            out.append({b.text(), b.blockFormat(), b.charFormat(), runs});
        }
        return out;
    };
    for (const QString &v : values) {
        RichDocument d;
        d.addTextStyle(RichTextStyle{});
        RichTable t = d.root().addTable(1, 3);
        RichData joined = t.cell(0, 0);
        // Cell 0 is the reference: the value is added as a new paragraph and then joined to the
        // cell's one initial item.
        joined.addText(v, 6, 1, true);
        JoinParagraphAt(joined, 1, true);
        // Cell 1 is filled directly and must end with identical items and identical Qt formats.
        ASSERT_TRUE(FillEmptyCell(t.cell(0, 1), v, 6, 1, 6));
        EXPECT_EQ(richDumpItems(t.cell(0, 1)), richDumpItems(t.cell(0, 0))) << qPrintable(v);
        EXPECT_TRUE(blocks(t, 1) == blocks(t, 0)) << qPrintable(v);
        t.cell(0, 2).setText(0, QStringLiteral("занято"));
        // A cell that already holds text is refused and keeps its text.
        EXPECT_FALSE(FillEmptyCell(t.cell(0, 2), v, 6, 1, 6));
        EXPECT_EQ(t.cell(0, 2).text(0), QStringLiteral("занято"));
    }
}

TEST(RVUtils, JoinParagraphAtRefusesWhatCannotBeJoined)
{
    RichDocument d;
    RichData r = d.root();
    r.addText(QStringLiteral("a"), 0, 0);
    r.addTable(1, 1);
    r.addText(QStringLiteral("b"), 0, 0);
    r.addText(QStringLiteral("c"), 0, 0, false);
    // The dump taken before shows that each refused join changes nothing.
    const QString before = richDump(d);
    // Item 0 has no item before it to join to.
    EXPECT_FALSE(JoinParagraphAt(r, 0, true));
    EXPECT_FALSE(JoinParagraphAt(r, 2, true));  // after a table
    EXPECT_FALSE(JoinParagraphAt(r, 1, true));  // a table
    EXPECT_FALSE(JoinParagraphAt(r, 2, false)); // "c" continues already
    EXPECT_FALSE(JoinParagraphAt(r, 3, false)); // past the end
    EXPECT_EQ(richDump(d), before);
}

TEST(RVUtils, JoinLeavesOneParagraphInTheValuesStyle)
{
    for (const QString &value : {QStringLiteral("3 ч"), QString()}) {
        RichDocument d;
        // addTextStyle returns the new style's index, used as the value's text style.
        const int bold = d.addTextStyle([] {
            RichTextStyle s;
            s.bold = true;
            return s;
        }());
        RichTable t = d.root().addTable(1, 1);
        RichData cell = t.cell(0, 0);
        // A new table cell already holds one empty item, so the added value lands at index n.
        const int n = cell.count();
        ASSERT_EQ(n, 1);
        cell.addText(value, bold, 1, true);
        // Joining the value's paragraph into the cell's initial empty one leaves a single item
        // with the value's text and styles. This holds for a non-empty and an empty value alike.
        ASSERT_TRUE(JoinParagraphAt(cell, n, true));
        ASSERT_EQ(cell.count(), 1) << qPrintable(richDumpItems(cell));
        EXPECT_EQ(cell.text(0), value);
        EXPECT_EQ(cell.textStyle(0), bold);
        EXPECT_EQ(cell.paraStyle(0), 1);
    }
}

TEST(RVUtils, JoinMergesRunsOfTheSameStyle)
{
    RichDocument d;
    RichData r = d.root();
    r.addText(QStringLiteral("один"), 2, 0);
    // Both runs use text style 2 but sit in different paragraph styles. After the join they merge
    // into one item "один два", keeping the first paragraph's style 0.
    r.addText(QStringLiteral(" два"), 2, 1);
    ASSERT_TRUE(JoinParagraphAt(r, 0, false));
    ASSERT_EQ(r.count(), 1) << qPrintable(richDumpItems(r));
    EXPECT_EQ(r.text(0), QStringLiteral("один два"));
    EXPECT_EQ(r.paraStyle(0), 0);
}

TEST(RVUtils, LoadStreamToViewTakesNativeStreamsAndPlainText)
{
    RichDocument src;
    src.root().addText(QStringLiteral("Раз"), 1, 1);
    src.root().addTable(2, 2).cell(1, 1).setText(0, QStringLiteral("Два"));
    // The source, with styled text and a table, is written as a native stream, then loaded back
    // into another document.
    const QByteArray native = NativeStream::write(src);

    RichDocument v;
    // The old content must be replaced, not kept: after loading, the dumps match exactly.
    v.root().addText(QStringLiteral("старое"), 0, 0);
    ASSERT_TRUE(LoadStreamToView(v, native, true));
    EXPECT_EQ(richDump(v), richDump(src));

    // With the flag false the bytes are read as plain text, and the CRLF splits them into two
    // paragraphs.
    ASSERT_TRUE(LoadStreamToView(v, QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\r\nline 2"), false));
    ASSERT_EQ(v.root().count(), 2);
    EXPECT_EQ(v.root().text(0), QStringLiteral("Привет"));
    EXPECT_EQ(v.root().text(1), QStringLiteral("line 2"));
}

TEST(RVUtils, MoveCaretToEndAfterATable)
{
    RichDocument d;
    d.root().addText(QStringLiteral("x"), 0, 0);
    RichTable t = d.root().addTable(2, 2);
    // The table is the last item. The caret lands in root data on item 1, the table, at offset 1,
    // with the Qt cursor past the table's last position.
    MoveCaretToEnd(d);
    const RichPos p = d.caretPos();
    EXPECT_FALSE(p.data.isCell());
    EXPECT_EQ(p.item, 1);
    EXPECT_EQ(p.offset, 1);
    EXPECT_GT(d.cursor().position(), t.qtTable()->lastPosition());
}

TEST(ZvRVUtils, GetTableAtCaret)
{
    RichDocument d;
    d.root().addText(QStringLiteral("x"), 0, 0);
    RichTable t = d.root().addTable(2, 3);
    RichTable inner = t.cell(1, 2).addTable(1, 2);
    RichTable found;
    // The -5 values show that a failed lookup leaves row and column untouched.
    int row = -5, col = -5;
    // A caret in root text is in no table.
    d.setCaret(RichPos{d.root(), 0, 1});
    EXPECT_FALSE(GetTableAtCaret(d, found, row, col));
    EXPECT_EQ(row, -5);
    d.setCaret(RichPos{t.cell(1, 1), 0, 0});
    ASSERT_TRUE(GetTableAtCaret(d, found, row, col));
    EXPECT_TRUE(found == t);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 1);
    // In a nested table, the innermost table holding the caret is returned.
    d.setCaret(RichPos{inner.cell(0, 1), 0, 0});
    ASSERT_TRUE(GetTableAtCaret(d, found, row, col));
    EXPECT_TRUE(found == inner);
    EXPECT_EQ(col, 1);
}

TEST(ZvRVUtils, SplitTableAtRowRefusesBadRowsAndMergesAcross)
{
    RichDocument d;
    RichTable t = d.root().addTable(3, 2);
    // Rows 0 and 1 of column 1 are merged, so a split at row 1 would cut the merge. Rows 0, 3 and
    // -1 leave no row on one side. All four are refused.
    t.merge(0, 1, 2, 1);
    const QString before = richDump(d);
    for (int row : {0, 3, -1, 1})
        EXPECT_FALSE(SplitTableAtRow(d, t, row, true)) << row;
    EXPECT_EQ(richDump(d), before);
    // Row 2 is below the merge, so the split works. With false no paragraph goes between the
    // parts, and the root holds just the two tables.
    EXPECT_TRUE(SplitTableAtRow(d, t, 2, false));
    EXPECT_EQ(d.root().count(), 2);
}

TEST(ZvRVUtils, SplitThreeRowsAtOneAndUndoAtOnce)
{
    RichDocument d;
    RichData r = d.root();
    r.addText(QStringLiteral("до"), 0, 0);
    RichTable t = r.addTable(3, 2);
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 2; ++c)
            t.cell(row, c).setText(0, QStringLiteral("%1:%2").arg(row).arg(c));
    // A second paragraph in cell (2,0) checks that a cell with several paragraphs moves whole;
    // cellText joins them with "|".
    t.cell(2, 0).addText(QStringLiteral("второй абзац"), 1, 1);
    RichCellProps cp;
    cp.color = Qt::yellow;
    t.setCellProps(1, 1, cp);
    r.addText(QStringLiteral("после"), 0, 0);
    const QString beforeHtml = d.qt()->toHtml();
    // Clearing the undo stacks leaves only the split's steps, so one undo that empties the stack
    // proves the split was one step.
    d.qt()->clearUndoRedoStacks();

    ASSERT_TRUE(SplitTableAtRow(d, t, 1, true));
    ASSERT_EQ(r.count(), 5) << qPrintable(richDumpItems(r));
    EXPECT_EQ(r.table(1).rows(), 1);
    EXPECT_EQ(cellText(r.table(1), 0, 1), QStringLiteral("0:1"));
    // With true, a paragraph holding a space goes between the parts, and the caret is put at its
    // end, offset 1.
    EXPECT_EQ(r.text(2), QStringLiteral(" "));
    RichTable part = r.table(3);
    ASSERT_EQ(part.rows(), 2);
    EXPECT_EQ(cellText(part, 0, 0), QStringLiteral("1:0"));
    EXPECT_EQ(cellText(part, 1, 0), QStringLiteral("2:0|второй абзац"));
    // Cell (1,1)'s props travel with its row and become the new part's cell (0,1).
    EXPECT_TRUE(part.cellProps(0, 1) == cp);
    EXPECT_EQ(r.text(4), QStringLiteral("после"));
    const RichPos caret = d.caretPos();
    EXPECT_EQ(caret.item, 2);
    EXPECT_EQ(caret.offset, 1);

    // One undo step restores the single table (compared at Qt's level: the
    // model's item cache is not told of undo steps).
    d.qt()->undo();
    // Comparing Qt's HTML checks that the undo restored the single table with its contents and
    // formats.
    EXPECT_EQ(d.qt()->toHtml(), beforeHtml);
    EXPECT_FALSE(d.qt()->isUndoAvailable());
}
