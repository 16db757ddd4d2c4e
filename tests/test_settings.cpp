// The settings bag, the ini files, the global bags and link tagging.
#include "testutil.h"
#include "uGlobals.h"
#include "uZvKestrin.h"
#include "uZvLogger.h"
#include "ufMain.h"

#include "Ini/IniFile.h"
#include "Dialogs/MessageDialog.h"

#include <QAction>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using testutil::AppFolder;
using testutil::MessageBoxRecorder;

namespace {
// Writes the text through testutil::writeAnsi to a file named t.ini in the temporary folder and
// returns its path, so each call in one folder overwrites the same file.
QString tmpIni(QTemporaryDir &dir, const QString &text)
{
    const QString f = dir.path() + "/t.ini";
    testutil::writeAnsi(f, text);
    return f;
}
} // namespace

TEST(SettingsBag, ReadWholeSectionInOrder)
{
    QTemporaryDir dir;
    // The [Other] section comes before [Main], so its key X shows that keys from outside the
    // loaded section are not picked up. The value of Title holds a second "=", which stays part of
    // the value.
    const QString f = tmpIni(dir, QStringLiteral("[Other]\nX=1\n[Main]\nFontSize=12\nTitle=a=b\n"
                                                 "Имя=Значение\nBad=12abc\nEmpty=\nYes=yes\nTwo=2\nT=TRUE\n"));
    TZvObject bag;
    ASSERT_TRUE(bag.LoadFromIni(f, "Main"));
    // Eight keys come from [Main]: FontSize, Title, Имя, Bad, Empty, Yes, Two and T. FontSize at
    // index 0 shows that file order is kept, and the lookups with other letter case, Cyrillic
    // included, show that names match without regard to case.
    EXPECT_EQ(bag.Params().Count(), 8);
    EXPECT_EQ(bag.Params().Names(0), "FontSize");
    EXPECT_EQ(bag.GetInt("fontsize"), 12);
    EXPECT_EQ(bag.GetValue("TITLE"), "a=b");
    EXPECT_EQ(bag.GetValue(QStringLiteral("имя")), QStringLiteral("Значение"));
    // An integer read gives 0 for a value with trailing letters ("12abc"), for an empty value and
    // for an absent key alike.
    EXPECT_EQ(bag.GetInt("Bad"), 0);
    EXPECT_EQ(bag.GetInt("Empty"), 0);
    EXPECT_EQ(bag.GetInt("Missing"), 0);
    // In a boolean read "yes" counts as false while "2" and "TRUE" count as true, and an absent
    // key is false.
    EXPECT_FALSE(bag.GetBool("Yes"));
    EXPECT_TRUE(bag.GetBool("Two"));
    EXPECT_TRUE(bag.GetBool("T"));
    EXPECT_FALSE(bag.GetBool("Missing"));
    EXPECT_EQ(bag.GetValue("X"), "");

    // Setting through a differently cased name updates the existing entry in place, so it stays at
    // index 0 under its stored spelling "FontSize".
    bag.SetInt("FONTSIZE", 14);
    EXPECT_EQ(bag.Params().Strings(0), "FontSize=14");
    // Booleans are stored as "1" and "0", and negative integers keep their sign.
    bag.SetBool("Flag", true);
    EXPECT_EQ(bag.GetValue("Flag"), "1");
    bag.SetBool("Flag", false);
    EXPECT_EQ(bag.GetValue("Flag"), "0");
    bag.SetInt("Neg", -5);
    EXPECT_EQ(bag.GetValue("Neg"), "-5");
}

