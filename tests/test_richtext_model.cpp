// The document model: items, styles, tables, search, caret, native stream.
#include "RichText/NativeStream.h"
#include "RichText/RichDocument.h"
#include "RichText/RichDump.h"
#include "RichText/RichElements.h"
#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"
#include "qtdump.h"
#include "richtext_util.h"
#include "testutil.h"

#include <QTextTable>
#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

// Encodes each item of a RichData as one letter so a whole item list can be compared as a short
// string: e for empty text, t for other text, p for a picture, T for a table and b for a break.
// For example, a paragraph "a" followed by a table gives "tT".
QString kinds(const RichData &d)
{
    QString s;
    for (int i = 0; i < d.count(); ++i)
        switch (d.kind(i)) {
        // Empty text gets its own letter so that an empty paragraph stays visible in the string
        // instead of reading like any other text item.
        case RichItemKind::Text: s += d.text(i).isEmpty() ? QStringLiteral("e") : QStringLiteral("t"); break;
        case RichItemKind::Picture: s += QStringLiteral("p"); break;
        case RichItemKind::Table: s += QStringLiteral("T"); break;
        case RichItemKind::Break: s += QStringLiteral("b"); break;
        }
    return s;
}

TEST(RichModel, NewDocumentHasDefaultStylesAndNoItems)
{
    RichDocument d;
    // A fresh document is expected to start with six text styles and two paragraph styles. Index 4
    // must be the jump style named "Jump 1", and paragraph style 1 must have align 1.
    EXPECT_EQ(d.textStyles().size(), 6);
    EXPECT_EQ(d.paraStyles().size(), 2);
    EXPECT_EQ(d.textStyles()[4].name, QStringLiteral("Jump 1"));
    EXPECT_TRUE(d.textStyles()[4].jump);
    EXPECT_EQ(d.paraStyles()[1].align, 1);
    EXPECT_EQ(d.root().count(), 0);
    EXPECT_TRUE(d.isEmpty());
}

TEST(RichModel, StructuralBlocksAroundTablesAreNoItems)
{
    struct Case {
        const char *name;
        // Each builder receives the root RichData by value, yet its edits must show up in d.root()
        // afterwards, so a RichData works as a handle onto the document's content rather than as a
        // copy of it.
        std::function<void(RichData)> build;
        const char *expect;
    };
    // The expected strings contain no letters for the blocks Qt places around tables. "runs" gives
    // "tt" from three addText calls: "b" and "c" share text style 1 and do not start a paragraph,
    // so they end up as one item after "a".
    const std::vector<Case> cases = {
        {"table only", [](RichData r) { r.addTable(1, 1); }, "T"},
        {"text then table", [](RichData r) { r.addText("a", 0, 0); r.addTable(1, 1); }, "tT"},
        {"table then text", [](RichData r) { r.addTable(1, 1); r.addText("a", 0, 0); }, "Tt"},
        {"two tables", [](RichData r) { r.addTable(1, 1); r.addTable(2, 2); }, "TT"},
        {"text, empty, table", [](RichData r) { r.addText("a", 0, 0); r.addText("", 0, 0); r.addTable(1, 1); }, "teT"},
        {"empty paragraph", [](RichData r) { r.addText("", 0, 0); }, "e"},
        {"runs", [](RichData r) { r.addText("a", 0, 0); r.addText("b", 1, 0, false); r.addText("c", 1, 0, false); }, "tt"},
        {"pictures and break", [](RichData r) {
             // The second picture is added with false, so it continues the first picture's
             // paragraph. It still counts as its own item, as does the break: "ppb".
             r.addPicture(RichPicture{richtest::pngBytes(), QSizeF(5, 5)}, 0);
             r.addPicture(RichPicture{richtest::pngBytes(), QSizeF(5, 5)}, 0, false);
             r.addBreak(); }, "ppb"},
    };
    for (const Case &c : cases) {
        RichDocument d;
        c.build(d.root());
        EXPECT_EQ(kinds(d.root()), QString::fromLatin1(c.expect)) << c.name;
    }
}

// The tail of a container read from its end is the end of its whole list, through
// tables, tables in cells and plain frames.
TEST(RichModel, TailOfAContainerIsTheEndOfItsWholeList)
{
    struct Case {
        const char *name;
        // Each builder works on a raw cursor over a plain QTextDocument, so the element walk is
        // checked against structures Qt builds itself.
        std::function<void(QTextCursor &)> build;
    };
    const std::vector<Case> cases = {
        {"one paragraph", [](QTextCursor &c) { c.insertText("a"); }},
        {"paragraphs", [](QTextCursor &c) { c.insertText("a"); c.insertBlock(); c.insertText("b"); }},
        {"table last", [](QTextCursor &c) { c.insertText("a"); c.insertTable(2, 2); }},
        {"two tables", [](QTextCursor &c) { c.insertTable(1, 1); c.movePosition(QTextCursor::End); c.insertTable(1, 2); }},
        {"table in a cell", [](QTextCursor &c) {
             // Puts text and a nested table in cell (1,1), then adds text after the outer table.
             // The root list therefore ends in a paragraph while that cell's list ends in a table.
             QTextTable *t = c.insertTable(2, 2);
             QTextCursor in = t->cellAt(1, 1).firstCursorPosition();
             in.insertText("x");
             in.insertTable(1, 1);
             c.movePosition(QTextCursor::End);
             c.insertText("end"); }},
        {"plain frame last", [](QTextCursor &c) {
             c.insertText("a");
             // A frame with a default QTextFrameFormat is a plain frame, not a table. It holds a
             // paragraph and a table, and it is the last thing in the root frame.
             QTextFrame *f = c.insertFrame(QTextFrameFormat());
             QTextCursor in = f->firstCursorPosition();
             in.insertText("in");
             in.insertTable(1, 1); }},
    };
    // Compares two element lists position by position, looking only at each element's table
    // pointer and block.
    auto same = [](const std::vector<RichElements::Element> &a, const std::vector<RichElements::Element> &b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].table != b[i].table || a[i].block != b[i].block)
                return false;
        return true;
    };
    // Collects the full element list from begin. collectTail must then give the last min(n, size)
    // elements for n = 1 to 3. With four elements and n = 3 that is elements 1 to 3; with two
    // elements and n = 3 it is both.
    auto check = [&](QTextFrame::iterator begin, QTextFrame::iterator end, const char *name) {
        std::vector<RichElements::Element> all;
        RichElements::collect(begin, all);
        for (size_t n = 1; n <= 3; ++n) {
            std::vector<RichElements::Element> tail;
            RichElements::collectTail(begin, end, tail, n);
            // qMin clamps n, so a list shorter than n is expected back whole.
            const std::vector<RichElements::Element> want(all.end() - qMin(n, all.size()), all.end());
            EXPECT_TRUE(same(tail, want)) << name << " n=" << n << " got " << tail.size() << " of " << all.size();
        }
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        QTextCursor k(&doc);
        c.build(k);
        check(doc.rootFrame()->begin(), doc.rootFrame()->end(), c.name);
        // Visits every block, including blocks inside cells, and checks the cell holding it. A
        // cell with several blocks is therefore checked once for each of its blocks.
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            if (QTextTable *t = QTextCursor(b).currentTable()) {
                const QTextTableCell cell = t->cellAt(QTextCursor(b));
                check(cell.begin(), cell.end(), c.name);
            }
    }
}

