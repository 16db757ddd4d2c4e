// Program globals: help opening, product links, the numbered option sections
// and the shipped ini file.
#include "testutil.h"
#include "uGlobals.h"
#include "uZvKestrin.h"
#include "ufDirectory.h"
#include "ufPrintUMK.h"
#include "ufZvRVHelp.h"
#include "RichText/NativeStream.h"
#include "RichText/RichDocument.h"
#include "RichText/RichDump.h"
#include "RichText/RichIO.h"
#include "RichText/RtfWriter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <functional>
#include <memory>
#include <QUrl>
#include <gtest/gtest.h>

using testutil::AppFolder;

namespace {
// Collects every URL given to its open slot in Opened.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public Q_SLOTS:
    void open(const QUrl &url) { Opened << url; }
};

// Catches what the desktop would be asked to open while it lives.
struct TFileUrlScope {
    TUrlCatcher catcher;
    // Qt sends file-scheme URLs opened through QDesktopServices to catcher's open slot instead of
    // the desktop. The destructor removes the handler again.
    TFileUrlScope() { QDesktopServices::setUrlHandler("file", &catcher, "open"); }
    ~TFileUrlScope() { QDesktopServices::unsetUrlHandler("file"); }
};

// The prefix of the error shown when a help file cannot be opened. The resolved path follows it.
const QString kNotFound = QStringLiteral("Файл раздела помощи не найден:\r\n");
} // namespace

TEST(Help, MissingHelpIni)
{
    AppFolder app;
    testutil::MessageBoxRecorder boxes;
    // With the second argument false a missing Help.ini is refused silently; with true it raises
    // one error box naming the expected path.
    EXPECT_FALSE(ShowHelpTopic(12, false));
    EXPECT_FALSE(ShowHelpByName("Contents", false));
    EXPECT_TRUE(boxes.Requests.empty());
    EXPECT_FALSE(ShowHelpTopic(12, true));
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("Файл с настройками помощи не найден:\r\n") + app.path() + "Help.ini");
    EXPECT_EQ(boxes.Requests[0].Type, mtError);
    EXPECT_EQ(boxes.Requests[0].Caption, QStringLiteral("Ошибка"));
}