TEST(SettingsBag, SaveKeepsOtherKeysAndEmptyValueRemovesLineOnly)
{
    QTemporaryDir dir;
    // The leading comment line and the [Tab1] section let the save be checked for leaving text
    // outside [Main] untouched.
    const QString f = tmpIni(dir, "; comment\n[Main]\nA=1\nKeep=old\n[Tab1]\nCaption=x\n");
    TZvObject bag;
    ASSERT_TRUE(bag.LoadFromIni(f, "Main"));
    bag.SetValue("A", "2");
    bag.SetValue("Keep", ""); // removed from the bag, left in the file
    bag.SetValue(QStringLiteral("Новый"), QStringLiteral("текст"));
    EXPECT_LT(bag.Params().IndexOfName("Keep"), 0);
    // The save rewrites the section inside the existing file. The expected text shows CRLF line
    // ends, A changed in place, Keep still on disk because an empty value only dropped it from the
    // bag, and the new Cyrillic key added.
    ASSERT_TRUE(bag.SaveToIni(f, "Main"));

    const QString text = testutil::readAnsi(f);
    EXPECT_TRUE(text.startsWith("; comment\r\n[Main]\r\nA=2\r\nKeep=old\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Новый=текст")));
    EXPECT_TRUE(text.contains("[Tab1]\r\nCaption=x"));
    // The file is Windows-1251.
    EXPECT_TRUE(testutil::readFile(f).contains("\xCD\xEE\xE2\xFB\xE9")); // "Новый"

    // Reloading reads back the line that the empty value left behind, so clearing a key in memory
    // does not clear it on disk.
    TZvObject again;
    again.LoadFromIni(f, "Main");
    EXPECT_EQ(again.GetValue("Keep"), "old");
}

TEST(SettingsBag, MissingFileAndMissingSection)
{
    QTemporaryDir dir;
    TZvObject bag;
    bag.SetValue("A", "1");
    // Loading a missing file returns false and leaves the bag's earlier A=1 alone. A readable file
    // without the section counts as success and empties the bag.
    EXPECT_FALSE(bag.LoadFromIni(dir.path() + "/none.ini", "Main"));
    EXPECT_EQ(bag.GetValue("A"), "1");
    const QString f = tmpIni(dir, "[Other]\nB=2\n");
    EXPECT_TRUE(bag.LoadFromIni(f, "Main"));
    EXPECT_EQ(bag.Params().Count(), 0);

    // A save creates the file and the section.
    TZvObject b2;
    b2.SetValue("K", "v");
    EXPECT_TRUE(b2.SaveToIni(dir.path() + "/new.ini", "Main"));
    // ReadIniString returns its last argument when the key is absent, as the lookup of Z shows.
    EXPECT_EQ(ReadIniString(dir.path() + "/new.ini", "Main", "K", "d"), "v");
    EXPECT_EQ(ReadIniString(dir.path() + "/new.ini", "Main", "Z", "d"), "d");
    // A file that cannot be written raises.
    EXPECT_THROW(b2.SaveToIni(dir.path() + "/no/such/dir/x.ini", "Main"), std::exception);
}

TEST(SettingsBag, OwnedObjectsAreFreed)
{
    // Counted raises the shared counter in its destructor, so the test sees when the bag deletes
    // the objects attached to its entries.
    struct Counted : TObject {
        int *n;
        explicit Counted(int *c) : n(c) {}
        ~Counted() override { ++*n; }
    };
    int freed = 0;
    {
        TZvObject bag;
        bag.Params().Add("a=1", new Counted(&freed));
        bag.Params().Add("b=2", new Counted(&freed));
        // Clear deletes both attached objects at once. The third object is freed only when the bag
        // goes out of scope, which makes 3 in all.
        bag.Clear();
        EXPECT_EQ(freed, 2);
        bag.Params().Add("c=3", new Counted(&freed));
    }
    EXPECT_EQ(freed, 3);
}

