// RTF reading and writing.
#include "RichText/NativeStream.h"
#include "RichText/RichDocument.h"
#include "RichText/RichDump.h"
#include "RichText/RtfReader.h"
#include "richtext_util.h"
#include "testutil.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextList>
#include <gtest/gtest.h>

namespace {

RichDumpOptions lookDump()
{
    RichDumpOptions o;
    o.styles = false;
    o.styleNumbers = false;
    return o;
}

QString loadDump(const QByteArray &rtf, RichDocument &d)
{
    QString err;
    EXPECT_TRUE(RtfReader::read(rtf, d, &err)) << err.toStdString();
    return richDump(d, lookDump());
}

// Fixtures written as a word processor writes them, each with its expected dump
// (<name>.dump beside it; WP_WRITE_DUMPS=1 writes them anew).
TEST(RtfRead, FixturesLoadWithTheirDumps)
{
    for (const char *f : {"cyrillic", "tables", "picture_landscape", "lo_text", "lo_tables", "lo_picture_landscape", "lo_picture_inline", "lo_sections", "lo_cells", "lo_borders", "lo_relative"}) {
        const QString name = QString::fromLatin1(f);
        RichDocument d;
        const QString dump = loadDump(testutil::readFile(testutil::dataPath(name + ".rtf")), d);
        const QString dumpFile = testutil::dataPath(name + ".dump");
        if (qEnvironmentVariableIsSet("WP_WRITE_DUMPS"))
            testutil::writeFile(dumpFile, dump.toUtf8());
        EXPECT_EQ(dump.toStdString(), QString::fromUtf8(testutil::readFile(dumpFile)).toStdString()) << f;
    }
}

// Placeholders a word processor split into runs (rsid, language) are one item.
TEST(RtfRead, PlaceholderSplitIntoRunsIsOneItem)
{
    struct Case {
        const char *file;
        QString item, placeholder;
        int offset;
    };
    const std::vector<Case> cases = {
        {"cyrillic.rtf", QStringLiteral("Учитель: {ФИО}, "), QStringLiteral("{фио}"), 9},
        {"lo_text.rtf", QStringLiteral("Учитель: {ФИО}, класс: {Класс}, "), QStringLiteral("{класс}"), 23},
    };
    for (const Case &c : cases) {
        RichDocument d;
        loadDump(testutil::readFile(testutil::dataPath(c.file)), d);
        RichData r = d.root();
        ASSERT_GE(r.count(), 2) << c.file;
        EXPECT_EQ(r.text(1), c.item) << c.file;
        const RichMatch m = d.find(c.placeholder, RichPos{r, 0, 0});
        ASSERT_TRUE(m.found) << c.file;
        EXPECT_EQ(m.start.item, 1) << c.file;
        EXPECT_EQ(m.start.offset, c.offset) << c.file;
    }
}

// What the fixtures written by a word processor (lo_*.rtf, made from the documents
// in data/lo/) are there to show, asserted apart from their dumps.
TEST(RtfRead, WordProcessorFixturesHoldWhatTheyShow)
{
    // Cyrillic as \uN with a Windows-1251 fallback byte; the bytes alone read the same.
    const QByteArray rtf = testutil::readFile(testutil::dataPath("lo_text.rtf"));
    const QByteArray bytesOnly = // without \u10xx and \u11xx, the Cyrillic letters
        QString::fromLatin1(rtf).remove(QRegularExpression(QStringLiteral("\\\\u1[01]\\d\\d(?!\\d)"))).toLatin1();
    ASSERT_NE(bytesOnly, rtf);
    for (const QByteArray &in : {rtf, bytesOnly}) {
        RichDocument text;
        loadDump(in, text);
        EXPECT_EQ(text.root().text(0), QStringLiteral("Рабочая программа по литературе"));
        EXPECT_EQ(text.root().text(1), QStringLiteral("Учитель: {ФИО}, класс: {Класс}, "));
    }

    RichDocument tables;
    loadDump(testutil::readFile(testutil::dataPath("lo_tables.rtf")), tables);
    ASSERT_EQ(tables.root().count(), 3);
    const RichTable t = tables.root().table(1);
    ASSERT_TRUE(t.isValid());
    int rs = 0, cs = 0;
    t.spanOf(0, 0, &rs, &cs);
    EXPECT_EQ(cs, 3);                // across
    t.spanOf(1, 0, &rs, &cs);
    EXPECT_EQ(rs, 2);                // down
    EXPECT_FALSE(t.cell(2, 0).isValid());
    const RichData last = t.cell(3, 1);
    ASSERT_EQ(last.kind(0), RichItemKind::Table); // nested
    EXPECT_EQ(last.table(0).cell(0, 1).text(0), QStringLiteral("в2"));
    EXPECT_EQ(last.text(1), QStringLiteral("под вложенной"));

    // A picture as a drawing shape, on a landscape page; and as \shppict.
    RichDocument land;
    loadDump(testutil::readFile(testutil::dataPath("lo_picture_landscape.rtf")), land);
    EXPECT_TRUE(land.pageSetup().landscape);
    EXPECT_EQ(land.pageSetup().paperWidth, 210);
    ASSERT_EQ(land.root().kind(2), RichItemKind::Picture);
    EXPECT_EQ(land.root().picture(2).format(), QStringLiteral("png"));
    RichDocument inl;
    loadDump(testutil::readFile(testutil::dataPath("lo_picture_inline.rtf")), inl);
    ASSERT_EQ(inl.root().kind(1), RichItemKind::Picture);
    EXPECT_EQ(inl.root().picture(1).format(), QStringLiteral("png"));
}

// Sections, list levels without a number, cell padding, an empty merged cell and
// a list after a table, as a word processor writes them (lo_sections, lo_cells).
TEST(RtfRead, SectionsListsAndCellsOfAWordProcessor)
{
    RichDocument sections;
    loadDump(testutil::readFile(testutil::dataPath("lo_sections.rtf")), sections);
    // The first section's page; the second starts a page.
    EXPECT_FALSE(sections.pageSetup().landscape);
    EXPECT_EQ(sections.pageSetup().marginLeft, 30);
    RichData s = sections.root();
    ASSERT_EQ(s.count(), 3);
    bool inList = true;
    s.listInfo(0, &inList);
    EXPECT_FALSE(inList); // the outline heading has no number
    EXPECT_FALSE(s.pageBreak(1));
    EXPECT_TRUE(s.pageBreak(2));

    RichDocument cells;
    loadDump(testutil::readFile(testutil::dataPath("lo_cells.rtf")), cells);
    RichData r = cells.root();
    ASSERT_EQ(r.count(), 4);
    const RichTable t = r.table(1);
    EXPECT_EQ(t.props().cellPadding, 5.65); // 0.2 cm
    const RichTextStyle anchor = cells.textStyles().at(t.cell(0, 0).textStyle(0));
    EXPECT_EQ(anchor.fontName, QStringLiteral("Arial"));
    EXPECT_EQ(anchor.size, 14);
    // Both list paragraphs draw their markers in the same font, not the default one.
    const QTextBlock first = cells.qt()->findBlock(r.position(2, 0)), second = first.next();
    ASSERT_TRUE(first.textList() && second.textList());
    EXPECT_EQ(first.charFormat().fontPointSize(), 12);
    EXPECT_EQ(first.charFormat().fontPointSize(), second.charFormat().fontPointSize());
}

// The first table's width and the widths of its first row's cells (points, or
// negative percents).
std::vector<double> firstTableWidths(RichDocument &d)
{
    std::vector<double> w;
    for (int i = 0; i < d.root().count(); ++i)
        if (d.root().kind(i) == RichItemKind::Table) {
            const RichTable t = d.root().table(i);
            w.push_back(t.props().width);
            for (int c = 0; c < t.cols(); ++c)
                w.push_back(t.cellProps(0, c).bestWidth);
            break;
        }
    return w;
}

// Widths relative to the text width (65532 for the whole), as a word processor
// writes a table of percent widths (lo_relative, from HTML): read as percents of
// the text width of their section, or of the cell a nested table lies in, so that
// they fit whatever page the document is shown on; other widths are kept as written.
TEST(RtfRead, RelativeWidthsTakeTheTextWidth)
{
    RichDocument lo;
    loadDump(testutil::readFile(testutil::dataPath("lo_relative.rtf")), lo);
    EXPECT_EQ(firstTableWidths(lo), (std::vector<double>{-100, -19.99, -30, -50.01}));
    const RichTable outer = lo.root().table(3);
    ASSERT_TRUE(outer.isValid());
    EXPECT_EQ(outer.cols(), 2); // no column for the empty cell end after the nested table
    EXPECT_EQ(outer.cellProps(0, 0).bestWidth, -60.01);
    const RichTable inner = outer.cell(0, 0).table(1);
    ASSERT_TRUE(inner.isValid());
    EXPECT_EQ(inner.props().width, -100);
    EXPECT_EQ(inner.cellProps(0, 0).bestWidth, -40);

    struct Case {
        QByteArray page, cellx;
        std::vector<double> widths; // the table's, then its cells'
    };
    const QByteArray a4 = "\\paperw11906\\paperh16838\\margl1701\\margr850"; // text width 9355
    const std::vector<Case> cases = {
        {a4, "\\cellx32766\\cellx65532", {-100, -50.01, -49.99}},
        {a4, "\\cellx13107\\cellx65535", {-100, -20, -80}},
        {a4, "\\cellx3000\\cellx9355", {0, 150, 317.75}},          // an ordinary table
        {a4, "\\cellx6000\\cellx11906", {0, 300, 295.3}},          // as wide as the paper: not relative
        {a4, "\\cellx10000\\cellx70000", {0, 500, 3000}},          // beyond 65535: as written
        {"", "\\cellx6000\\cellx12240", {0, 300, 312}},             // the default paper
        {"", "\\cellx6000\\cellx12241", {-18.68, -49, -51}},        // the model's page: 170 mm of text
        {"\\paperw16838\\paperh11906\\margl1134\\margr1134", "\\cellx6000\\cellx15000", {0, 300, 450}},
        {a4 + "\\sectd\\sbknone\\pard x\\par\\sect\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906\\marglsxn1134\\margrsxn1134",
         "\\cellx32766\\cellx49149", {-75, -66.66, -33.34}},     // three quarters of the second section's text
    };
    for (const Case &c : cases) {
        RichDocument d;
        loadDump("{\\rtf1\\ansi" + c.page + "\\trowd\\trgaph108" + c.cellx + "\\pard\\intbl a\\cell b\\cell\\row\\pard\\par}", d);
        EXPECT_EQ(firstTableWidths(d), c.widths) << c.page.constData() << c.cellx.constData();
    }
}

TEST(RtfRead, StylesAreAddedOnlyWhenNoneLooksTheSame)
{
    RichDocument d;
    const int before = int(d.textStyles().size());
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs20 plain\\par}";
    ASSERT_TRUE(RtfReader::read(rtf, d));
    EXPECT_EQ(d.textStyles().size(), before); // "Normal text" looks the same
    EXPECT_EQ(d.root().textStyle(0), 0);
    ASSERT_TRUE(RtfReader::read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs30\\b big\\par}", d));
    EXPECT_EQ(d.textStyles().size(), before + 1);
    EXPECT_EQ(d.root().text(0), QStringLiteral("big"));
}