TEST(RichModel, ItemsCarryStylesFlagsAndTags)
{
    RichDocument d;
    RichData r = d.root();
    // The arguments after the text are text style, then paragraph style, then an optional flag
    // saying whether the item starts a paragraph. The expectations below pin this order down: item
    // 1 gets text style 3, paragraph style 1, and no paragraph start.
    r.addText(QStringLiteral("Учебно-тематический план"), 1, 1);
    r.addText(QStringLiteral(" хвост"), 3, 1, false);
    r.addText(QStringLiteral("ссылка"), 4, 0);
    r.setTag(2, QStringLiteral("http://x/"));
    ASSERT_EQ(r.count(), 3);
    EXPECT_TRUE(r.startsPara(0));
    EXPECT_FALSE(r.startsPara(1));
    EXPECT_EQ(r.textStyle(1), 3);
    EXPECT_EQ(r.paraStyle(1), 1);
    EXPECT_EQ(r.tag(2), QStringLiteral("http://x/"));
    EXPECT_EQ(r.textStyle(2), 4);
    // setText replaces only the text; the item's text style stays 1.
    r.setText(0, QStringLiteral("План"));
    EXPECT_EQ(r.text(0), QStringLiteral("План"));
    EXPECT_EQ(r.textStyle(0), 1);
    // Two equal-looking styles: the item keeps the one it was given.
    EXPECT_EQ(d.textStyles()[4].sameLook(d.textStyles()[5]), true);
    // Style 5 looks the same as style 4 but is not folded into it: item 3 reports 5.
    r.addText(QStringLiteral("j2"), 5, 0);
    EXPECT_EQ(r.textStyle(3), 5);
}

TEST(RichModel, ResetStylesKeepsIndicesStable)
{
    RichDocument d;
    RichTextStyle s;
    s.size = 14;
    // Three rounds, each starting with clear and resetStyles(5, 1). The next added text and
    // paragraph styles must get 6 and 2 in every round, so the style lists return to the same
    // length each time instead of growing from earlier rounds.
    for (int k = 0; k < 3; ++k) {
        d.clear();
        d.resetStyles(5, 1);
        EXPECT_EQ(d.addTextStyle(s), 6);
        EXPECT_EQ(d.addParaStyle(RichParaStyle{}), 2);
        // A format without a style gets one added.
        s.size = 15 + k;
        QTextCursor c(d.qt());
        // The lambda is called at once to build the format inline: style 6's char format with the
        // point size changed to 19. No existing style matches that format, so the document adds
        // one at the next index, 7 (indices 0 to 6 being taken).
        c.insertText("x", [&] { QTextCharFormat f = d.charFormat(6); f.setFontPointSize(19); return f; }());
        EXPECT_EQ(d.root().textStyle(0), 7);
    }
}

TEST(RichModel, CellsAndJoiningParagraphs)
{
    RichDocument d;
    RichTable t = d.root().addTable(2, 3);
    RichData cell = t.cell(1, 1);
    EXPECT_EQ(cell.count(), 1); // a new cell holds one empty item
    // The cell now holds its empty starting item plus this one. Joining item 1 onto the empty item
    // 0 leaves a single item that keeps the added text and the added item's styles 1 and 1.
    cell.addText(QStringLiteral("3 ч"), 1, 1);
    ASSERT_EQ(cell.count(), 2);
    EXPECT_TRUE(cell.setStartsPara(1, false));
    ASSERT_EQ(cell.count(), 1);
    EXPECT_EQ(cell.text(0), QStringLiteral("3 ч"));
    EXPECT_EQ(cell.textStyle(0), 1);
    EXPECT_EQ(cell.paraStyle(0), 1);
    // Joining is refused at the first item and right after a table.
    EXPECT_FALSE(cell.setStartsPara(0, false));
    // The root holds only the table, so "after" becomes item 1, directly after the table. Joining
    // it backwards is therefore refused.
    RichData r = d.root();
    r.addText("after", 0, 0);
    EXPECT_FALSE(r.setStartsPara(1, false));
    // Joining two text paragraphs keeps the first one's style.
    r.addText("second", 0, 1);
    // Item 1 has paragraph style 0 and item 2 has paragraph style 1. After the join, item 2
    // continues item 1's paragraph and reports paragraph style 0.
    EXPECT_TRUE(r.setStartsPara(2, false));
    EXPECT_EQ(r.paraStyle(2), 0);
    EXPECT_EQ(r.text(1) + r.text(2), QStringLiteral("aftersecond"));
}