TEST(GlobalBags, DefaultsLineBreaksAndTitle)
{
    // With false, initialize is called by hand further down, after the ini files are in place.
    AppFolder app(false);
    testutil::writeAnsi(app.path() + "workprogram.ini",
                        QStringLiteral("[Main]\nFontSize=\nactDocsCaption=Мои|страницы\n"));
    testutil::writeAnsi(app.path() + "Global.ini", QStringLiteral("[Main]\nTitle=Рабочая|программа\nID=ABC\n"
                                                                  "Authors=А|Б\n"));
    app.initialize();
    // A "|" in Title turns into a space in AppTitle, but in the bags' values (actDocsCaption,
    // Authors) it turns into CRLF.
    EXPECT_EQ(AppTitle, QStringLiteral("Рабочая программа"));
    EXPECT_EQ(ProgramSettings->GetValue("FontSize"), ""); // a present key keeps its empty value
    // Neither IsFirstStart nor actDocsHint is in the file, yet both read back, so defaults fill
    // the keys a file lacks. The default hint carries five line breaks.
    EXPECT_EQ(ProgramSettings->GetValue("IsFirstStart"), "1");
    EXPECT_EQ(ProgramSettings->GetValue("actDocsCaption"), QStringLiteral("Мои\r\nстраницы"));
    EXPECT_EQ(ProgramSettings->GetValue("actDocsHint").count("\r\n"), 5);
    EXPECT_EQ(GlobalSettings->GetValue("Authors"), QStringLiteral("А\r\nБ"));
    app.finalize();

    // After finalize the defaults are written out too (actDocsHint, PageMarginMode), with line
    // breaks turned back into "|". Global.ini keeps its Title as it was read.
    const QString ini = testutil::readAnsi(app.path() + "workprogram.ini");
    EXPECT_TRUE(ini.contains("FontSize=\r\n"));
    EXPECT_TRUE(ini.contains(QStringLiteral("actDocsCaption=Мои|страницы")));
    EXPECT_TRUE(ini.contains(QStringLiteral("actDocsHint=Генерация и редактирование страниц рабочей программы:|- "
                                            "титульный лист,|")));
    EXPECT_TRUE(ini.contains("PageMarginMode=0"));
    EXPECT_TRUE(testutil::readAnsi(app.path() + "Global.ini").contains(QStringLiteral("Title=Рабочая|программа")));
}

TEST(GlobalBags, MessageBoxesCarryTheProgramsCaption)
{
    // In the first case "|" in Title gives a caption with a space. In the second an empty Title
    // falls back to a fixed caption.
    for (const auto &[title, caption] : {std::pair{QStringLiteral("Рабочая|программа"), QStringLiteral("Рабочая программа")},
                                         std::pair{QString(), QStringLiteral("ТАВРЕЛ-ПРО")}}) {
        AppFolder app(false);
        testutil::writeAnsi(app.path() + "Global.ini", QStringLiteral("[Main]\nTitle=") + title + "\n");
        app.initialize();
        EXPECT_EQ(ProgramCaption(), caption);
        testutil::MessageBoxRecorder boxes;
        // Both ZvDialog's ShowMessage and a MessageDlg of type mtCustom take the program's
        // caption.
        ZvDialog()->ShowMessage(QStringLiteral("Проверка орфографии завершена."));
        MessageDlg(QStringLiteral("Текст"), mtCustom, mbOK);
        ASSERT_EQ(boxes.Requests.size(), 2u);
        EXPECT_EQ(boxes.Requests[0].Caption, caption);
        EXPECT_EQ(boxes.Requests[1].Caption, caption);
        // A box with a type keeps its own caption.
        MessageDlg(QStringLiteral("Текст"), mtError, mbOK);
        EXPECT_EQ(boxes.Requests[2].Caption, QStringLiteral("Ошибка"));
    }
}

TEST(GlobalBags, FallbackGlobalIniAndNothingWrittenWhenBothMissing)
{
    {
        AppFolder app(false);
        // Only Project/Global.ini exists, so the global file name falls back to it. Finalize
        // writes the new key there and creates no Global.ini at the top.
        testutil::writeAnsi(app.path() + "Project/Global.ini", "[Main]\nTitle=Fallback\n");
        app.initialize();
        EXPECT_EQ(AppGlobalIniFileName, app.path() + "Project/Global.ini");
        EXPECT_EQ(AppTitle, "Fallback");
        GlobalSettings->SetValue("Extra", "1");
        app.finalize();
        EXPECT_TRUE(testutil::readAnsi(app.path() + "Project/Global.ini").contains("Extra=1"));
        EXPECT_FALSE(QFile::exists(app.path() + "Global.ini"));
    }
    {
        // With no global file at all, the global bag is empty and the title is empty. Finalize
        // then creates no global file but still writes workprogram.ini.
        AppFolder app;
        EXPECT_EQ(GlobalSettings->Params().Count(), 0);
        EXPECT_EQ(AppTitle, "");
        app.finalize();
        EXPECT_FALSE(QFile::exists(app.path() + "Project/Global.ini"));
        EXPECT_TRUE(QFile::exists(app.path() + "workprogram.ini"));
    }
}