TEST(RtfRead, CharactersAndCodePages)
{
    struct Case {
        const char *rtf;
        const char *text;
    };
    const std::vector<Case> cases = {
        {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}", "Привет"},
        {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset204 X;}}\\f0 \\'e0}", "а"},
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset238 X;}}\\f0 \\'9a}", "š"},
        {"{\\rtf1\\ansi\\uc1 \\u1071?\\u-3913?}", "Я\xEF\x82\xB7"},
        {"{\\rtf1\\ansi\\uc2 \\u1071\\'3f\\'3fz}", "Яz"},
        {"{\\rtf1\\ansi\\uc0 \\u1071 z}", "Яz"},
        {"{\\rtf1\\ansi {\\uc3 \\u1071 abc}d}", "Яd"},
        {"{\\rtf1\\ansi \\{a\\}\\\\\\~\\_\\-}", "{a}\\\xC2\xA0\xE2\x80\x91\xC2\xAD"},
        {"{\\rtf1\\ansi \\ldblquote x\\rdblquote \\endash \\emdash \\bullet }", "\xE2\x80\x9Cx\xE2\x80\x9D\xE2\x80\x93\xE2\x80\x94\xE2\x80\xA2"},
        {"{\\rtf1\\ansi a\\tab b\\line c}", "a\tb\xE2\x80\xA8" "c"},
        {"{\\rtf1\\ansi a{\\v hidden}b{\\*\\unknown x}c{\\fonttbl{\\f0 F;}}d}", "abcd"},
        {"{\\rtf1\\ansi a\\bin3 {}}b}", "ab"},
    };
    for (const Case &c : cases) {
        RichDocument d;
        ASSERT_TRUE(RtfReader::read(QByteArray(c.rtf), d)) << c.rtf;
        QString all;
        for (int i = 0; i < d.root().count(); ++i)
            all += d.root().text(i);
        EXPECT_EQ(all.toStdString(), std::string(c.text)) << c.rtf;
    }
}

