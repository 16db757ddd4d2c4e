// Text, number, time-span and file helpers.
#include "uZvFunctions.h"
#include "uZvGlobals.h"

#include <QDir>
#include <QFile>
#include <climits>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Zero and negative numbers give an empty string, and no upper limit applies, so 4000 becomes four
// M's; 1994 reads as M, CM, XC, IV.
TEST(Roman, Table)
{
    const std::pair<int, const char *> cases[] = {
        {0, ""},      {-3, ""},       {1, "I"},          {4, "IV"},     {5, "V"},
        {6, "VI"},    {7, "VII"},     {9, "IX"},         {14, "XIV"},   {40, "XL"},
        {49, "XLIX"}, {50, "L"},      {90, "XC"},        {400, "CD"},   {500, "D"},
        {900, "CM"},  {1994, "MCMXCIV"}, {3888, "MMMDCCCLXXXVIII"}, {4000, "MMMM"}};
    for (const auto &[n, roman] : cases)
        EXPECT_EQ(IntToRoman(n), QString::fromLatin1(roman)) << n;
}

TEST(Truncate, Table)
{
    const QString t120(120, QLatin1Char('a'));
    // The result fills the limit exactly: 94 kept characters plus the three-character suffix make
    // 97.
    EXPECT_EQ(TruncateWithSuffix(t120, 97, "..."), QString(94, QLatin1Char('a')) + "...");
    const QString t97(97, QLatin1Char('b'));
    EXPECT_EQ(TruncateWithSuffix(t97, 97, "..."), t97);
    // When the limit is shorter than the suffix, the suffix alone comes back even though it
    // exceeds the limit.
    EXPECT_EQ(TruncateWithSuffix("abcdef", 2, "..."), "...");
    EXPECT_EQ(TruncateWithSuffix("", 0, "..."), "");
    // Length counts characters, not bytes: four Cyrillic letters plus "..." make 7.
    EXPECT_EQ(TruncateWithSuffix(QStringLiteral("Привет мир"), 7, "..."), QStringLiteral("Прив..."));
}

TEST(Split, Table)
{
    // The third argument caps the number of pieces; empty text still yields one empty piece, and a
    // cap of zero yields none.
    EXPECT_EQ(SplitString(";", "a;b;c", 100), QStringList({"a", "b", "c"}));
    EXPECT_EQ(SplitString(";", "a;b;c", 2), QStringList({"a", "b"}));
    EXPECT_EQ(SplitString(";", "", 100), QStringList({""}));
    EXPECT_EQ(SplitString(";", "a;", 100), QStringList({"a", ""}));
    EXPECT_EQ(SplitString(";", "a;;b", 100), QStringList({"a", "", "b"}));
    EXPECT_TRUE(SplitString(";", "a;b", 0).isEmpty());
    // A delimiter whose end repeats its start, and a text that ends inside it.
    const struct {
        const char *delim, *text;
        QStringList parts;
    } repeating[] = {
        {";;", "a;", {"a", ";"}},
        {";;", "a;;b;", {"a", "b", ";"}},
        {";;", ";", {"", ";"}},
        {"abab", "xab", {"x", "ab"}},
        {";;", "a;;", {"a", ""}},
    };
    // Each row gives the pieces expected when the delimiter can overlap itself or the text stops
    // inside one, such as "a;;" giving "a" and one trailing empty piece.
    for (const auto &c : repeating)
        EXPECT_EQ(SplitString(c.delim, c.text, INT_MAX), c.parts) << c.delim << " " << c.text;
    // A single item comes back without a delimiter, and no items give an empty string.
    EXPECT_EQ(JoinStrings(", ", {"x"}), "x");
    EXPECT_EQ(JoinStrings(", ", {"x", "y"}), "x, y");
    EXPECT_EQ(JoinStrings(", ", {}), "");
}

TEST(PosCI, CyrillicAndCase)
{
    // Positions are 1-based, with 0 for not found: "МИР" starts at character 9, after six letters,
    // a comma and a space; with the last argument false the case differs and nothing is found.
    EXPECT_EQ(PosCI(QStringLiteral("мир"), QStringLiteral("Привет, МИР"), true), 9);
    EXPECT_EQ(PosCI(QStringLiteral("мир"), QStringLiteral("Привет, МИР"), false), 0);
    EXPECT_EQ(PosCI("", "abc", true), 0);
    EXPECT_EQ(PosCI("a", "abc", false), 1);
}