TEST(Help, TopicsFilesAndRefusals)
{
    AppFolder app;
    // Entries take the forms "file;title" or a bare file, under a numbered or a named key. Some
    // paths use backslashes. Evil, Linked and Program point out of the folder, to a link, and to
    // an executable.
    testutil::writeAnsi(app.path() + "Help.ini",
                        QStringLiteral("[HelpContent]\n12=Help\\Topics\\Ввод.rvf;Ввод данных\n13=Help/none.htm\n"
                                       "[Help]\nContents=Help/UserManual/Index.htm\nTopic=Help/t.RVF;Тема\n"
                                       "Evil=../../../../../../etc/passwd\nBack=Help\\UserManual\\Index.htm\n"
                                       "Linked=Help/passwd.htm\nProgram=Help/run.htm\n"));
    testutil::writeFile(app.path() + "Help/UserManual/Index.htm", "<html></html>");
    // Help/passwd.htm becomes a symbolic link to a file outside the program folder.
    ASSERT_TRUE(QFile::link("/etc/passwd", app.path() + "Help/passwd.htm"));
    testutil::writeFile(app.path() + "Help/run.htm", "#!/bin/sh\n");
    QFile::setPermissions(app.path() + "Help/run.htm", QFile::permissions(app.path() + "Help/run.htm") | QFile::ExeOwner);
    testutil::MessageBoxRecorder boxes;
    TFileUrlScope desktop;

    // A help-window topic while no help window is registered: not found.
    SetHelpTopicHandler({});
    // Without a registered handler, a "file;title" topic cannot be shown and is reported as not
    // found.
    EXPECT_FALSE(ShowHelpTopic(12, false));
    ASSERT_EQ(boxes.Requests.size(), 1u);
    // The message gives the entry with its backslashes turned into slashes and the ";title" part
    // kept.
    EXPECT_EQ(boxes.Requests[0].Text, kNotFound + app.path() + QStringLiteral("Help/Topics/Ввод.rvf;Ввод данных"));

    std::vector<THelpTopicRequest> shown;
    SetHelpTopicHandler([&](const THelpTopicRequest &r) { shown.push_back(r); });
    EXPECT_TRUE(ShowHelpTopic(12, false));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].TopicCode, 12);
    // The request points the help window at Help.ini's HelpContent section, with the program
    // folder as its base.
    EXPECT_EQ(shown[0].ContentsIniFile, app.path() + "Help.ini");
    EXPECT_EQ(shown[0].ContentsSection, "HelpContent");
    EXPECT_EQ(shown[0].Folder, app.path());
    EXPECT_FALSE(shown[0].StayOnTop);
    ASSERT_TRUE(shown[0].LinkConverter);

    // A topic entry under a key that is no number.
    EXPECT_FALSE(ShowHelpByName("Topic", false));
    EXPECT_EQ(boxes.Requests.back().Text, kNotFound + app.path() + QStringLiteral("Help/t.RVF;Тема"));
    EXPECT_EQ(shown.size(), 1u);
    SetHelpTopicHandler({});

    // Files go to the desktop, with "\" read as "/".
    EXPECT_TRUE(ShowHelpByName("Contents", false));
    EXPECT_TRUE(ShowHelpByName("Back", false));
    // Two opens were caught; the check below shows the first path resolved against the program
    // folder.
    ASSERT_EQ(desktop.catcher.Opened.size(), 2);
    EXPECT_EQ(desktop.catcher.Opened[0], QUrl::fromLocalFile(app.path() + "Help/UserManual/Index.htm"));

    // Removing the user manual index makes the default entry checked below fail as well.
    QFile::remove(app.path() + "Help/UserManual/Index.htm");
    const size_t before = boxes.Requests.size();
    EXPECT_FALSE(ShowHelpTopic(13, false));                 // a missing file
    EXPECT_FALSE(ShowHelpByName("Evil", false));            // out of the program folder
    EXPECT_FALSE(ShowHelpByName("Linked", false));          // a link out of it
    EXPECT_FALSE(ShowHelpByName("Program", false));         // a program
    EXPECT_FALSE(OpenHelp("Help", "Nothing", app.path() + "Help.ini", true)); // the default entry
    EXPECT_FALSE(OpenHelp("Help", "Nothing", app.path() + "Help.ini", false));
    // Six refused calls leave five boxes, in this order.
    ASSERT_EQ(boxes.Requests.size(), before + 5);
    EXPECT_EQ(boxes.Requests[before].Text, kNotFound + app.path() + "Help/none.htm");
    EXPECT_EQ(boxes.Requests[before + 1].Text, kNotFound + app.path() + "../../../../../../etc/passwd");
    EXPECT_EQ(boxes.Requests[before + 2].Text, kNotFound + app.path() + "Help/passwd.htm");
    EXPECT_EQ(boxes.Requests[before + 3].Text, kNotFound + app.path() + "Help/run.htm");
    EXPECT_EQ(boxes.Requests[before + 4].Text, kNotFound + app.path() + "Help/UserManual/Index.htm");
    // None of the refused files reached the desktop.
    EXPECT_EQ(desktop.catcher.Opened.size(), 2);
}

// The program folder as the build lays it out, with its shipped help.
QString useShippedHelp()
{
    // The build's program folder, canonical and with a trailing slash.
    const QString folder = QDir(QStringLiteral(WP_APP_DIR)).canonicalPath() + QLatin1Char('/');
    // Overwrites the ExePath and HelpIniFileName globals, so it is called after AppFolder in each
    // test that uses it.
    ExePath = folder;
    HelpIniFileName = folder + "Help.ini";
    return folder;
}

TZvRVHelpContent shippedContents()
{
    TZvRVHelpContent contents;
    // The folder is set before loading, so FileOf returns paths under it.
    contents.SetFolder(ExePath);
    // A failed load is recorded as a test failure, but the possibly empty contents are still
    // returned.
    EXPECT_TRUE(contents.LoadFromIni(HelpIniFileName, "HelpContent"));
    return contents;
}