TEST(RichModel, MergedCellsHaveNoData)
{
    RichDocument d;
    RichTable t = d.root().addTable(3, 4);
    t.cell(0, 1).setText(0, "x");
    // The arguments are row, column, row span and column span: spanOf(0,0) later reports a column
    // span of 4. The second merge covers (1,1) and (2,1).
    EXPECT_TRUE(t.merge(0, 0, 1, 4));
    EXPECT_TRUE(t.merge(1, 1, 2, 1));
    // Cells covered by a merge have no data of their own, and ownerOf maps a covered cell to the
    // cell that covers it: (2,1) maps to (1,1).
    EXPECT_FALSE(t.cell(0, 2).isValid());
    EXPECT_FALSE(t.cell(2, 1).isValid());
    int rs, cs, orow, ocol;
    t.spanOf(0, 0, &rs, &cs);
    EXPECT_EQ(cs, 4);
    t.ownerOf(2, 1, &orow, &ocol);
    EXPECT_EQ(orow, 1);
    EXPECT_EQ(ocol, 1);
    // This merge is refused. Rows run from 0 to 2, so a row span of 2 starting at row 2 would need
    // a row 3.
    EXPECT_FALSE(t.merge(2, 3, 2, 1));
    // appendRow returns the new row's index, 3. Each cell of the new row starts with one empty
    // item, like any new cell.
    EXPECT_EQ(t.appendRow(), 3);
    EXPECT_EQ(t.cell(3, 3).count(), 1);
}

// The template table expansion: a new table after the template one, then the
// template deleted: the new table stands where the template was.
TEST(RichModel, GeneratedTableTakesTheTemplatesPlace)
{
    // Runs once with the template table last and once with a paragraph after it.
    for (bool textAfter : {false, true}) {
        RichDocument d;
        RichData r = d.root();
        r.addText("before", 0, 0);
        RichTable tmpl = r.addTable(3, 2);
        if (textAfter)
            r.addText("after", 0, 0);
        d.moveCaretToEnd();
        RichTable gen = r.addTable(1, 2);
        gen.cell(0, 0).setText(0, "gen");
        // Finds the template table's item index by comparing table handles. If several items
        // matched, the last one would win.
        int ti = -1;
        for (int i = 0; i < r.count(); ++i)
            if (r.kind(i) == RichItemKind::Table && r.table(i) == tmpl)
                ti = i;
        ASSERT_GE(ti, 0);
        // With one argument, deleteItems removes a single item: only the template table goes.
        r.deleteItems(ti);
        // What remains is "before", then "after" when present, then the generated table last: "tT"
        // or "ttT".
        EXPECT_EQ(kinds(r), textAfter ? QStringLiteral("ttT") : QStringLiteral("tT"));
        EXPECT_EQ(r.text(0), QStringLiteral("before"));
        EXPECT_EQ(r.table(r.count() - 1).cell(0, 0).text(0), QStringLiteral("gen"));
    }
    // A template that is only a table.
    RichDocument d;
    RichData r = d.root();
    r.addTable(2, 2);
    r.addTable(1, 1);
    // Deleting the first of two tables leaves just the second one. Deleting that one leaves no
    // items at all, with no empty paragraph left behind.
    r.deleteItems(0);
    EXPECT_EQ(kinds(r), QStringLiteral("T"));
    r.deleteItems(0);
    EXPECT_EQ(r.count(), 0);
}

TEST(RichModel, InsertAndDeleteItems)
{
    RichDocument d;
    RichData r = d.root();
    r.addText("a", 0, 0);
    r.addText("c", 0, 0);
    // The arguments are index, text, text style, paragraph style and paragraph start. "b" goes
    // between "a" and "c" with paragraph style 1, and "c" keeps paragraph style 0.
    r.insertText(1, "b", 1, 1, true);
    EXPECT_EQ(r.text(0) + r.text(1) + r.text(2), QStringLiteral("abc"));
    EXPECT_EQ(r.paraStyle(1), 1);
    EXPECT_EQ(r.paraStyle(2), 0);
    // The arguments are index, rows and columns: a 1x1 table at index 1 gives "tTtt".
    r.insertTable(1, 1, 1);
    EXPECT_EQ(kinds(r), QStringLiteral("tTtt"));
    r.deleteItems(0);
    EXPECT_EQ(kinds(r), QStringLiteral("Ttt"));
    // The second argument is a count, so items 1 and 2 go and only the table remains.
    r.deleteItems(1, 2);
    EXPECT_EQ(kinds(r), QStringLiteral("T"));
}

TEST(RichModel, SearchStaysInsideOneItemAndEntersCells)
{
    RichDocument d;
    RichData r = d.root();
    r.addText(QStringLiteral("Имя: {"), 0, 0);
    // "{" ends item 0 and "Имя}" starts item 1 with another text style. A pattern spanning the two
    // items is not matched, so the first match lies in the cell.
    r.addText(QStringLiteral("Имя}"), 1, 0, false); // split by format: no match
    RichTable t = r.addTable(1, 2);
    t.cell(0, 1).setText(0, QStringLiteral("x {имя} y {ИМЯ}"));
    // Matching ignores case: "{Имя}" finds "{имя}" at offset 2 of the cell's text, just after "x
    // ".
    RichMatch m = d.find(QStringLiteral("{Имя}"), RichPos{r, 0, 0});
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.start.data, t.cell(0, 1));
    EXPECT_EQ(m.start.offset, 2);
    // replaceSelection replaces the selected match. findNext then continues after the inserted
    // text, so the "{Имя}" inside the replacement is not found again; the next match is "{ИМЯ}".
    d.replaceSelection(QStringLiteral("Иван {Имя}"));
    m = d.findNext(QStringLiteral("{Имя}"));
    ASSERT_TRUE(m.found);
    d.replaceSelection(QStringLiteral("Пётр"));
    EXPECT_FALSE(d.findNext(QStringLiteral("{Имя}")).found);
    // The cell text traced through both replacements, with no third match left.
    EXPECT_EQ(t.cell(0, 1).text(0), QStringLiteral("x Иван {Имя} y Пётр"));
}

