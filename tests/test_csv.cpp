// CSV splitting and quoting, and the lines of the directory text exchange format.
#include "uDirectory.h"
#include "uZvCSV.h"

#include <gtest/gtest.h>

namespace {
// All fields of all lines, one list per line that gave fields.
QList<QStringList> parse(const QStringList &lines, QChar delim, QChar quote, bool skipDelimOnly = true)
{
    // Fields collect into one list per line: a field flagged as first starts a new list, so a line
    // that yields no field adds nothing.
    QList<QStringList> out;
    TZvCSV csv;
    csv.Quote = quote;
    csv.SkipDelimiterOnlyLines = skipDelimOnly;
    // The arguments are the field, its index in the line, the line's index and whether it is the
    // line's first field; returning true keeps reading the line.
    csv.OnField = [&](const QString &f, int, int, bool isFirst) {
        if (isFirst)
            out.append(QStringList());
        out.last().append(f);
        return true;
    };
    csv.Parse(lines, delim);
    return out;
}
} // namespace

TEST(CSV, FieldTable)
{
    // A trailing delimiter adds no empty last field, while a leading one gives an empty first
    // field. Two quotes inside quotes make one. A quote inside an unquoted field is kept. The
    // line's outer spaces are dropped, but spaces next to a delimiter stay: " a , b " gives "a "
    // and " b".
    const std::pair<const char *, QStringList> cases[] = {
        {"a,,b", {"a", "", "b"}},   {",a", {"", "a"}},        {"a,b,", {"a", "b"}},
        {"'a,b',c", {"a,b", "c"}},  {"'x'',y',z", {"x',y", "z"}}, {"'',x", {"", "x"}},
        {"'''',x", {"'", "x"}},     {"x,'abc'", {"x", "abc"}}, {" a , b ", {"a ", " b"}},
        {"a'b,c", {"a'b", "c"}},    {"'it's',x", {"it's", "x"}},
    };
    for (const auto &[line, fields] : cases) {
        const auto got = parse({line}, ',', '\'');
        ASSERT_EQ(got.size(), 1) << line;
        EXPECT_EQ(got[0], fields) << line;
    }
    // With skipping off, ",,," gives three empty fields; the trailing comma again adds no fourth.
    EXPECT_EQ(parse({",,,"}, ',', '\'', false), QList<QStringList>({{"", "", ""}}));
    // By default a line of delimiters, a blank line and an empty line give no fields at all.
    EXPECT_TRUE(parse({",,,", "   ", ""}, ',', '\'').isEmpty());
}

TEST(CSV, QuotedFieldsKeepLineBreaksAndQuotes)
{
    const QChar tab('\t'), q('"');
    // Text -> the fields of its records.
    const std::pair<QString, QList<QStringList>> cases[] = {
        {"a\tb\r\nc", {{"a", "b"}, {"c"}}},
        {"\"x\r\ny\"\tz\r\n", {{"x\r\ny", "z"}}},
        {"\"x\ny\"\r\"p\rq\"", {{"x\ny"}, {"p\rq"}}},
        {"\t\t\"one\r\n\r\ntwo\"\t1\r\nnext", {{"one\r\n\r\ntwo", "1"}, {"next"}}},
        {"\"ends \"\"\"\r\n\"\"\"\"\"\"", {{"ends \""}, {"\"\""}}},
        {"\"say \"\"\r\nhi\"\"\"\tx", {{"say \"\r\nhi\"", "x"}}},
        {"a\"b\r\n\"c\"  \r\nd", {{"a\"b"}, {"c"}, {"d"}}},
        {"\t\r\n\r\n", {}},
    };
    for (const auto &[text, records] : cases) {
        QList<QStringList> got;
        // Records break at CR LF, a lone LF or a lone CR outside quotes; inside quotes these stay
        // part of the field.
        for (const QString &record : CSVSplitRecords(text, tab, q)) {
            QStringList fields;
            ZvCSVUtils->ParseText(record, &fields, tab);
            // A record with no fields, such as an empty one, adds nothing.
            if (!fields.isEmpty())
                got << fields;
        }
        EXPECT_EQ(got, records) << text.toStdString();
    }
    // A closing quote is an odd run of quotes followed by the delimiter or the line end.
    for (const char *line : {"x,'ab''", "'ab'c,d", "'ab' ,c"})
        EXPECT_THROW(parse({line}, ',', '\''), ECSVError) << line;
}

TEST(CSV, UnclosedQuoteFailsWithTheRestOfTheLine)
{
    try {
        parse({"x,'abc"}, ',', '\'');
        FAIL() << "no error";
    } catch (const ECSVError &e) {
        // The message quotes the line from the opening quote to its end.
        EXPECT_EQ(e.Message, QStringLiteral("Некорректное завершение CSV-строки: 'abc"));
    }
    // Of a long line only its start is quoted: the rest would make a box of the whole line.
    const struct {
        int length;
        QString quoted;
    } cases[] = {
        {100, "'" + QString(99, 'a')},
        {101, "'" + QString(98, 'a') + "…"},
        {100000, "'" + QString(98, 'a') + "…"},
    };
    for (const auto &c : cases) {
        try {
            parse({"x,'" + QString(c.length - 1, 'a')}, ',', '\'');
            FAIL() << "no error";
        } catch (const ECSVError &e) {
            EXPECT_EQ(e.Message, "Некорректное завершение CSV-строки: " + c.quoted) << c.length;
        }
    }
}