TEST(Help, ShippedHelpShowsTopicsOfTheProgramFolder)
{
    AppFolder app;
    useShippedHelp();
    testutil::MessageBoxRecorder boxes;
    std::vector<THelpTopicRequest> shown;
    SetHelpTopicHandler([&](const THelpTopicRequest &r) { shown.push_back(r); });

    // The topics the windows open: the user guide, the licence, the reference
    // book, the card, the documents window, the print preview, and the contents
    // by name.
    for (const int topic : {1, 2, 3, 4, 5, 6})
        EXPECT_TRUE(ShowHelpTopic(topic, true)) << topic;
    EXPECT_TRUE(ShowHelpByName("Contents", true));
    EXPECT_TRUE(boxes.Requests.empty());
    ASSERT_EQ(shown.size(), 7u);
    // The seventh request, the contents by name, has topic code 10.
    EXPECT_EQ(shown[6].TopicCode, 10);

    const TZvRVHelpContent contents = shippedContents();
    QStringList files;
    for (const THelpTopicRequest &r : shown) {
        ASSERT_TRUE(contents.Exists(r.TopicCode)) << r.TopicCode;
        EXPECT_FALSE(contents.TitleOf(r.TopicCode).isEmpty());
        files << contents.FileOf(r.TopicCode);
    }
    files.removeDuplicates();
    // After duplicates are removed seven files remain, one per request.
    EXPECT_EQ(files.size(), 7); // every topic a file of its own

    // Every topic of the contents reads without loss, its headings keep their
    // sizes, and its help links lead to topics of the contents.
    const QRegularExpression helpLink(QStringLiteral("HelpFile://(\\d+)"));
    for (int i = 0; i < contents.Count(); ++i) {
        const QString file = contents.FileOf(contents.CodeAt(i));
        const std::string name = QFileInfo(file).fileName().toStdString();
        RichDocument doc, again;
        QString error;
        ASSERT_TRUE(RichIO::load(testutil::readFile(file), doc, nullptr, &error)) << name << error.toStdString();
        EXPECT_GT(doc.root().count(), 3) << name;
        // Written back as RTF and loaded again, each topic must give the same dump as the original
        // load.
        ASSERT_TRUE(RichIO::load(RtfWriter::write(doc), again, nullptr, &error)) << name;
        EXPECT_EQ(richDump(again), richDump(doc)) << name;
        // Walks every fragment of every block and keeps the largest point size, which must reach
        // 16.
        qreal largest = 0; // the title's size
        for (QTextBlock b = doc.qt()->begin(); b.isValid(); b = b.next())
            for (auto f = b.begin(); !f.atEnd(); ++f)
                largest = std::max(largest, f.fragment().charFormat().fontPointSize());
        EXPECT_GE(largest, 16) << name;
        // The topic's raw bytes are read as Latin-1. The link pattern matches only ASCII, so the
        // encoding does not affect the codes found.
        const QString text = QString::fromLatin1(testutil::readFile(file));
        for (auto m = helpLink.globalMatch(text); m.hasNext();) {
            const int code = m.next().captured(1).toInt();
            EXPECT_TRUE(contents.Exists(code)) << name << " -> " << code;
        }
    }
    SetHelpTopicHandler({});
}

// F1 in a window opens its topic: a shipped topic that names the window by its
// caption.
TEST(Help, F1InTheWindowsOpensShippedTopics)
{
    AppFolder app;
    useShippedHelp();
    testutil::MessageBoxRecorder boxes;
    const TZvRVHelpContent contents = shippedContents();
    std::vector<int> opened;
    SetHelpTopicHandler([&](const THelpTopicRequest &r) { opened.push_back(r.TopicCode); });

    TPlanElement programme;
    // Five pages, of kinds 1 to 5, each a single paragraph in the native stream format, so the
    // preview has something to paginate.
    for (int kind = 1; kind <= 5; ++kind) {
        RichDocument page;
        page.root().addText(QStringLiteral("Страница"), 0, 0);
        auto *s = new TRVFMemoryStream;
        s->Kind = uint8_t(kind);
        s->Data = NativeStream::write(page);
        programme.RVFs.Add(s);
    }
    std::unique_ptr<TfPrintUMK> preview;
    const struct {
        const char *window;
        std::function<QWidget *()> open;
        std::function<void()> close;
        int topic;
    } cases[] = {
        {"reference book",
         [] {
             ShowDirectoryForm(nullptr, false, true, nullptr);
             return static_cast<QWidget *>(fDirectory);
         },
         FreeDirectoryForm, 3},
        {"print preview",
         [&] {
             preview = std::make_unique<TfPrintUMK>();
             preview->SetSource(&programme, 1);
             // The preview counts its pages from the programme's streams, and the count is
             // nonzero.
             EXPECT_TRUE(preview->CountPages());
             preview->show();
             return static_cast<QWidget *>(preview.get());
         },
         [&] { preview.reset(); }, 6},
    };
    for (const auto &c : cases) {
        QWidget *w = c.open();
        // Activating the window lets a focus widget exist. F1 goes to it, or to the window itself
        // when there is none.
        QApplication::setActiveWindow(w);
        opened.clear();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_F1);
        // F1 in each window asks for exactly one topic: 3 for the reference book and 6 for the
        // preview.
        ASSERT_EQ(opened, std::vector<int>{c.topic}) << c.window;
        EXPECT_TRUE(contents.Exists(c.topic)) << c.window;
        RichDocument topic;
        EXPECT_TRUE(RichIO::loadFile(contents.FileOf(c.topic), topic)) << c.window;
        // The topic's text names the window by its title.
        EXPECT_TRUE(topic.qt()->toPlainText().contains(w->windowTitle())) << c.window;
        c.close();
    }
    SetHelpTopicHandler({});
}