TEST(RichModel, CaretByItemAndOffset)
{
    RichDocument d;
    RichData r = d.root();
    r.addText("hello", 0, 0);
    r.addTable(1, 1);
    d.moveCaretToEnd();
    RichPos p = d.caretPos();
    EXPECT_EQ(p.item, 1);
    // With a table as the last item, the end caret is item 1 (the table) at offset 1, which is how
    // a position after a table is expressed.
    EXPECT_EQ(p.offset, 1); // after the table
    // Offsets 1 to 4 inside "hello" select "ell". The selection end reports offset 4.
    d.setSelection(RichPos{r, 0, 1}, RichPos{r, 0, 4});
    EXPECT_EQ(d.selectedText(), QStringLiteral("ell"));
    EXPECT_EQ(d.selectionEnd().offset, 4);
}

// Looks set on many cells at once give each cell what setCellProps gives it alone,
// whatever the cells looked like and spanned before.
TEST(RichModel, CellLooksOfManyCellsMatchOneByOne)
{
    // wide sets a preferred width and a colour. framed copies the colour, clears the width, adds a
    // border of 2 and sets padding[1] to 3.
    RichCellProps wide;
    wide.bestWidth = 50;
    wide.color = QColor(200, 220, 240);
    RichCellProps framed = wide;
    framed.bestWidth = 0;
    framed.borderWidth = 2;
    framed.padding[1] = 3;
    // Cell, look, in the order set: a merged cell first, then a single one of its
    // look; a cell that had another look before.
    const std::vector<std::pair<std::pair<int, int>, RichCellProps>> steps = {
        {{1, 0}, wide}, {{0, 0}, wide}, {{0, 1}, framed}, {{2, 1}, wide}, {{2, 0}, framed}};
    // Document a sets each look with setCellProps one cell at a time. Document b sets the same
    // steps through a single RichCellLooks, and the two results must match.
    RichDocument a, b;
    RichTable ta = a.root().addTable(3, 2), tb = b.root().addTable(3, 2);
    // Both tables first get the same starting state: row 1 merged across both columns, and cell
    // (2,1) given the framed look.
    for (RichTable *t : {&ta, &tb}) {
        t->merge(1, 0, 1, 2);
        t->setCellProps(2, 1, framed);
    }
    // The same widths list is passed to every set call and applied once at the end with
    // setColumnWidths. The check at the end expects the constraints to equal those that the
    // one-by-one calls left on ta.
    QList<QTextLength> widths = tb.qtTable()->format().columnWidthConstraints();
    RichCellLooks looks(tb);
    for (const auto &s : steps) {
        ta.setCellProps(s.first.first, s.first.second, s.second);
        looks.set(s.first.first, s.first.second, s.second, widths);
    }
    tb.setColumnWidths(widths);
    // The two tables are compared in three ways: as a model dump, by their column width
    // constraints, and by the Qt format of every cell position.
    EXPECT_EQ(richDump(b), richDump(a));
    EXPECT_EQ(tb.qtTable()->format().columnWidthConstraints(), ta.qtTable()->format().columnWidthConstraints());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(tb.qtTable()->cellAt(r, c).format(), ta.qtTable()->cellAt(r, c).format()) << r << "," << c;
}

TEST(RichNative, RoundTripIsExact)
{
    RichDocument a;
    richtest::buildRich(a);
    const QString dumpA = richDump(a);
    const QByteArray bytes = NativeStream::write(a);
    ASSERT_TRUE(NativeStream::isNative(bytes));
    RichDocument b;
    QString err;
    ASSERT_TRUE(NativeStream::read(bytes, b, &err)) << err.toStdString();
    // Reading must restore the same model dump, and writing the read document must give back the
    // very same bytes.
    EXPECT_EQ(richDump(b).toStdString(), dumpA.toStdString());
    EXPECT_EQ(NativeStream::write(b), bytes);
    // Confirms that the built document includes a 1x2 span and a jpeg picture, so the round trip
    // covered both.
    EXPECT_TRUE(dumpA.contains(QStringLiteral("span 1x2")));
    EXPECT_TRUE(dumpA.contains(QStringLiteral("jpeg")));
    // Cells when the first paragraph style has a look of its own.
    RichDocument g;
    RichParaStyle centred;
    centred.align = 1;
    // Sets one text style and one paragraph style with align 1, so that paragraph style 0 is not
    // the default look.
    g.setStyles({RichTextStyle{}}, {centred});
    RichTable gt = g.root().addTable(2, 2);
    gt.cell(1, 1).setText(0, QStringLiteral("x"));
    RichDocument h;
    ASSERT_TRUE(NativeStream::read(NativeStream::write(g), h));
    EXPECT_EQ(richDump(h).toStdString(), richDump(g).toStdString());
    // The untouched cell still reports paragraph style 0 after reading, and that style still has
    // align 1.
    EXPECT_EQ(h.root().table(0).cell(0, 0).paraStyle(0), 0);
    EXPECT_EQ(h.paraStyles()[0].align, 1);
    // An empty document too.
    RichDocument e, f;
    // Writing and reading an empty document must give back a document with no items.
    ASSERT_TRUE(NativeStream::read(NativeStream::write(e), f));
    EXPECT_EQ(f.root().count(), 0);
}