TEST(Wildcard, Table)
{
    // start is the 1-based position in text where matching begins; 0 or a position past the end of
    // "a" gives false.
    struct Case {
        const char *pattern, *text;
        int start;
        bool match;
    } cases[] = {
        {"*", "x", 1, true},      {"*", "", 1, false},       {"ab*", "ab", 1, true},
        {"ab*", "abc", 1, true},  {"ab*", "Ab", 1, false},   {"", "abc", 1, false},
        {"a?c", "abc", 1, true},  {"a?c", "ac", 1, false},   {"*.rtf", "x.rtf", 1, true},
        {"*.rtf", "x.rtfx", 1, false}, {"*?ab", "xaab", 1, false}, {"*b", "aab", 1, true},
        {"b*", "ab", 2, true},    {"a", "a", 0, false},       {"a", "a", 2, false},
        {"*a*b", "xxaxxb", 1, true}, {"a*b*c", "abxbc", 1, true},
    };
    // Matching is case sensitive, and a trailing star may match nothing ("ab*" on "ab"), yet "*"
    // alone fails on empty text.
    for (const Case &c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.text, c.start), c.match) << c.pattern << " / " << c.text;
}

TEST(MultiReplace, Table)
{
    // Patterns are applied in turn: "\r" becomes a space and "\n" is dropped, so "a\r\nb\tc" turns
    // into "a b c".
    EXPECT_EQ(MultiReplace({"\r", "\n", "\t"}, {" ", "", " "}, "a\r\nb\tc", false, ""), "a b c");
    // Inserted text is not searched again for the same pattern.
    EXPECT_EQ(MultiReplace({"a"}, {"aa"}, "aba", false, ""), "aabaa");
    // A later pattern sees what earlier ones inserted.
    EXPECT_EQ(MultiReplace({"a", "b"}, {"b", "c"}, "a", false, ""), "c");
    // Missing replacements take the default.
    EXPECT_EQ(MultiReplace({"x", "y"}, {"1"}, "xy", false, "D"), "1D");
    // With the fourth argument true, matching ignores case, so both "аб" and "Аб" are replaced.
    EXPECT_EQ(MultiReplace({"АБ"}, {"-"}, QStringLiteral("аб Аб"), true, ""), "- -");
    EXPECT_EQ(MultiReplace({""}, {"-"}, "abc", false, ""), "abc");
    EXPECT_EQ(ReplaceWithCRLF("a|B|c", "|"), "a\r\nB\r\nc");
    // The delimiter match ignores case, so "X" and "x" both become line breaks.
    EXPECT_EQ(ReplaceWithCRLF("aXbxc", "x"), "a\r\nb\r\nc");
}