TEST(ProductLinks, AddProductLinkParamsTable)
{
    AppFolder app;
    // ID "KRP" shows up in links as r2=krp, lower-cased.
    GlobalSettings->SetValue("ID", "KRP");
    struct Case {
        const char *url, *expected;
    } cases[] = {
        {"http://example.org/page", "http://example.org/page"},
        {"http://uchplan.ru/x", "http://uchplan.ru/x?r1=product&r2=krp"},
        {"https://shkolnaya-kniga.ru/", "https://shkolnaya-kniga.ru/?r1=product&r2=krp"},
        {"http://uchplan.ru/x?a=1#frag", "http://uchplan.ru/x?a=1&r1=product&r2=krp#frag"},
        // A "?" inside the fragment opens no query.
        {"http://metodkabinet.ru/x#a?b", "http://metodkabinet.ru/x?r1=product&r2=krp#a?b"},
        {"http://uchplan.ru/x?r1=mine", "http://uchplan.ru/x?r1=mine"},
        {"http://uchplan.ru/x?z=1&r2=k", "http://uchplan.ru/x?z=1&r2=k"},
        {"http://prosveta-izdat.ru/x#r1=y", "http://prosveta-izdat.ru/x?r1=product&r2=krp#r1=y"},
        {"http://UCHPLAN.RU/x", "http://UCHPLAN.RU/x"}, // the domains are compared with case
        {"", ""},
    };
    for (const Case &c : cases) {
        // Every case starts with a stale value, and the result is replaced, not appended to. An
        // empty URL gives an empty result.
        QString result = "stale";
        AddProductLinkParams(c.url, result);
        EXPECT_EQ(result, QString(c.expected)) << c.url;
    }
    GlobalSettings->SetValue("ID", "");
    QString result;
    // An empty ID still adds r2, with nothing after it.
    AddProductLinkParams("http://uchplan.ru/x", result);
    EXPECT_EQ(result, "http://uchplan.ru/x?r1=product&r2=");
}

TEST(ProductLinks, HelpLinkConverterTagsMakerLinks)
{
    AppFolder app;
    GlobalSettings->SetValue("ID", "KRP");
    QString link;
    HelpLinkConverter("http://uchplan.ru/help", link);
    // Maker links get the product parameters and then partner=45; HelpFile links are left as they
    // are.
    EXPECT_EQ(link, "http://uchplan.ru/help?r1=product&r2=krp&partner=45");
    HelpLinkConverter("HelpFile://12", link);
    EXPECT_EQ(link, "HelpFile://12");
}