// Streams written earlier (data/native_v<n>.wpd, with their dumps) read to the
// same documents and write back byte for byte, in their own version.
TEST(RichNative, StoredStreamReadsAndWritesTheSame)
{
    // Each case gives the stored file's base name, a builder that recreates its document, and the
    // version expected in byte 11 of the stream.
    const struct {
        const char *name;
        void (*build)(RichDocument &);
        quint32 version;
    } cases[] = {
        {"native_v1", richtest::buildRich, 1},
        {"native_v2",
         [](RichDocument &d) {
             richtest::buildRich(d);
             RichTextStyle over;
             over.overline = true;
             d.root().addText(QStringLiteral("над"), d.addTextStyle(over), 0);
             richtest::paraWithBorder(d, richtest::border(1.5, Qt::blue, "1101", 4), QStringLiteral("рамка"));
             richtest::tableWithPadding(d, true);
         },
         2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = testutil::dataPath(QLatin1String(c.name) + QLatin1String(".wpd")),
                      dumpFile = testutil::dataPath(QLatin1String(c.name) + QLatin1String(".dump"));
        // When WP_WRITE_DUMPS is set, the stream and dump files are rewritten from the builders
        // before the checks run. Otherwise the stored files are compared as they are.
        if (qEnvironmentVariableIsSet("WP_WRITE_DUMPS")) {
            RichDocument a;
            c.build(a);
            testutil::writeFile(file, NativeStream::write(a));
            testutil::writeFile(dumpFile, richDump(a).toUtf8());
        }
        const QByteArray stored = testutil::readFile(file);
        // Byte 11 of the stream holds its version.
        EXPECT_EQ(quint8(stored.at(11)), c.version);
        RichDocument d;
        QString err;
        ASSERT_TRUE(NativeStream::read(stored, d, &err)) << err.toStdString();
        EXPECT_EQ(richDump(d).toStdString(), QString::fromUtf8(testutil::readFile(dumpFile)).toStdString());
        // Writing the read document back must reproduce the stored bytes exactly, in that stream's
        // own version.
        EXPECT_EQ(NativeStream::write(d), stored);
    }
}

// Stored streams read to the same Qt documents as they always did, down to every
// property of every format (data/native_qt/*.wpd with their Qt dumps): the guard
// for work on the reader's speed. The tables come from word processors' files.
TEST(RichNative, StoredStreamsReadToTheSameQtDocument)
{
    const struct {
        const char *name;
        const char *rtf; // the source of the stream, read when the data are written
    } cases[] = {{"native_v1", nullptr}, {"native_v2", nullptr}, {"lo_tables", "lo_tables.rtf"},
                 {"lo_cells", "lo_cells.rtf"}, {"odd_merges", "gen_odd_merges.rtf"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        // Cases built from RTF keep their streams under native_qt/. The other cases reuse the .wpd
        // files of the previous test.
        const QString file = testutil::dataPath(c.rtf ? QStringLiteral("native_qt/%1.wpd").arg(name) : name + QLatin1String(".wpd"));
        const QString dumpFile = testutil::dataPath(QStringLiteral("native_qt/%1.qtdump").arg(name));
        // When regenerating, each RTF source is first read into a stream, and the stream is then
        // read to produce the Qt dump, so the dump records what reading the stream gives.
        if (qEnvironmentVariableIsSet("WP_WRITE_DUMPS")) {
            if (c.rtf) {
                RichDocument src;
                ASSERT_TRUE(RtfReader::read(testutil::readFile(testutil::dataPath(QLatin1String(c.rtf))), src));
                testutil::writeFile(file, NativeStream::write(src));
            }
            RichDocument d;
            ASSERT_TRUE(NativeStream::read(testutil::readFile(file), d));
            testutil::writeFile(dumpFile, qtdump::dump(d.qt()).toUtf8());
        }
        RichDocument d;
        QString err;
        ASSERT_TRUE(NativeStream::read(testutil::readFile(file), d, &err)) << err.toStdString();
        // The full Qt-level dump of the read document must equal the stored one.
        EXPECT_EQ(qtdump::dump(d.qt()).toStdString(), QString::fromUtf8(testutil::readFile(dumpFile)).toStdString());
    }
}

// Tables read from the stream have the cell formats that looks set one cell at a
// time give, as Qt compares formats (the order of their properties too): tables
// whose columns share looks, with a heading row, other cells, a plain column and
// merges, one inside another, and a plain one. The document writes back the same
// stream and the same RTF.
TEST(RichNative, ReadTablesHaveTheCellFormatsOfLooksSetOneByOne)
{
    // narrow sets a width and padding[0]. wide copies it, then changes the width to -30 and vAlign
    // to 2. odd copies narrow with a yellow colour, a border of 2 and visibleBorders[2] off.
    RichCellProps head, narrow, wide, odd;
    head.color = QColor(220, 230, 240);
    head.bestHeight = 14;
    narrow.bestWidth = 40;
    narrow.padding[0] = 4;
    wide = narrow;
    wide.bestWidth = -30;
    wide.vAlign = 2;
    odd = narrow;
    odd.color = Qt::yellow;
    odd.borderWidth = 2;
    odd.visibleBorders[2] = false;
    // Row, column, look; merges before the looks, as the reader sets them.
    const auto look = [&](RichTable t, const std::vector<std::array<int, 4>> &merges,
                          const std::function<RichCellProps(int, int)> &props) {
        // Applies the merges first, then gives every cell that still has data (covered cells are
        // skipped) its look and the text "row.column".
        for (const auto &m : merges)
            t.merge(m[0], m[1], m[2], m[3]);
        for (int r = 0; r < t.rows(); ++r)
            for (int c = 0; c < t.cols(); ++c)
                if (RichData cell = t.cell(r, c); cell.isValid()) {
                    t.setCellProps(r, c, props(r, c));
                    cell.setText(0, QStringLiteral("%1.%2").arg(r).arg(c));
                }
    };
    RichDocument a;
    RichData root = a.root();
    root.addText(QStringLiteral("до"), 0, 0);
    // A 9x4 table with three merges: a 2x2 block at (2,1), 3x1 at (5,0) and 1x2 at (7,2). Row 0
    // gets head, (4,0) and the merged (2,1) get odd, column 3 stays default, column 1 gets wide
    // and the rest get narrow.
    look(root.addTable(9, 4), {{2, 1, 2, 2}, {5, 0, 3, 1}, {7, 2, 1, 2}}, [&](int r, int c) {
        if (r == 0)
            return head;
        if ((r == 4 && c == 0) || (r == 2 && c == 1))
            return odd;
        return c == 3 ? RichCellProps() : c == 1 ? wide : narrow;
    });
    root.addText(QStringLiteral("между"), 0, 0);
    RichTable outer = root.addTable(6, 3);
    look(outer, {}, [&](int, int c) { return c == 2 ? wide : narrow; });
    // A 5x2 table nested in cell (3,1) of the 6x3 table, with row 1 merged across both columns and
    // row 4 given odd.
    look(outer.cell(3, 1).addTable(5, 2), {{1, 0, 1, 2}}, [&](int r, int) { return r == 4 ? odd : wide; });
    // A 3x3 table with a 2x2 merge at (0,0) and only default looks.
    look(root.addTable(3, 3), {{0, 0, 2, 2}}, [](int, int) { return RichCellProps(); });
    root.addText(QStringLiteral("после"), 0, 0);

    const QByteArray bytes = NativeStream::write(a);
    RichDocument b;
    QString err;
    ASSERT_TRUE(NativeStream::read(bytes, b, &err)) << err.toStdString();
    // Each table against a new one of Qt's whose cells take the looks alone.
    std::function<void(QTextFrame *)> compare = [&](QTextFrame *f) {
        for (QTextFrame *kid : f->childFrames()) {
            auto *t = qobject_cast<QTextTable *>(kid);
            ASSERT_TRUE(t);
            RichDocument s;
            RichTable ref(&s, QTextCursor(s.qt()).insertTable(t->rows(), t->columns()));
            ref.setProps(RichTable(&b, t).props());
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c)
                    if (const QTextTableCell cell = t->cellAt(r, c); cell.row() == r && cell.column() == c
                        && (cell.rowSpan() > 1 || cell.columnSpan() > 1))
                        ref.merge(r, c, cell.rowSpan(), cell.columnSpan());
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c) {
                    const QTextTableCell cell = t->cellAt(r, c);
                    if (cell.row() != r || cell.column() != c)
                        continue;
                    // Default looks are skipped, so a plain cell keeps the reference table's
                    // untouched format.
                    if (const RichCellProps p = RichTable::cellPropsOf(cell.format().toTableCellFormat()); !(p == RichCellProps()))
                        ref.setCellProps(r, c, p);
                    QTextCharFormat want = ref.qtTable()->cellAt(r, c).format();
                    // The reference table lives in another document, so its object index differs;
                    // it is set to the read table's before comparing.
                    want.setObjectIndex(t->objectIndex()); // where it stands
                    EXPECT_EQ(cell.format(), want) << r << "," << c;
                }
            // Recurses so that tables nested in this table's cells are compared too.
            compare(t);
        }
    };
    compare(b.qt()->rootFrame());
    EXPECT_EQ(richDump(b).toStdString(), richDump(a).toStdString());
    EXPECT_EQ(NativeStream::write(b), bytes);
    // The read document must also write back the same stream and the same RTF as the original.
    EXPECT_EQ(RtfWriter::write(b), RtfWriter::write(a));
}