TEST(GlobalBags, FailedWriteOfOneBagDoesNotStopTheOther)
{
    AppFolder app(false);
    testutil::writeAnsi(app.path() + "Global.ini", "[Main]\nTitle=T\n");
    app.initialize();
    // The program's ini file name points at a folder: that write fails.
    QDir().mkpath(AppIniFileName);
    GlobalSettings->SetValue("Changed", "yes");
    const QString iniFile = AppIniFileName;
    MessageBoxRecorder boxes;
    app.finalize();
    EXPECT_TRUE(testutil::readAnsi(app.path() + "Global.ini").contains("Changed=yes"));
    // One box in Russian names the file that was not written.
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Type, mtError);
    EXPECT_TRUE(boxes.Requests[0].Text.startsWith("Не удалось сохранить настройки программы в файл \"" + iniFile +
                                                  "\".\r\n"))
        << boxes.Requests[0].Text.toStdString();
}

TEST(TagUrl, Table)
{
    struct Case {
        const char *url, *id, *expected;
    } cases[] = {
        {"http://example.org/page", "ABC", "http://example.org/page"},
        {"not a link", "ABC", "not a link"},
        {"http://uchplan.ru/x", "ABC", "http://uchplan.ru/x?r1=product&r2=abc&partner=45"},
        {"http://UCHPLAN.ru/x", "", "http://UCHPLAN.ru/x?r1=product&partner=45"},
        {"http://uchplan.ru/x?a=1#frag", "ABC", "http://uchplan.ru/x?a=1&r1=product&r2=abc&partner=45#frag"},
        // The fragment is cut off before the separator is chosen.
        {"http://uchplan.ru/x#a?b", "ABC", "http://uchplan.ru/x?r1=product&r2=abc&partner=45#a?b"},
        {"http://uchplan.ru/x?r1=mine", "ABC", "http://uchplan.ru/x?r1=mine&r2=abc&partner=45"},
        {"http://uchplan.ru/x?ar1=z", "ABC", "http://uchplan.ru/x?ar1=z&r2=abc&partner=45"},
        {"   ", "ABC", "   "},
    };
    // Only links to the one host of the third case are tagged, its name matched without regard to
    // case. The upper-cased id appears lower-cased as r2 (ABC gives r2=abc), and an empty id drops
    // r2. An existing query gets "&" instead of "?", an existing r1 is kept while "ar1" does not
    // count as r1, and a fragment goes after the added query. Text that is no link comes back
    // unchanged.
    for (const Case &c : cases)
        EXPECT_EQ(TagUrl(c.url, "product", QString(c.id).toUpper(), ""), QString(c.expected)) << c.url;
}

TEST(IniFile, PlatformRules)
{
    IniFile ini;
    // Section names match without regard to case (tab2, TAB1). A non-numeric integer gives the
    // default, and a missing section gives the default.
    ini.parse("[Tab1]\nVisible=0\nWidth=abc\nPosition=-3\n[tab2]\nVisible=yes\n");
    EXPECT_FALSE(ini.readBool("Tab1", "Visible", true));
    EXPECT_EQ(ini.readInteger("Tab1", "Width", 7), 7);
    EXPECT_EQ(ini.readInteger("TAB1", "position", 0), -3);
    EXPECT_TRUE(ini.readBool("Tab2", "Visible", true));
    EXPECT_TRUE(ini.readBool("Tab9", "Visible", true));
    EXPECT_TRUE(ini.sectionExists("TAB2"));
}