// Paragraphs and runs that name a style of the style sheet take its properties;
// properties written after the name win.
TEST(RtfRead, StyleSheetStylesApply)
{
    RichDocument d;
    ASSERT_TRUE(RtfReader::read("{\\rtf1{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                                "{\\stylesheet{\\ql\\fs20 Normal;}{\\s1\\qc\\b\\f1\\fs32 heading 1;}{\\*\\cs2\\i\\cf1 Emph;}}"
                                "\\pard\\plain\\s1 Title\\par\\pard\\plain\\s1\\ql\\b0 Left\\par"
                                "\\pard\\plain body {\\cs2 red}\\par}",
                                d));
    RichData r = d.root();
    ASSERT_EQ(r.count(), 4);
    const RichTextStyle title = d.textStyles()[r.textStyle(0)];
    EXPECT_EQ(title.fontName, QStringLiteral("Arial"));
    EXPECT_EQ(title.size, 16);
    EXPECT_TRUE(title.bold);
    EXPECT_EQ(d.paraStyles()[r.paraStyle(0)].align, 1);
    EXPECT_FALSE(d.textStyles()[r.textStyle(1)].bold);
    EXPECT_EQ(d.paraStyles()[r.paraStyle(1)].align, 0);
    const RichTextStyle red = d.textStyles()[r.textStyle(3)];
    EXPECT_EQ(r.text(3), QStringLiteral("red"));
    EXPECT_TRUE(red.italic);
    EXPECT_EQ(red.color, QColor(255, 0, 0));
}

TEST(RtfRead, FontNamesInTheirCharset)
{
    RichDocument d;
    ASSERT_TRUE(RtfReader::read("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset204 \\'d8\\'f0\\'e8\\'f4\\'f2;}}\\f0 x\\par}", d));
    EXPECT_EQ(d.textStyles()[d.root().textStyle(0)].fontName, QStringLiteral("Шрифт"));
}

TEST(RtfRead, PageSetUpInPortraitTerms)
{
    RichDocument d;
    ASSERT_TRUE(RtfReader::read("{\\rtf1\\paperw16838\\paperh11906\\margl567\\margr1134\\margt850\\margb850 x\\par}", d));
    EXPECT_TRUE(d.pageSetup().landscape);
    EXPECT_EQ(d.pageSetup().paperWidth, 210);
    EXPECT_EQ(d.pageSetup().paperHeight, 297);
    EXPECT_EQ(d.pageSetup().marginLeft, 10);
    EXPECT_EQ(d.pageSetup().marginRight, 20);
    EXPECT_EQ(d.pageSetup().marginTop, 15);
}