// Overline, paragraph borders and cells' own padding survive the stream; a
// document without them is still written as version 1.
TEST(RichNative, OverlineBordersAndCellPaddingSurvive)
{
    // Each format case carries the version byte its stream is expected to have, and must
    // round-trip to the same dump and bytes.
    for (const richtest::FormatCase &c : richtest::formatCases()) {
        SCOPED_TRACE(c.name);
        RichDocument a;
        c.build(a);
        const QByteArray bytes = NativeStream::write(a);
        EXPECT_EQ(quint8(bytes[11]), c.version);
        RichDocument b;
        QString err;
        ASSERT_TRUE(NativeStream::read(bytes, b, &err)) << err.toStdString();
        EXPECT_EQ(richDump(b).toStdString(), richDump(a).toStdString());
        EXPECT_EQ(NativeStream::write(b), bytes);
    }
    // What Qt draws after reading.
    RichDocument a, b;
    richtest::formatCases()[1].build(a);
    ASSERT_TRUE(NativeStream::read(NativeStream::write(a), b));
    QTextCursor c(b.qt());
    // A cursor's char format is that of the character before it, so position 1 reads the first
    // character's format, which must carry overline.
    c.setPosition(1);
    EXPECT_TRUE(c.charFormat().fontOverline());
    RichDocument p, q;
    richtest::tableWithPadding(p, false);
    ASSERT_TRUE(NativeStream::read(NativeStream::write(p), q));
    // Cell (0,1) must carry its own left padding of 6 pt and top padding of 1.5 pt, converted to
    // pixels with kPxPerPt, and a bottom padding of 0. It has no right padding property, so the
    // table's value applies there.
    const QTextTableCellFormat f = q.root().table(0).qtTable()->cellAt(0, 1).format().toTableCellFormat();
    EXPECT_DOUBLE_EQ(f.leftPadding(), 6 * kPxPerPt);
    EXPECT_DOUBLE_EQ(f.topPadding(), 1.5 * kPxPerPt);
    EXPECT_FALSE(f.hasProperty(QTextFormat::TableCellRightPadding)); // the table's
    EXPECT_DOUBLE_EQ(f.bottomPadding(), 0);
}

TEST(RichNative, DamagedStreamsFailAndLeaveTheDocument)
{
    RichDocument a;
    richtest::buildRich(a);
    const QByteArray good = NativeStream::write(a);
    QByteArray wrongVersion = good;
    // Replaces the version in byte 11 with 9.
    wrongVersion[11] = 9;
    QByteArray flipped = good;
    // XORs the middle byte with 0x55 to flip some of its bits.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x55);
    // Beyond the two edits above: seven bytes cut off the end, only the first 10 bytes (which
    // stops before the version byte), and RTF text instead of a native stream.
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"version", wrongVersion},
        {"truncated", good.left(good.size() - 7)},
        {"header only", good.left(10)},
        {"bit flip", flipped},
        {"not native", QByteArray("{\\rtf1 x}")},
    };
    // Each read goes into a document already holding "keep". It must fail, report a non-empty
    // error and leave that text in place.
    for (const auto &c : cases) {
        RichDocument d;
        d.root().addText(QStringLiteral("keep"), 0, 0);
        QString err;
        EXPECT_FALSE(NativeStream::read(c.second, d, &err)) << c.first;
        EXPECT_FALSE(err.isEmpty());
        EXPECT_EQ(d.root().text(0), QStringLiteral("keep")) << c.first;
        // A version mismatch must say so in its message.
        if (std::string(c.first) == "version") {
            EXPECT_TRUE(err.contains(QStringLiteral("версия"))) << err.toStdString();
        }
    }
}

} // namespace