TEST(TabOptions, PresentMissingAndMalformedKeys)
{
    QTemporaryDir dir;
    const QString ini = dir.path() + "/o.ini";
    testutil::writeAnsi(ini, QStringLiteral("[Tab1]\nVisible=0\nCaption=Две|строки\nGeneratorKind=3\n"
                                            "DefaultTemplate=Папка/Шаблон.rtf\nUseDefaultTemplateOnly=0\n"
                                            "GeneratorShowTreeLevel=2\nPrinterOrientation=1\n"
                                            "[Column1]\nVisible=1\nCaption=ID\nPosition=4\nMinWidth=10\nMaxWidth=90\n"
                                            "Width=50\n"
                                            "[Tab2]\nVisible=yes\nPosition=abc\nWidth=\nMaxWidth=0x10\n"
                                            "GeneratorKind=2.5\nUseDefaultTemplateOnly=no\n"));
    // Reads the file when constructed; the test at the end shows later changes to the file are not
    // seen.
    TRPTabOptions o(ini);
    // A section name is the prefix followed by the number, with no separator.
    EXPECT_EQ(TRPTabOptions::SectionName(TabSectionPrefix, 3), "Tab3");
    EXPECT_EQ(TRPTabOptions::SectionName(ColumnSectionPrefix, 0), "Column0");

    EXPECT_FALSE(o.Visible("Tab", 1));
    // A "|" in a caption becomes CRLF.
    EXPECT_EQ(o.Caption("Tab", 1), QStringLiteral("Две\r\nстроки"));
    EXPECT_EQ(o.GeneratorKind("Tab", 1), 3);
    EXPECT_EQ(o.DefaultTemplate("Tab", 1), QStringLiteral("Папка/Шаблон.rtf"));
    EXPECT_FALSE(o.UseDefaultTemplateOnly("Tab", 1));
    EXPECT_EQ(o.GeneratorShowTreeLevel("Tab", 1), 2);
    EXPECT_EQ(o.PrinterOrientation("Tab", 1), 1);

    // The same number under the other prefix is another section.
    EXPECT_TRUE(o.Visible("Column", 1));
    EXPECT_EQ(o.Caption("Column", 1), "ID");
    EXPECT_EQ(o.Position("Column", 1), 4);
    EXPECT_EQ(o.MinWidth("Column", 1), 10);
    EXPECT_EQ(o.MaxWidth("Column", 1), 90);
    EXPECT_EQ(o.Width("Column", 1), 50);
    EXPECT_EQ(o.Position("Tab", 1), -1);

    // Malformed values give the defaults.
    EXPECT_TRUE(o.Visible("Tab", 2));
    EXPECT_EQ(o.Position("Tab", 2), -1);
    EXPECT_EQ(o.Width("Tab", 2), 0);
    // "0x10" is read as hexadecimal 16. "abc", an empty value and "2.5" give the defaults, and
    // "yes"/"no" leave the boolean defaults of true.
    EXPECT_EQ(o.MaxWidth("Tab", 2), 16);
    EXPECT_EQ(o.GeneratorKind("Tab", 2), 0);
    EXPECT_TRUE(o.UseDefaultTemplateOnly("Tab", 2));

    // A missing section: every default.
    for (const QString &prefix : {TabSectionPrefix, ColumnSectionPrefix}) {
        EXPECT_TRUE(o.Visible(prefix, 9));
        EXPECT_EQ(o.Caption(prefix, 9), "");
        EXPECT_EQ(o.Position(prefix, 9), -1);
        EXPECT_EQ(o.MinWidth(prefix, 9), 0);
        EXPECT_EQ(o.MaxWidth(prefix, 9), 2000);
        EXPECT_EQ(o.Width(prefix, 9), 0);
        EXPECT_TRUE(o.UseDefaultTemplateOnly(prefix, 9));
        EXPECT_EQ(o.DefaultTemplate(prefix, 9), "");
        EXPECT_EQ(o.GeneratorKind(prefix, 9), 0);
        EXPECT_EQ(o.GeneratorShowTreeLevel(prefix, 9), 0);
        EXPECT_EQ(o.PrinterOrientation(prefix, 9), 0);
    }

    // The file is read once.
    testutil::writeAnsi(ini, "[Tab1]\nVisible=1\n");
    // The object still answers from what it read at construction.
    EXPECT_FALSE(o.Visible("Tab", 1));
}