TEST(RtfRead, NotRtfFailsAndKeepsTheDocument)
{
    RichDocument d;
    d.root().addText(QStringLiteral("keep"), 0, 0);
    QString err;
    EXPECT_FALSE(RtfReader::read("plain text", d, &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(d.root().text(0), QStringLiteral("keep"));
}

// Hostile and damaged input: a document or a clear failure, never a crash or a hang.
TEST(RtfRead, DamagedInputNeverCrashes)
{
    const QByteArray fixture = testutil::readFile(testutil::dataPath("tables.rtf"));
    std::vector<QByteArray> inputs = {
        QByteArray("{\\rtf1 ") + QByteArray(200000, '{') + "x",
        QByteArray("{\\rtf1 ") + QByteArray(5000, '}') + "x",
        "{\\rtf1 a\\bin999999999 b}",
        "{\\rtf1 {\\pict\\pngblip\\bin99999999 abc}}",
        "{\\rtf1 {\\pict\\jpegblip 0a0b0c}}",
        "{\\rtf1 \\intbl\\itap900 x\\nestcell\\nestrow\\cell\\row}",
        "{\\rtf1 \\cellx-5\\cellx-10\\intbl a\\cell b\\cell c\\cell\\row}",
        "{\\rtf1 \\trowd\\clvmrg\\cellx100\\clmrg\\cellx50\\intbl\\cell\\cell\\row\\trowd\\clvmrg\\cellx100\\intbl\\cell\\row}",
        "{\\rtf1 \\row\\row\\cell\\nestrow\\nestcell}",
        "{\\rtf1 \\u99999999999999\\uc-5\\u-99999 \\fs-100\\fs999999999 x\\'",
        "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \\l}{\\fldrslt x}}{\\field{\\fldrslt}}",
        "{\\rtf1 {\\colortbl;\\red999;}\\cf9999\\highlight-1 x}",
        "{\\rtf1 \\ls99\\ilvl99 x\\par {\\*\\listtable{\\list{\\listlevel{\\leveltext}}}}}",
        "{\\rtf1\\ansicpg932{\\fonttbl{\\f0\\fcharset128 M;}}\\f0 \\'81",
        "{\\rtf1 {\\shp{\\*\\shpinst\\shpright-5{\\sp{\\sn pib}{\\sv {\\pict\\pngblip 0a0b}}}{\\sp{\\sn pib}{\\sv {\\pict",
        "{\\rtf1 {\\shp{\\sn pib}{\\sv {\\shp{\\*\\shpinst{\\sp{\\sn}{\\sv}}}}}}\\sn\\sv x}",
        fixture.left(fixture.size() / 2),
        fixture + "}}}}",
    };
    for (int k = 0; k < fixture.size(); k += 97)
        inputs.push_back(fixture.left(k));
    QRandomGenerator rng(20261212);
    for (int k = 0; k < 300; ++k) {
        QByteArray m = fixture;
        const int edits = 1 + rng.bounded(8);
        for (int e = 0; e < edits; ++e) {
            const int at = rng.bounded(int(m.size()));
            switch (rng.bounded(3)) {
            case 0: m[at] = char(rng.bounded(256)); break;
            case 1: m.remove(at, rng.bounded(40)); break;
            default: m.insert(at, "{}\\\\cell\\row\\par\\'ff"[rng.bounded(18)]); break;
            }
        }
        inputs.push_back(m);
    }
    for (const QByteArray &in : inputs) {
        RichDocument d;
        RtfReader::read(in, d);
        // The result is a sound document: it writes and reads back.
        RichDocument e;
        ASSERT_TRUE(NativeStream::read(NativeStream::write(d), e));
    }
}

} // namespace

#include "RichText/RtfWriter.h"

namespace {

// Model -> RTF -> model keeps text, looks of styles, tables, pictures, links and
// the page set-up (style names and the background are not RTF's).
TEST(RtfWrite, RoundTripKeepsWhatMatters)
{
    RichDocument a;
    richtest::buildRich(a);
    a.setBackground(RichBackground());
    const QString dumpA = richDump(a, lookDump());
    const QByteArray rtf = RtfWriter::write(a);
    RichDocument b;
    const QString dumpB = loadDump(rtf, b);
    EXPECT_EQ(dumpB.toStdString(), dumpA.toStdString());
    // Once read, written again: the same bytes.
    EXPECT_EQ(RtfWriter::write(b), rtf);
}

// Every text run of a document, cells included, as
// "text | font size b i u s sup|sub colour on background".
QStringList runLooks(RichDocument &doc, const RichData &d)
{
    QStringList out;
    for (int i = 0; i < d.count(); ++i) {
        if (d.kind(i) == RichItemKind::Text) {
            const RichTextStyle s = doc.textStyles().value(d.textStyle(i));
            QString look = QStringLiteral("%1 | %2 %3").arg(d.text(i), s.fontName).arg(s.size);
            const std::pair<bool, const char *> flags[] = {{s.bold, " b"}, {s.italic, " i"}, {s.underline, " u"},
                                                           {s.strike, " s"}, {s.vAlign == 1, " sup"}, {s.vAlign == 2, " sub"}};
            for (const auto &[on, word] : flags)
                if (on)
                    look += QLatin1String(word);
            look += QLatin1Char(' ') + s.color.name();
            if (s.backColor.isValid())
                look += QStringLiteral(" on ") + s.backColor.name();
            out << look;
        } else if (d.kind(i) == RichItemKind::Table) {
            const RichTable t = d.table(i);
            for (int r = 0; r < t.rows(); ++r)
                for (int c = 0; c < t.cols(); ++c)
                    if (t.cell(r, c).isValid())
                        out << runLooks(doc, t.cell(r, c));
        }
    }
    return out;
}

// A family that Qt's lists tag with its foundry, whether it came as a style or as a
// run's own font (the font dialog's), is written by its name alone, in RTF and in
// the native stream, and read back so.
TEST(RtfWrite, FontNamesCarryNoFoundryTag)
{
    const struct {
        QString given, written;
    } cases[] = {{"Nimbus Sans [urw]", "Nimbus Sans"}, {"C059 [UKWN]", "C059"}, {"DejaVu Serif", "DejaVu Serif"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        RichDocument d;
        RichTextStyle style;
        style.fontName = c.given;
        style.size = 12;
        d.root().addText(QStringLiteral("стиль"), d.addTextStyle(style), 0);
        QTextCursor end(d.qt());
        end.movePosition(QTextCursor::End);
        QTextCharFormat picked;
        picked.setFontFamilies(QStringList{c.given});
        picked.setFontPointSize(14);
        end.insertText(QStringLiteral(" диалог"), picked);

        const QByteArray rtf = RtfWriter::write(d);
        EXPECT_TRUE(rtf.contains(" " + c.written.toLatin1() + ";}"));
        EXPECT_EQ(rtf.contains(c.given.toLatin1()), c.given == c.written);
        RichDocument fromRtf, fromNative;
        ASSERT_TRUE(RtfReader::read(rtf, fromRtf));
        ASSERT_TRUE(NativeStream::read(NativeStream::write(d), fromNative));
        for (RichDocument *back : {&fromRtf, &fromNative}) {
            const QStringList looks = runLooks(*back, back->root());
            ASSERT_FALSE(looks.isEmpty());
            for (const QString &look : looks)
                EXPECT_TRUE(look.contains(" | " + c.written + " ")) << look.toStdString();
            for (const RichTextStyle &s : back->textStyles())
                EXPECT_FALSE(s.fontName.contains(QLatin1Char('['))) << s.fontName.toStdString();
        }
    }
}

// Each run of the shipped templates, runs of each look, and the sign "№" as word
// processors write it in heading cells (its own run, \u8470 in groups of their own
// script or font, double-byte fallbacks, a symbol font), keeps its text and its
// whole look through our RTF.
TEST(RtfWrite, TemplatesAndTheNumberSignKeepEveryRunsLook)
{
    std::vector<std::pair<QString, QByteArray>> docs;
    QDirIterator it(QStringLiteral(WP_SOURCE_DIR "/Resources/Templates"), {QStringLiteral("*.rtf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        docs.emplace_back(file, testutil::readFile(file));
    }
    ASSERT_GE(docs.size(), 3u);
    const QByteArray head = "{\\rtf1\\ansi\\ansicpg1251\\uc1\\deff0{\\fonttbl{\\f0\\froman\\fcharset204 Times New Roman;}"
                            "{\\f1\\fnil\\fcharset128 MS Mincho;}{\\f2\\ftech\\fcharset2 Symbol;}{\\f3\\fswiss\\fcharset0 Arial;}}"
                            "\\trowd\\cellx2000\\cellx6000\\pard\\plain\\intbl\\qc\\f0\\fs24 ";
    const char *const cells[] = {
        "{\\b \\u8470\\'b9}",
        "{\\loch\\b\n\\u8470\\'b9 }{\\loch\\b\\loch\n\\u1091\\'f3}",
        "{\\b\\loch\\f0\\hich\\af1\\dbch\\af1 \\u8470\\'b9}",
        "{\\b\\hich\\af1\\dbch\\af1\\loch\\f1\\uc2 \\u8470\\'87\\'82 }",
        "{\\rtlch\\af1\\afs24 \\ltrch\\b\\f1\\fs24 \\uc2\\u8470\\'87\\'82}",
        "{\\b\\f3 \\u8470?}",
        "{\\b\\f2 \\u8470\\'b9}",
        "{\\b\\uc0\\u8470 }{\\b\\fs22 x}",
    };
    for (const char *cell : cells)
        docs.emplace_back(QString::fromLatin1(cell), head + cell + "\\cell\\pard\\plain\\intbl \\'d2\\'e5\\'ec\\'e0\\cell\\row}");
    docs.emplace_back(QStringLiteral("looks"),
                      "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Times New Roman;}}"
                      "{\\colortbl;\\red255\\green0\\blue0;\\red255\\green255\\blue0;\\red0\\green0\\blue128;}"
                      "\\pard\\plain\\f0\\fs24 plain {\\ul under} {\\strike struck} {\\cf1 red} {\\highlight2 marked} "
                      "{\\cb3 shaded} {\\super up} {\\sub down} {\\b\\i\\ul\\strike\\cf3\\highlight1\\super all}\\par}");
    for (const auto &[name, rtf] : docs) {
        RichDocument a, b;
        ASSERT_TRUE(RtfReader::read(rtf, a)) << name.toStdString();
        const QStringList looks = runLooks(a, a.root());
        ASSERT_TRUE(RtfReader::read(RtfWriter::write(a), b)) << name.toStdString();
        EXPECT_EQ(runLooks(b, b.root()).join(QLatin1Char('\n')).toStdString(), looks.join(QLatin1Char('\n')).toStdString())
            << name.toStdString();
        if (name == QLatin1String("looks")) { // plain, and each group a look of its own
            QStringList distinct;
            for (const QString &look : looks)
                distinct << look.section(QStringLiteral(" | "), 1);
            distinct.removeDuplicates();
            EXPECT_EQ(distinct.size(), 9) << looks.join(QLatin1Char('\n')).toStdString();
        }
        if (name.startsWith(QLatin1Char('{'))) {
            ASSERT_FALSE(looks.isEmpty());
            EXPECT_TRUE(looks.front().startsWith(QStringLiteral("№"))) << name.toStdString() << looks.front().toStdString();
            EXPECT_TRUE(looks.front().contains(QStringLiteral(" 12 b"))) << name.toStdString() << looks.front().toStdString();
        }
    }
}

// Paragraph borders and cells' own padding survive RTF (overline has no RTF
// word: it stays in the native stream).
TEST(RtfWrite, ParagraphBordersAndCellPaddingSurvive)
{
    for (const richtest::FormatCase &c : richtest::formatCases()) {
        if (!c.rtf)
            continue;
        SCOPED_TRACE(c.name);
        RichDocument a;
        c.build(a);
        const QByteArray rtf = RtfWriter::write(a);
        RichDocument b;
        EXPECT_EQ(loadDump(rtf, b).toStdString(), richDump(a, lookDump()).toStdString());
        EXPECT_EQ(RtfWriter::write(b), rtf);
        // A table whose cells share the table's padding is written as before.
        EXPECT_EQ(rtf.contains("\\clpad"), c.name == std::string("cell padding"));
    }
    // The first cell's own left padding becomes the table's: each cell keeps what it shows.
    RichDocument a, b;
    RichTable t = richtest::tableWithPadding(a, true);
    loadDump(RtfWriter::write(a), b);
    RichTable u = b.root().table(0);
    const auto shown = [](const RichTable &t, int r, int c, int k) {
        const double own = t.cellProps(r, c).padding[k];
        return own >= 0 ? own : t.props().cellPadding;
    };
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            if (!t.isCovered(r, c))
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(shown(u, r, c, k), shown(t, r, c, k)) << r << "," << c << " side " << k;
    EXPECT_EQ(u.props().cellPadding, 8);
}

// Paragraph borders as word processors write them; an empty paragraph with only
// a bottom border is still a horizontal rule.
TEST(RtfRead, ParagraphBordersAndCellPadding)
{
    const struct {
        const char *body, *expect;
    } cases[] = {
        {R"(\pard\brdrb\brdrs\brdrw10\brsp20\par)", "| break p=al=0 li=0 ri=0 fi=0 sb=0 sa=0 ls=100\n"},
        {R"(\pard\brdrb\brdrs\brdrw10 x\par)", "box=0.5/#ff000000/0001/0 'x'"},
        {R"(\pard\brdrt\brdrnone\brdrl\brdrnone\brdrb\brdrs\brdrw10\brsp0\brdrr\brdrnone\par)", "| break p="},
        {R"(\pard\brdrt\brdrs\brdrw10\brdrb\brdrs\brdrw30\par)", "box=1.5/#ff000000/0101/0 ''"},
        {R"(\pard\box\brdrs\brdrw15\brdrcf2\brsp40 x\par)", "box=0.75/#ffff0000/1111/2 'x'"},
        {R"(\pard\box\brdrdb\brdrl\brdrnone x\par)", "box=0.5/#ff000000/0111/0 'x'"},
        {R"(\pard\s1 x\par)", "box=1/#ff000000/1000/3 'x'"},
        {R"(\pard\brdrb\brdrs x\par\pard y\par)", "| text t=Times New Roman 12 c=#ff000000 p=al=0 li=0 ri=0 fi=0 sb=0 sa=0 ls=100 'y'"},
        {R"(\trowd\clpadl40\clpadfl3\clpadt100\clpadft3\cellx2000\clpadt100\clpadft3\clpadr200\clpadfr3\cellx4000)"
         R"(\pard\intbl a\cell b\cell\row\pard\par)",
         "pad=5 sp=0 w=0 al=0 bg=-\n  cell 0,0 span 1x1 bg=- va=0 w=100 h=0 bc=- bw=-1 vis=0000 pad=-1/2/-1/-1\n"},
        {R"(\trowd\clpadl40\clpadfl3\clpadt100\clpadft3\cellx2000\clpadt100\clpadft3\clpadr200\clpadfr3\cellx4000)"
         R"(\pard\intbl a\cell b\cell\row\pard\par)",
         "cell 0,1 span 1x1 bg=- va=0 w=100 h=0 bc=- bw=-1 vis=0000 pad=-1/-1/10/-1\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        const QByteArray rtf = QByteArray(R"({\rtf1\ansi{\fonttbl{\f0 Times New Roman;}}{\colortbl;\red0\green0\blue0;)"
                                          R"(\red255\green0\blue0;}{\stylesheet{\s1\brdrl\brdrs\brdrw20\brsp60 Boxed;}})")
            + c.body + "}";
        RichDocument d;
        const QString dump = loadDump(rtf, d);
        EXPECT_TRUE(dump.contains(QString::fromUtf8(c.expect))) << dump.toStdString();
    }
}

TEST(RtfWrite, ListsCharactersAndAdjacentTables)
{
    RichDocument a;
    RichData r = a.root();
    r.addText(QStringLiteral("Ω≠€ 你 «ёлка»\tтаб"), 0, 0);
    r.addText(QStringLiteral("{Фамилия} \\ конец"), 1, 0);
    for (const char *t : {"один", "два"})
        r.addText(QString::fromUtf8(t), 0, 0);
    QTextCursor c(a.qt());
    c.setPosition(r.position(2, 0));
    QTextListFormat lf;
    lf.setStyle(QTextListFormat::ListDecimal);
    lf.setNumberSuffix(QStringLiteral(")"));
    QTextList *list = c.createList(lf);
    c.setPosition(r.position(3, 0));
    list->add(c.block());
    r.addTable(1, 2);
    r.addTable(2, 1);
    const QByteArray rtf = RtfWriter::write(a);
    EXPECT_TRUE(rtf.contains("\\u937?")) << rtf.constData();      // Ω is not in the code page
    EXPECT_TRUE(rtf.contains("\\'b8")) << rtf.constData();        // ё is
    EXPECT_TRUE(rtf.contains("\\{\\'d4")) << rtf.constData();    // the brace is escaped
    RichDocument b;
    loadDump(rtf, b);
    RichData s = b.root();
    // The paragraph that keeps the tables apart in RTF is Qt's block between them again.
    ASSERT_EQ(s.count(), 6) << qPrintable(richDump(b, lookDump()));
    EXPECT_EQ(s.text(0), r.text(0));
    EXPECT_EQ(s.text(1), r.text(1));
    bool inList = false;
    const RichListInfo li = s.listInfo(3, &inList);
    EXPECT_TRUE(inList);
    EXPECT_EQ(li.style, int(QTextListFormat::ListDecimal));
    EXPECT_EQ(li.suffix, QStringLiteral(")"));
    EXPECT_EQ(s.table(4).cols(), 2);
    EXPECT_EQ(s.table(5).rows(), 2);
}

} // namespace

namespace {

// Many merges in several tables, nested ones inside merged cells: both readers
// build them in one go and must give the same document back.
TEST(RtfWrite, ManyMergesSurviveBothFormats)
{
    RichDocument a;
    RichData r = a.root();
    for (int k = 0; k < 3; ++k) {
        r.addText(QStringLiteral("Таблица %1").arg(k), 0, 0);
        RichTable t = r.addTable(5, 5);
        t.merge(0, 0, 1, 3);
        t.merge(1, 0, 3, 1);
        t.merge(1, 1, 2, 2);
        t.merge(3, 3, 2, 2);
        t.merge(4, 0, 1, 2);
        for (int row = 0; row < 5; ++row)
            for (int c = 0; c < 5; ++c)
                if (RichData cell = t.cell(row, c); cell.isValid())
                    cell.setText(0, QStringLiteral("%1.%2").arg(row).arg(c));
        RichCellProps cp;
        cp.color = QColor(200, 220, 240);
        cp.vAlign = 2;
        t.setCellProps(1, 1, cp);
        cp.visibleBorders[1] = false;
        t.setCellProps(4, 2, cp); // after the nested table in reading order
        RichTable inner = t.cell(1, 1).addTable(3, 3);
        inner.merge(0, 1, 2, 2);
        inner.cell(0, 1).setText(0, QStringLiteral("внутри"));
        inner.merge(2, 0, 1, 3);
    }
    const QString dumpA = richDump(a, lookDump());
    RichDocument n;
    ASSERT_TRUE(NativeStream::read(NativeStream::write(a), n));
    EXPECT_EQ(richDump(n, lookDump()).toStdString(), dumpA.toStdString());
    RichDocument b;
    EXPECT_EQ(loadDump(RtfWriter::write(a), b).toStdString(), dumpA.toStdString());
    EXPECT_EQ(dumpA.count(QStringLiteral("span 2x2")), 6 + 3);
}

} // namespace

#include <QProcess>

#include <algorithm>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Our RTF converted by LibreOffice Writer to a format ("rtf", "fodt"); the
// converted file's bytes, empty when it failed (the reason in *error).
QByteArray convertWithLibreOffice(const QString &soffice, const QByteArray &rtf, const QString &format,
                                  QString *error)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    QDir(dir.path()).mkdir(QStringLiteral("out"));
    testutil::writeFile(dir.filePath(QStringLiteral("ours.rtf")), rtf);
    QProcess lo;
    lo.setWorkingDirectory(dir.path());
    lo.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                       QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                       QStringLiteral("--outdir"), dir.filePath(QStringLiteral("out")), dir.filePath(QStringLiteral("ours.rtf"))});
    if (!lo.waitForFinished(180000)) {
        *error = QStringLiteral("LibreOffice did not finish");
        return {};
    }
    const QByteArray theirs = testutil::readFile(dir.filePath(QStringLiteral("out/ours.") + format));
    if (theirs.isEmpty())
        *error = QString::fromLocal8Bit(lo.readAllStandardError());
    return theirs;
}

// What we write, opened and written again by LibreOffice Writer (where it is
// installed), reads back with its merges, the nested table's own width and the
// placeholder's frame.
TEST(RtfWrite, WordProcessorKeepsMergesNestedWidthsAndPlaceholders)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    RichDocument a;
    RichData r = a.root();
    r.addText(QStringLiteral("Начало"), 0, 0);
    RichTable t = r.addTable(2, 3);
    t.merge(0, 0, 1, 2);
    t.cell(0, 0).setText(0, QStringLiteral("объединённая"));
    RichTable inner = t.cell(0, 0).addTable(1, 2);
    RichCellProps cp;
    cp.bestWidth = 60;
    for (int c = 0; c < 2; ++c) {
        inner.setCellProps(0, c, cp);
        inner.cell(0, c).setText(0, QStringLiteral("в%1").arg(c + 1));
    }
    for (int c = 0; c < 3; ++c)
        t.cell(1, c).setText(0, QStringLiteral("ячейка %1").arg(c + 1));
    r.addPicture(RichPicture{QByteArray(), QSizeF(100, 50)}, 0);
    r.addText(QStringLiteral("Конец"), 0, 0);

    QString error;
    const QByteArray theirs = convertWithLibreOffice(soffice, RtfWriter::write(a), QStringLiteral("rtf"), &error);
    ASSERT_FALSE(theirs.isEmpty()) << error.toStdString();

    RichDocument b;
    loadDump(theirs, b);
    RichData s = b.root();
    ASSERT_GE(s.count(), 4) << qPrintable(richDump(b, lookDump()));
    EXPECT_EQ(s.text(0), QStringLiteral("Начало"));
    const RichTable bt = s.table(1);
    ASSERT_TRUE(bt.isValid());
    int rs = 0, cs = 0;
    bt.spanOf(0, 0, &rs, &cs);
    EXPECT_EQ(cs, 2) << qPrintable(richDump(b, lookDump()));
    EXPECT_EQ(bt.cell(0, 0).text(0), QStringLiteral("объединённая"));
    const RichData holder = bt.cell(0, 0);
    ASSERT_EQ(holder.kind(1), RichItemKind::Table) << qPrintable(richDump(b, lookDump()));
    const RichTable bi = holder.table(1);
    EXPECT_EQ(bi.cell(0, 1).text(0), QStringLiteral("в2"));
    const double innerWidth = bi.cellProps(0, 0).bestWidth + bi.cellProps(0, 1).bestWidth;
    EXPECT_NEAR(innerWidth, 120, 6) << qPrintable(richDump(b, lookDump()));
    int pictures = 0;
    for (int i = 0; i < s.count(); ++i)
        if (s.kind(i) == RichItemKind::Picture) {
            ++pictures;
            // LibreOffice scales it by whole percents of a square.
            EXPECT_NEAR(s.picture(i).size.width(), 100, 5);
            EXPECT_NEAR(s.picture(i).size.height(), 50, 5);
        }
    EXPECT_EQ(pictures, 1) << qPrintable(richDump(b, lookDump()));
    EXPECT_EQ(s.text(s.count() - 1), QStringLiteral("Конец"));
}

// LibreOffice Writer (where it is installed) reads our right-to-left paragraph as
// right to left, and its own RTF of it reads back so.
TEST(RtfWrite, WordProcessorReadsRightToLeftParagraphs)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const auto &cases = richtest::formatCases();
    const auto c = std::find_if(cases.begin(), cases.end(), [](const auto &c) { return c.name == std::string("right to left"); });
    ASSERT_NE(c, cases.end());
    RichDocument a;
    c->build(a);
    const QByteArray ours = RtfWriter::write(a);
    QString error;
    const QString flat = QString::fromUtf8(convertWithLibreOffice(soffice, ours, QStringLiteral("fodt"), &error));
    ASSERT_FALSE(flat.isEmpty()) << error.toStdString();
    // The writing mode of the style of the paragraph holding a text.
    const auto writingMode = [&flat](const QString &text) {
        const QRegularExpression para(QStringLiteral("<text:p text:style-name=\"([^\"]+)\">(?:<text:span[^>]*>)?") +
                                      QRegularExpression::escape(text) + QStringLiteral("<"));
        const QString style = para.match(flat).captured(1);
        const QRegularExpression props(QStringLiteral("<style:style style:name=\"") + QRegularExpression::escape(style) +
                                       QStringLiteral("\"[^>]*>\\s*<style:paragraph-properties[^>]*style:writing-mode=\"([^\"]+)\""));
        return style.isEmpty() ? QStringLiteral("no paragraph") : props.match(flat).captured(1);
    };
    EXPECT_EQ(writingMode(QStringLiteral("справа налево")), QStringLiteral("rl-tb")) << flat.toStdString();
    EXPECT_NE(writingMode(QStringLiteral("слева")), QStringLiteral("rl-tb"));

    const QByteArray theirs = convertWithLibreOffice(soffice, ours, QStringLiteral("rtf"), &error);
    ASSERT_FALSE(theirs.isEmpty()) << error.toStdString();
    RichDocument b;
    loadDump(theirs, b);
    const RichData r = b.root();
    ASSERT_GE(r.count(), 3) << qPrintable(richDump(b, lookDump()));
    EXPECT_FALSE(b.paraStyles()[r.paraStyle(0)].rtl);
    EXPECT_TRUE(b.paraStyles()[r.paraStyle(1)].rtl) << qPrintable(richDump(b, lookDump()));
    EXPECT_FALSE(b.paraStyles()[r.paraStyle(2)].rtl);
}

} // namespace