TEST(CSV, FalseDropsRestOfLineOnlyAndOnLineMayChangeIt)
{
    QStringList seen;
    TZvCSV csv;
    csv.OnLine = [](QString &line, int i) {
        if (i == 1)
            line.clear();
    };
    csv.OnField = [&](const QString &f, int k, int i, bool) {
        seen << QString("%1:%2:%3").arg(i).arg(k).arg(f);
        return f != "stop";
    };
    csv.Parse({"a,stop,b", "x,y", "c,d"}, ',');
    EXPECT_EQ(seen, QStringList({"0:0:a", "0:1:stop", "1:0:", "2:0:c", "2:1:d"}));
}

TEST(CSV, QuoteAndParseTextRoundTrip)
{
    const QChar tab('\t'), q('"');
    // A value is quoted only when it holds the quote, the delimiter or CR LF; an empty value stays
    // empty and a lone LF stays bare.
    EXPECT_EQ(CSVQuote("plain", tab, q), "plain");
    EXPECT_EQ(CSVQuote("", tab, q), "");
    EXPECT_EQ(CSVQuote("a\"b", tab, q), "\"a\"\"b\"");
    EXPECT_EQ(CSVQuote("a\tb", tab, q), "\"a\tb\"");
    EXPECT_EQ(CSVQuote("a\r\nb", tab, q), "\"a\r\nb\"");
    EXPECT_EQ(CSVQuote("a\nb", tab, q), "a\nb");

    QStringList target{"old"};
    // Only the last record's fields are kept, and they replace what the target held.
    ZvCSVUtils->ParseText("first\tline\r\n\"a\tb\"\t\"say \"\"hi\"\"\"", &target, tab);
    EXPECT_EQ(target, QStringList({"a\tb", "say \"hi\""}));
    QStringList untouched{"keep"};
    // Text without fields leaves the target as it was.
    ZvCSVUtils->ParseText("\t\t\r\n", &untouched, tab);
    EXPECT_EQ(untouched, QStringList({"keep"}));
}

TEST(DirectoryRecord, ExportLines)
{
    TDirectory d;
    // An empty title is kept as "" so the fields after it stay in place.
    EXPECT_EQ(d.ExportLine(0), "\"\"\t0\t0\t0\t");
    d.Title = QStringLiteral("Раздел\t1 \"A\"");
    d.OrderPosition = 200;
    d.IsFolder = true;
    d.Description = "line1\nline2";
    // Each level adds one leading tab. IsFolder is written as 1, and the description is quoted
    // even for a lone LF, which CSVQuote would leave bare.
    EXPECT_EQ(d.ExportLine(2), QStringLiteral("\t\t\"Раздел\t1 \"\"A\"\"\"\t200\t0\t1\t\"line1\nline2\""));

    // What is written reads back field for field.
    QStringList fields;
    // Leading tabs give no fields here, so the indent is dropped; the "x" fills the empty last
    // field.
    ZvCSVUtils->ParseText(TDirectory().ExportLine(1) + "x", &fields, '\t');
    EXPECT_EQ(fields, QStringList({"", "0", "0", "0", "x"}));
    d.Description = "plain";
    ZvCSVUtils->ParseText(d.ExportLine(1), &fields, '\t');
    EXPECT_EQ(fields, QStringList({QStringLiteral("Раздел\t1 \"A\""), "200", "0", "1", "plain"}));
}

TEST(DirectoryRecord, PathAndRenumber)
{
    TDirectoryList list;
    EXPECT_EQ(list.Path(false), "");
    auto add = [&](const char *title, int pos) {
        auto *d = new TDirectory;
        d->Title = title;
        d->OrderPosition = pos;
        list.Add(d);
        return d;
    };
    add("B", 0);
    add("A", 0);
    // Titles are joined behind backslashes; true reverses the order in which they were added, and
    // an empty list gives "".
    EXPECT_EQ(list.Path(true), "\\A\\B");
    EXPECT_EQ(list.Path(false), "\\B\\A");

    TDirectoryList folder;
    // The folder entry is titled "...", is a folder and carries the given id.
    folder.Add(TDirectory::CreateFolderEntry(7));
    EXPECT_EQ(folder.GetItem(0)->Title, "...");
    for (int pos : {100, 300, 300}) {
        auto *d = new TDirectory;
        d->OrderPosition = pos;
        folder.Add(d);
    }
    // An entry titled "..." is an ordinary entry; only the one that leads up is skipped.
    auto *dots = new TDirectory;
    dots->Title = "...";
    dots->OrderPosition = 5;
    folder.Add(dots);
    // Entries after the one that leads up get 100, 200, 300, 400 in list order. Changed is set
    // only where the position moves: 100 and the second 300 stay, 300 becomes 200 and 5 becomes
    // 400.
    folder.Renumber();
    EXPECT_EQ(folder.GetItem(0)->OrderPosition, 0);
    EXPECT_FALSE(folder.GetItem(0)->Changed);
    EXPECT_FALSE(folder.GetItem(1)->Changed);
    EXPECT_EQ(folder.GetItem(2)->OrderPosition, 200);
    EXPECT_TRUE(folder.GetItem(2)->Changed);
    EXPECT_EQ(folder.GetItem(3)->OrderPosition, 300);
    EXPECT_FALSE(folder.GetItem(3)->Changed);
    EXPECT_EQ(folder.GetItem(4)->OrderPosition, 400);
    EXPECT_TRUE(folder.GetItem(0)->IsFolder);
    EXPECT_EQ(folder.GetItem(0)->Id, 7);
}