namespace {

TEST(RichModel, SearchFindsAMatchAtAnItemsFirstCharacter)
{
    RichDocument d;
    RichData r = d.root();
    r.addText(QStringLiteral("Учитель: "), 0, 0);
    // Item 1 is a run with its own text style holding only the pattern. Item 2 is a new paragraph
    // that starts with the pattern, and the table's cell gets a second run holding it after "a".
    r.addText(QStringLiteral("{ФИО}"), 1, 0, false);
    r.addText(QStringLiteral("{ФИО} в начале абзаца"), 0, 0);
    RichTable t = r.addTable(1, 1);
    t.cell(0, 0).setText(0, QStringLiteral("a"));
    t.cell(0, 0).addText(QStringLiteral("{ФИО}"), 2, 0, false);
    // The matches expected in the root, in order: item 1 at offset 0, then item 2 at offset 0,
    // each 5 characters long.
    const std::vector<std::pair<int, int>> expect = {{1, 0}, {2, 0}};
    // The lowercase pattern matches the uppercase text, as search ignores case.
    RichMatch m = d.find(QStringLiteral("{фио}"), RichPos{r, 0, 0});
    for (const auto &[item, offset] : expect) {
        ASSERT_TRUE(m.found) << item;
        EXPECT_EQ(m.start.data, r);
        EXPECT_EQ(m.start.item, item);
        EXPECT_EQ(m.start.offset, offset);
        EXPECT_EQ(m.length, 5);
        m = d.findNext(QStringLiteral("{фио}"));
    }
    // The third match is in the cell's run, item 1 at offset 0, and find selects it: the selected
    // text is the original uppercase form.
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.start.data, t.cell(0, 0));
    EXPECT_EQ(m.start.item, 1);
    EXPECT_EQ(m.start.offset, 0);
    EXPECT_EQ(d.selectedText(), QStringLiteral("{ФИО}"));
    // After the last match, findNext finds nothing and does not start over from the top.
    EXPECT_FALSE(d.findNext(QStringLiteral("{фио}")).found);
}

// The items follow every change of the Qt document, undo and redo included, with
// or without an editor laid over it; one model operation is one undo step.
TEST(RichModel, ItemsFollowUndoAndRedo)
{
    struct Case {
        const char *name;
        std::function<void(RichData)> edit;
    };
    const std::vector<Case> cases = {
        {"split cell", [](RichData r) { r.table(1).unmerge(0, 0); }},
        {"merge cells", [](RichData r) { r.table(1).merge(1, 0, 1, 3); }},
        {"insert table", [](RichData r) { r.insertTable(1, 2, 2); }},
        {"delete table", [](RichData r) { r.deleteItems(1); }},
        {"append row", [](RichData r) { r.table(1).appendRow(); }},
        {"remove column", [](RichData r) { r.table(1).removeColumns(0, 1); }},
        {"text", [](RichData r) { r.setText(0, QStringLiteral("другой")); }},
        {"raw cursor", [](RichData r) {
             // Edits the Qt document directly inside a single edit block, without going through
             // the model, so undo is checked for changes the model did not make itself.
             QTextCursor c(r.document()->qt());
             c.movePosition(QTextCursor::End);
             c.beginEditBlock();
             c.insertBlock();
             c.insertText(QStringLiteral("x"));
             c.endEditBlock(); }},
        {"add a run", [](RichData r) { r.table(1).cell(0, 0).addText("b", 1, 0, false); }},
        {"empty a paragraph", [](RichData r) { r.table(1).cell(0, 0).setText(0, QString()); }},
    };
    for (bool laidOut : {false, true})
        for (const Case &c : cases) {
            RichDocument d;
            if (laidOut)
                d.qt()->documentLayout();
            RichData r = d.root();
            r.addText(QStringLiteral("до"), 0, 0);
            RichTable t = r.addTable(2, 3);
            t.merge(0, 0, 1, 2);
            t.cell(0, 0).setText(0, QStringLiteral("слитая"));
            r.addText(QStringLiteral("после"), 0, 0);
            // Clears the setup's history, so a single undo must reverse exactly the one model
            // operation in c.edit.
            d.qt()->clearUndoRedoStacks();
            const QString before = richDump(d);
            c.edit(r);
            const QString after = richDump(d);
            // Each edit has to change the dump; otherwise the undo and redo checks would prove
            // nothing.
            ASSERT_NE(after, before) << c.name;
            d.qt()->undo();
            EXPECT_EQ(richDump(d).toStdString(), before.toStdString()) << c.name << " laid out " << laidOut;
            d.qt()->redo();
            EXPECT_EQ(richDump(d).toStdString(), after.toStdString()) << c.name << " laid out " << laidOut;
        }
}

TEST(RichModel, TextInsertedBeforeASecondTableStaysOutsideTheFirst)
{
    for (bool textFirst : {false, true}) {
        RichDocument d;
        RichData r = d.root();
        if (textFirst)
            r.addText(QStringLiteral("начало"), 0, 0);
        RichTable a = r.addTable(1, 2);
        a.cell(0, 1).setText(0, QStringLiteral("последняя"));
        r.addTable(2, 1);
        // at is the index of the second table: 2 with a leading paragraph and 1 without.
        const int at = textFirst ? 2 : 1;
        // Inserting text at the second table's index must create a new paragraph item between the
        // two tables. The first table's last cell must still hold only its own single item.
        r.insertText(at, QStringLiteral("между"), 1, 1, true);
        EXPECT_EQ(kinds(r), textFirst ? QStringLiteral("tTtT") : QStringLiteral("TtT"));
        EXPECT_EQ(r.text(at), QStringLiteral("между"));
        EXPECT_EQ(r.textStyle(at), 1);
        EXPECT_EQ(r.paraStyle(at), 1);
        EXPECT_EQ(a.cell(0, 1).count(), 1);
        EXPECT_EQ(a.cell(0, 1).text(0), QStringLiteral("последняя"));
        // A table and text before the first table too.
        r.insertTable(at + 1, 1, 3);
        r.insertText(0, QStringLiteral("в начале"), 0, 0, true);
        EXPECT_EQ(kinds(r), textFirst ? QStringLiteral("ttTtTT") : QStringLiteral("tTtTT"));
        EXPECT_EQ(r.table(r.count() - 2).cols(), 3);
        EXPECT_EQ(a.cell(0, 1).count(), 1);
    }
}