namespace {

// The \cellx values of an RTF text, in order.
std::vector<int> cellxOf(const QByteArray &rtf)
{
    std::vector<int> v;
    const QRegularExpression re(QStringLiteral("\\\\cellx(-?\\d+)"));
    for (auto it = re.globalMatch(QString::fromLatin1(rtf)); it.hasNext();)
        v.push_back(it.next().captured(1).toInt());
    return v;
}

// Full-width tables with borders of several widths, one column, none, a nested
// table and a merge, as a word processor writes them on A4 (text width 9355).
QByteArray fullWidthTables()
{
    QByteArray rtf = "{\\rtf1\\ansi\\paperw11906\\paperh16838\\margl1701\\margr850\n";
    const auto borders = [](int w) {
        QByteArray b;
        for (const char *side : {"\\clbrdrt", "\\clbrdrl", "\\clbrdrb", "\\clbrdrr"})
            b += QByteArray(side) + (w ? "\\brdrs\\brdrw" + QByteArray::number(w) : QByteArray("\\brdrnone"));
        return b;
    };
    const auto row = [&](int w, std::vector<int> cellx, const QByteArray &merge = QByteArray()) {
        QByteArray r = "\\trowd\\trgaph108";
        for (size_t k = 0; k < cellx.size(); ++k)
            r += (k < size_t(merge.size()) ? QByteArray(merge[k] == 'f' ? "\\clmgf" : merge[k] == 'r' ? "\\clmrg" : "") : QByteArray())
                + borders(w) + "\\cellx" + QByteArray::number(cellx[k]);
        return r + "\n";
    };
    const auto cells = [](int n) { return QByteArray("\\pard\\intbl x\\cell").repeated(n) + "\\row\n"; };
    for (int w : {10, 30, 0})
        rtf += row(w, {3000, 6000, 9355}) + cells(3) + row(w, {3000, 6000, 9355}) + cells(3) + "\\pard\\par\n";
    rtf += row(15, {9355}) + cells(1) + "\\pard\\par\n";
    rtf += row(10, {4000, 9355}) + "\\pard\\intbl a\\par\\pard\\intbl\\itap2 b\\nestcell c\\nestcell"
           "{\\*\\nesttableprops" + row(10, {2000, 3850}).trimmed() + "\\nestrow}{\\nonesttables\\par}"
           "\\pard\\intbl\\cell d\\cell\\row\n\\pard\\par\n";
    rtf += row(10, {2000, 5000, 9355}, "fr ") + "\\pard\\intbl x\\cell\\cell y\\cell\\row\n" + row(10, {2000, 5000, 9355}) + cells(3);
    return rtf + "\\pard\\par}";
}

// Widths do not drift over save and load: Qt's columns are narrower than the
// model's at the table's outer edges, and the writers give the model's.
TEST(RtfWrite, ColumnWidthsSurviveRoundTrips)
{
    const QByteArray source = fullWidthTables();
    RichDocument first;
    loadDump(source, first);
    const QByteArray rtf1 = RtfWriter::write(first);
    EXPECT_EQ(cellxOf(rtf1), cellxOf(source)) << rtf1.constData();
    RichDocument second;
    loadDump(rtf1, second);
    EXPECT_EQ(cellxOf(RtfWriter::write(second)), cellxOf(rtf1));
    const QByteArray native = NativeStream::write(first);
    RichDocument third;
    ASSERT_TRUE(NativeStream::read(native, third));
    EXPECT_EQ(NativeStream::write(third), native);
    EXPECT_EQ(cellxOf(RtfWriter::write(third)), cellxOf(rtf1));
    RichDocument fourth;
    ASSERT_TRUE(NativeStream::read(NativeStream::write(second), fourth));
    EXPECT_EQ(NativeStream::write(fourth), NativeStream::write(second));

    // A new border, a column inserted and removed again: the same widths.
    RichTable t = first.root().table(0);
    RichTableProps tp = t.props();
    tp.borderWidth = 3;
    t.setProps(tp);
    t.insertColumns(3, 1);
    t.removeColumns(3, 1);
    t.insertColumns(0, 1);
    t.removeColumns(0, 1);
    tp.borderWidth = 0.5;
    t.setProps(tp);
    EXPECT_EQ(cellxOf(RtfWriter::write(first)), cellxOf(rtf1));
    EXPECT_EQ(NativeStream::write(first), native);
}

} // namespace