// Texts of settings are cut when read, a surrogate pair kept whole, each cut
// named in the run log; a caption of 11 million characters with a million "|"
// no longer holds up the main window.
TEST(GlobalBags, HugeTextsAreCutWhenRead)
{
    AppFolder app(false);
    // Each repetition is 10 UTF-16 units, so 399 of them plus 9 give 3,999. The emoji that follows
    // is a surrogate pair placed where the cut would split it.
    const QString head = QStringLiteral("|abcdefghi").repeated(399) + QStringLiteral("jjjjjjjjj"); // 3,999 units
    const QString huge = head + QStringLiteral("😀") + QStringLiteral("|abcdefghij").repeated(1000000);
    const QString big = head + QStringLiteral("😀") + QStringLiteral("|abcdefghij").repeated(1000);
    const QString kept = head;
    // Prefixes a UTF-8 byte-order mark, so these files are read as UTF-8.
    auto utf8 = [](const QString &text) { return QByteArray("\xEF\xBB\xBF") + text.toUtf8(); };
    testutil::writeFile(app.path() + "workprogram.ini",
                        utf8("[Main]\nactDocsCaption=" + huge + "\nactDocsHint=" + big + "\n[Tab1]\nCaption=" +
                             big + "\nDefaultTemplate=" + big + "\n"));
    testutil::writeFile(app.path() + "Global.ini", utf8("[Main]\nTitle=" + big + "\n"));
    testutil::writeFile(app.path() + "Help.ini", utf8("[Help]\nContents=" + big + "\n"));
    app.initialize();
    QString withBreaks = kept;
    withBreaks.replace("|", "\r\n");
    // Caption and hint are cut back to the head and then get "|" as CRLF. The title gets spaces,
    // the tab caption gets breaks, and DefaultTemplate keeps its "|" as it is.
    EXPECT_EQ(ProgramSettings->GetValue("actDocsCaption"), withBreaks);
    EXPECT_EQ(ProgramSettings->GetValue("actDocsHint"), withBreaks);
    EXPECT_EQ(AppTitle, QString(kept).replace("|", " "));
    EXPECT_EQ(TabOptions->Caption(TabSectionPrefix, 1), withBreaks);
    EXPECT_EQ(TabOptions->DefaultTemplate(TabSectionPrefix, 1), kept);
    EXPECT_EQ(ReadIniString(app.path() + "Help.ini", "Help", "Contents", ""), kept);
    // A text whose last pair crosses MaxSettingLength loses the whole pair and keeps
    // MaxSettingLength - 1 units. A text of exactly MaxSettingLength units comes back whole, even
    // though here its last unit is the first half of a pair.
    const QString small = QStringLiteral("x").repeated(MaxSettingLength - 1) + QStringLiteral("😀");
    EXPECT_EQ(SettingText(small, "k", "f"), small.left(MaxSettingLength - 1));
    EXPECT_EQ(SettingText(small.left(MaxSettingLength), "k", "f"), small.left(MaxSettingLength));

    // The logged length 11004001 is 3,999 + 2 + 11 × 1,000,000, the full length of huge before the
    // cut.
    const QString log = testutil::readAnsi(ZvLogger->FileName);
    EXPECT_TRUE(log.contains(QStringLiteral("Настройка actDocsCaption из файла %1workprogram.ini обрезана до 3999 "
                                            "символов (было 11004001)")
                                 .arg(app.path())))
        << log.left(2000).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Настройка Tab1/Caption из файла %1workprogram.ini").arg(app.path())));
    EXPECT_TRUE(log.contains(QStringLiteral("Настройка Title из файла %1Global.ini").arg(app.path())));
    EXPECT_TRUE(log.contains(QStringLiteral("Настройка Contents из файла %1Help.ini").arg(app.path())));

    // The main window is built, shown and its start timer run by hand, so actDocs takes its text
    // and tooltip from the cut, line-broken caption. The recorder catches any message boxes.
    MessageBoxRecorder boxes;
    TfMain w(nullptr, false);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.tmrStartTimer();
    EXPECT_EQ(w.actDocs->text(), withBreaks);
    EXPECT_EQ(w.actDocs->toolTip(), withBreaks);
}