TEST(RichModel, StartingAParagraphKeepsTheItemsStyles)
{
    RichDocument d;
    RichData r = d.root();
    // Items: 0 opens the paragraph with styles 1 and 1. Items 1 ("хвост", style 3), 2 (a picture)
    // and 3 ("после", style 4) continue it.
    r.addText(QStringLiteral("Заголовок"), 1, 1);
    r.addText(QStringLiteral("хвост"), 3, 1, false);
    r.setTag(1, QStringLiteral("метка"));
    r.addPicture(RichPicture{richtest::pngBytes(), QSizeF(5, 5)}, 0, false);
    r.addText(QStringLiteral("после"), 4, 0, false);
    ASSERT_EQ(r.count(), 4);
    // Splits each continuing item into a paragraph of its own. The item count stays 4.
    for (int i : {1, 2, 3})
        ASSERT_TRUE(r.setStartsPara(i, true)) << i;
    ASSERT_EQ(r.count(), 4);
    // The text style each item is expected to keep; -1 marks the picture, whose text style is not
    // checked. Every new paragraph takes paragraph style 1 from the paragraph it was split from.
    const int styles[] = {1, 3, -1, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(r.startsPara(i)) << i;
        EXPECT_EQ(r.paraStyle(i), 1) << i;
        if (styles[i] >= 0) {
            EXPECT_EQ(r.textStyle(i), styles[i]) << i;
        }
    }
    EXPECT_EQ(r.text(1), QStringLiteral("хвост"));
    EXPECT_EQ(r.tag(1), QStringLiteral("метка"));
    EXPECT_EQ(r.kind(2), RichItemKind::Picture);
    // The new paragraphs carry their items' looks, also once emptied (what typing
    // into them then takes).
    for (int i : {3, 1}) {
        // Empties items 3 and 1. Each keeps its text style, and the block's char format carries
        // the same TextStyle property, which is what typing into the empty paragraph picks up.
        r.setText(i, QString());
        EXPECT_EQ(r.textStyle(i), styles[i]) << i;
        EXPECT_EQ(d.qt()->findBlock(r.position(i, 0)).charFormat().intProperty(RichProp::TextStyle), styles[i]) << i;
    }
    EXPECT_EQ(r.tag(1), QStringLiteral("метка"));
    EXPECT_EQ(r.textStyle(0), 1);
    // Joining again.
    r.setText(1, QStringLiteral("хвост"));
    // After its text is restored, item 1 is joined back to item 0. The two stay separate items
    // with text styles 1 and 3 and share paragraph style 1.
    ASSERT_TRUE(r.setStartsPara(1, false));
    EXPECT_EQ(r.textStyle(0), 1);
    EXPECT_EQ(r.textStyle(1), 3);
    EXPECT_EQ(r.paraStyle(1), 1);
}

} // namespace

#include "RichText/NativeStream.h"
#include "RichText/PageEditor.h"

namespace {

// Saving drops the styles that the deleted text was the last to use; the rest
// keep their looks under their new numbers.
TEST(RichStyles, SavingDropsStylesNothingUses)
{
    // The document belongs to the editor, and saveNative writes it as a native stream.
    PageEditor e;
    RichDocument &d = e.doc();
    RichTextStyle red, blue;
    red.color = Qt::red;
    red.name = QStringLiteral("Красный");
    blue.color = Qt::blue;
    blue.name = QStringLiteral("Синий");
    const int tRed = d.addTextStyle(red), tBlue = d.addTextStyle(blue);
    RichParaStyle wide;
    wide.leftIndent = 40;
    const int pWide = d.addParaStyle(wide);
    RichData r = d.root();
    r.addText(QStringLiteral("красный"), tRed, pWide);
    r.addText(QStringLiteral("синий"), tBlue, 0);
    // An empty paragraph still counts as a use of its style: tBlue stays used even once "синий" is
    // not the only user.
    r.addText(QString(), tBlue, 0); // an empty paragraph keeps its style in use
    RichTable t = r.addTable(1, 1);
    t.cell(0, 0).setText(0, QStringLiteral("в ячейке"));
    t.cell(0, 0).setTextStyle(0, tBlue);
    const int textBefore = int(d.textStyles().size()), paraBefore = int(d.paraStyles().size());
    EXPECT_FALSE(d.hasUnusedStyles());

    // Item 0 is the only user of tRed and of pWide. Once it is deleted, both are unused.
    r.deleteItems(0); // the only text of the red style and of the wide paragraphs
    RichDocument saved;
    // The saved stream has one text style and one paragraph style fewer. Its three items (blue
    // text, empty paragraph, table) still point to the blue style, which now has a new index.
    ASSERT_TRUE(NativeStream::read(e.saveNative(), saved));
    EXPECT_EQ(int(saved.textStyles().size()), textBefore - 1);
    EXPECT_EQ(int(saved.paraStyles().size()), paraBefore - 1);
    RichData s = saved.root();
    ASSERT_EQ(s.count(), 3);
    EXPECT_EQ(s.text(0), QStringLiteral("синий"));
    // Items 0 and 1 are the blue text and the empty paragraph; both must resolve to the style
    // named "Синий".
    for (int i : {0, 1})
        EXPECT_EQ(saved.textStyles().at(s.textStyle(i)).name, QStringLiteral("Синий")) << i;
    EXPECT_EQ(saved.textStyles().at(s.table(2).cell(0, 0).textStyle(0)).color, QColor(Qt::blue));
    EXPECT_FALSE(saved.hasUnusedStyles());
    // The editor keeps its own styles and its undo.
    EXPECT_EQ(int(d.textStyles().size()), textBefore);
    // The model operation itself.
    EXPECT_TRUE(d.removeUnusedStyles());
    EXPECT_EQ(int(d.textStyles().size()), textBefore - 1);
    EXPECT_EQ(d.textStyles().at(d.root().textStyle(0)).name, QStringLiteral("Синий"));
    EXPECT_FALSE(d.removeUnusedStyles());
}

} // namespace