TEST(Misc, BoolAndBetween)
{
    // The second argument picks words over the digits 1 and 0.
    EXPECT_EQ(BoolToText(true, true), "True");
    EXPECT_EQ(BoolToText(false, true), "False");
    EXPECT_EQ(BoolToText(true, false), "1");
    EXPECT_EQ(BoolToText(false, false), "0");
    // Both bounds are inclusive.
    EXPECT_TRUE(IsBetween(1, 1, 2));
    EXPECT_TRUE(IsBetween(2, 1, 2));
    EXPECT_FALSE(IsBetween(2.01, 1, 2));
    // An empty path becomes "/" alone, and a trailing "/" is not doubled.
    EXPECT_EQ(AddTrailingPathDelimiter(""), "/");
    EXPECT_EQ(AddTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(AddTrailingPathDelimiter("/a/"), "/a/");
}

TEST(TimeSpan, Table)
{
    // Milliseconds follow the comma without zero padding, so 3007 shows "3,7"; once a larger unit
    // appears, every smaller one is shown even when zero.
    const std::pair<int64_t, QString> cases[] = {
        {0, QStringLiteral("0,0 сек.")},
        {2500, QStringLiteral("2,500 сек.")},
        {3007, QStringLiteral("3,7 сек.")},
        {62050, QStringLiteral("1 мин. 2,50 сек.")},
        {3600000 + 61001, QStringLiteral("1 ч. 1 мин. 1,1 сек.")},
        {int64_t(86400000) * 2, QStringLiteral("2 дн. 0 ч. 0 мин. 0,0 сек.")},
        {int64_t(86400000) * 365, QStringLiteral("1 лет 0 дн. 0 ч. 0 мин. 0,0 сек.")},
    };
    for (const auto &[ms, text] : cases)
        EXPECT_EQ(TimeSpanToStr(ms), text) << ms;
    // 400 days and 1 ms split into one year of 365 days, 35 days and 1 millisecond.
    const TTimeSpanParts p = SplitTimeSpan(int64_t(86400000) * 400 + 1);
    EXPECT_EQ(p.Years, 1);
    EXPECT_EQ(p.Days, 35);
    EXPECT_EQ(p.Millis, 1);
}

TEST(FindFiles, LevelByLevelWithFullPaths)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/";
    QDir(root).mkpath("sub/deeper");
    QDir(root).mkpath("other");
    for (const char *f : {"a.rtf", "b.txt", "sub/c.rtf", "sub/deeper/d.rtf", "other/e.RTF"}) {
        QFile file(root + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList list{"kept"};
    // Found paths are appended after what the list holds; root files come first, then subfolders
    // in name order, and the extension match ignores case, taking "e.RTF".
    EXPECT_TRUE(FindFiles(root + "*.rtf", faAnyFile, &list, 0, ffFullPath | ffSubFolders));
    EXPECT_EQ(list, QStringList({"kept", root + "a.rtf", root + "other/e.RTF", root + "sub/c.rtf",
                                 root + "sub/deeper/d.rtf"}));

    // Names only, one folder, dot entries listed by "*.*" as the system's search does.
    QStringList names;
    FindFiles(root + "*.*", faAnyFile, &names, 0, 0);
    EXPECT_TRUE(names.contains(".") && names.contains(".."));
    EXPECT_TRUE(names.contains("a.rtf"));

    // Folders only, through the attribute mode.
    QStringList dirs;
    // A fourth argument of 2 selects by attributes, so faDirectory keeps folders and drops plain
    // files.
    FindFiles(root + "*", faDirectory, &dirs, 2, 0);
    EXPECT_TRUE(dirs.contains("sub") && dirs.contains("other"));
    EXPECT_FALSE(dirs.contains("a.rtf"));

    // A folder pattern limits the folders searched.
    QStringList deep;
    // Only folders matching "*deeper/" are searched, so the root's a.rtf is left out.
    FindFiles(root + "*.rtf", faAnyFile, &deep, 0, ffFullPath | ffSubFolders | ffFolderPattern, "*deeper/");
    EXPECT_EQ(deep, QStringList({root + "sub/deeper/d.rtf"}));

    // Filter mode without a filter takes nothing; with one, what it accepts.
    QStringList filtered;
    // A fourth argument of 4 hands each entry to the filter; with none given, nothing is taken.
    FindFiles(root + "*", faAnyFile, &filtered, 4, 0);
    EXPECT_TRUE(filtered.isEmpty());
    FindFiles(root + "*", faAnyFile, &filtered, 4, 0, {},
              [](int, const TSearchRec &r) { return r.Name.endsWith(".txt"); });
    EXPECT_EQ(filtered, QStringList({"b.txt"}));

    // A missing folder adds nothing.
    QStringList none;
    EXPECT_TRUE(FindFiles(root + "missing/*.rtf", faAnyFile, &none, 0, ffFullPath));
    EXPECT_TRUE(none.isEmpty());
}

TEST(FindFiles, SymbolicLinksToFoldersAreNotFollowed)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/";
    QDir(root).mkpath("Tituls");
    for (const char *f : {"a.rtf", "Tituls/t.rtf"}) {
        QFile file(root + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A link back up makes a loop; a link elsewhere leads out of the folder.
    ASSERT_TRUE(QFile::link(root, root + "Tituls/up"));
    // "up" leads back to the root and "again" to Tituls; neither is followed, so each file appears
    // once.
    ASSERT_TRUE(QFile::link(root + "Tituls", root + "again"));
    QStringList list;
    EXPECT_TRUE(FindFiles(root + "*.rtf", faAnyFile, &list, 0, ffFullPath | ffSubFolders));
    EXPECT_EQ(list, QStringList({root + "a.rtf", root + "Tituls/t.rtf"}));
}

TEST(WindowHelpers, Rects)
{
    // Rectangles by their edges, right and bottom one past the last pixel as
    // the rectangle's own coordinates give them.
    const struct {
        int left, top, right, bottom, width, height;
    } cases[] = {
        {100, 100, 500, 400, 400, 300},
        {500, 0, 100, 10, 400, 10},   // right left of left
        {0, 300, 50, 100, 50, 200},   // bottom above top
        {30, 30, 30, 30, 0, 0},
    };
    for (const auto &c : cases) {
        // QRect takes its bottom-right corner inclusively, hence the minus one; reversed edges
        // still give positive sizes.
        const QRect r(QPoint(c.left, c.top), QPoint(c.right - 1, c.bottom - 1));
        EXPECT_EQ(RectWidth(r), c.width) << c.left << "," << c.right;
        EXPECT_EQ(RectHeight(r), c.height) << c.top << "," << c.bottom;
    }
}