#include "fuzz/rtf_shape.h"

namespace {

// Damaged or unusual RTF, read, written and read again: the same text in the same
// cells, and tables of the same shape. One small input for each kind of fault
// the round-trip fuzz target (scripts/fuzz_rtf.sh 60 roundtrip) turned up.
TEST(RtfWrite, WrittenAndReadBackKeepsTextAndTables)
{
    struct Case {
        const char *what;
        QByteArray rtf;
        const char *firstRead; // part of the shape of the first reading
    };
    const std::vector<Case> cases = {
        {"row beyond a page narrower than its margins",
         R"({\rtf1\ansi\paperw2000\paperh8391\margl1134\margr1134 \trowd\trgaph108\cellx3000\cellx6000\cellx9000\pard\intbl a1\cell a2\cell a3\cell\row\pard after\par})",
         "[table 1x3]\n  cell 0,0 1x1\n    ¶a1\n  cell 0,1 1x1\n    ¶a2\n  cell 0,2 1x1\n    ¶a3"},
        {"row beyond a narrow page of 105 mm",
         R"({\rtf1\ansi\paperw5953\paperh8391 \trowd\clftsWidth3\clwWidth300\cellx1000\clftsWidth3\clwWidth300\cellx2000)"
         R"(\clftsWidth3\clwWidth6000\cellx3000\pard\intbl a1\cell a2\cell a3\cell\row\pard after\par})",
         "[table 1x3]"},
        {"relative nested row in a narrow cell",
         R"({\rtf1\ansi \trowd\trgaph40\cellx100\pard\intbl\itap1 x\par\pard\intbl\itap2 \u1074?1\nestcell \u1074?2\nestcell)"
         R"({\*\nesttableprops\trowd\cellx30000\cellx60000\nestrow}{\nonesttables\par}\pard\intbl\itap1 \cell\row\pard after\par})",
         "[table 1x2]\n      cell 0,0 1x1\n        ¶в1\n      cell 0,1 1x1\n        ¶в2"},
        {"column narrower than 21 twips",
         R"({\rtf1\ansi \trowd\cellx3000\clftsWidth3\clwWidth15\cellx3100\cellx6000\pard\intbl a\cell b\cell c\cell\row\pard after\par})",
         "[table 1x3]"},
        {"nested cells of one percent",
         R"({\rtf1\ansi \trowd\cellx2000\pard\intbl\itap1 x\par\pard\intbl\itap2 \u1074?1\nestcell \u1074?2\nestcell)"
         R"({\*\nesttableprops\trowd\trftsWidth2\trwWidth5000\clftsWidth2\clwWidth50\cellx1000\clftsWidth2\clwWidth50\cellx2000\nestrow})"
         R"({\nonesttables\par}\pard\intbl\itap1 \cell\row\pard after\par})",
         "[table 1x2]\n      cell 0,0 1x1\n        ¶в1\n      cell 0,1 1x1\n        ¶в2"},
        {"column wider than the numbers a reader takes",
         R"({\rtf1\ansi \trowd\clftsWidth3\clwWidth1073741823\cellx3000\cellx6000\cellx9000\pard\intbl a\cell b\cell c\cell\row\pard after\par})",
         "[table 1x3]"},
        {"control character in a list number",
         R"({\rtf1\ansi{\*\listtable{\list{\listlevel\levelnfc0{\leveltext\'04\'00.\'0b\'0a;}}\listid5}})"
         R"({\*\listoverridetable{\listoverride\listid5\ls1}}\pard\ls1 one\par\pard\ls1 two\par})",
         "¶[list -4 '' '.'] one"},
        {"line end in the text of a bordered paragraph",
         R"({\rtf1\ansi \pard\brdrb\brdrs\brdrw10 \'0dtext\par})", "¶[rule]\n¶text"},
        {"nested table in a merged-away cell",
         R"({\rtf1\ansi \pard\brdrb\brdrs x\par\trowd\clmgf\cellx3000\clmrg\cellx6000\pard\plain\intbl a\cell)"
         R"(\pard\intbl\itap2 n\nestcell{\*\nesttableprops\trowd\cellx2000\nestrow}{\nonesttables\par}\pard\intbl\itap1 \cell\row})",
         "¶a\n    ¶[table 1x1]\n      cell 0,0 1x1\n        ¶n"},
        {"control characters",
         R"({\rtf1\ansi a\'01b\u2?c\'1fd\tab e\par})", "¶abcd\te"},
    };
    for (const Case &c : cases) {
        RichDocument first;
        ASSERT_TRUE(RtfReader::read(c.rtf, first)) << c.what;
        const QString shape = rtfshape::of(first);
        EXPECT_TRUE(shape.contains(QString::fromUtf8(c.firstRead))) << c.what << "\n" << shape.toStdString();
        const QByteArray written = RtfWriter::write(first);
        RichDocument second;
        ASSERT_TRUE(RtfReader::read(written, second)) << c.what;
        EXPECT_EQ(rtfshape::of(second).toStdString(), shape.toStdString()) << c.what << "\n" << written.constData();
        if (qEnvironmentVariableIsSet("RTF_SHAPES"))
            qDebug().noquote() << c.what << shape << "\n---\n" << rtfshape::of(second);
    }
}

} // namespace