TEST(TabOptions, ShippedIniFile)
{
    const QString shipped = QStringLiteral(WP_SOURCE_DIR "/Resources/workprogram.ini");
    const QByteArray bytes = testutil::readFile(shipped);
    EXPECT_FALSE(bytes.contains("\xD0\xA2")); // no UTF-8 text
    // Every "\n" in the shipped file is part of a "\r\n".
    EXPECT_EQ(bytes.count("\r\n"), bytes.count("\n"));

    TRPTabOptions o(shipped);
    const QString captions[] = {QStringLiteral("Титульный лист"), QStringLiteral("Пояснительная записка"),
                                QStringLiteral("Учебно-тематический план"),
                                QStringLiteral("Календарно-тематический план"), QStringLiteral("Комментарии")};
    const int kinds[] = {1, 2, 3, 4, 0};
    for (int page = 1; page <= 5; ++page) {
        EXPECT_TRUE(o.Visible(TabSectionPrefix, page));
        EXPECT_EQ(o.Caption(TabSectionPrefix, page), captions[page - 1]);
        EXPECT_EQ(o.GeneratorKind(TabSectionPrefix, page), kinds[page - 1]);
        // The generators that need a template have one.
        EXPECT_EQ(o.DefaultTemplate(TabSectionPrefix, page).isEmpty(), kinds[page - 1] == 0 || kinds[page - 1] == 3);
    }
    EXPECT_EQ(o.DefaultTemplate(TabSectionPrefix, 1), QStringLiteral("Tituls/Титульный лист.rtf"));
    EXPECT_EQ(o.PrinterOrientation(TabSectionPrefix, 4), 1);

    const char *columns[] = {"+", "ID", "Раздел", "Название", "Кол-во\r\nчасов", "В том числе\r\nконтр. раб.", "№"};
    const int widths[] = {20, 30, 80, 492, 90, 110, 30};
    // Columns 0 to 6: captions with CRLF where the file has "|", the listed widths, no position,
    // and columns 1 and 6 hidden.
    for (int c = 0; c <= 6; ++c) {
        EXPECT_EQ(o.Caption(ColumnSectionPrefix, c), QString::fromUtf8(columns[c]));
        EXPECT_EQ(o.Width(ColumnSectionPrefix, c), widths[c]);
        EXPECT_EQ(o.Visible(ColumnSectionPrefix, c), c != 1 && c != 6);
        EXPECT_EQ(o.Position(ColumnSectionPrefix, c), -1);
    }
    EXPECT_EQ(o.MaxWidth(ColumnSectionPrefix, 0), 20);
    EXPECT_EQ(o.MaxWidth(ColumnSectionPrefix, 6), 100);
}

TEST(TabOptions, GlobalReaderAndTheFirstRun)
{
    // false delays start-up so the shipped ini can be copied in before initialize() reads it.
    AppFolder app(false);
    QFile::copy(QStringLiteral(WP_SOURCE_DIR "/Resources/workprogram.ini"), app.path() + "workprogram.ini");
    app.initialize();
    ASSERT_NE(TabOptions, nullptr);
    EXPECT_EQ(TabOptions->Caption(TabSectionPrefix, 3), QStringLiteral("Учебно-тематический план"));
    app.finalize();
    // finalize() clears the global reader.
    EXPECT_EQ(TabOptions, nullptr);

    // The first run writes the defaults into section "Main" and keeps the numbered sections.
    const QString text = testutil::readAnsi(app.path() + "workprogram.ini");
    for (const char *line : {"FontSize=10\r\n", "IsFirstStart=1\r\n", "DirectoryWordWrap=1\r\n",
                             "ShowButtonCaptions=1\r\n", "PageMarginMode=0\r\n"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line;
    EXPECT_TRUE(text.contains(QStringLiteral("actDocsCaption=Страницы РП\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("actDocsHint=Генерация и редактирование страниц рабочей программы:|- "
                                             "титульный лист,|- пояснительная записка,|- учебно-тематический план,|"
                                             "- календарно-тематический план,|- комментарии.\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("actUserParamsCaption=Карточка РП\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("actUserParamsHint=Открыть карточку рабочей программы\r\n")));
    // Numbered sections are kept, written with CRLF, and multi-line captions are written back with
    // "|".
    EXPECT_TRUE(text.contains(QStringLiteral("[Tab1]\r\nVisible=1\r\nCaption=Титульный лист\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Column4]\r\nVisible=1\r\nCaption=Кол-во|часов\r\n")));
}

#include "test_globals.moc"
