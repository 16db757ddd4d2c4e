// The document library: names made from the plan, the long-path explanation,
// saving and loading pages, and the desktop's file manager.
#include "mainfixture.h"
#include "RichText/PageEditor.h"
#include "RichText/RichIO.h"
#include "RichText/RtfReader.h"
#include "generator_testutil.h"
#include "testutil.h"
#include "uDocLibrary.h"
#include "uHelpStrings.h"
#include "uPlanElement.h"
#include "ufLibSaveDialog.h"
#include "ufUMK.h"

#include <QCheckBox>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using testutil::AppFolder;
using testutil::MessageBoxRecorder;

void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Plain text of the editor's whole document, so pages can be compared before a load, after it and
// after undo.
QString pageText(PageEditor *e) { return RichIO::plainText(e->doc()); }

// A page: a title line, then a 2 x 3 table.
void fillPage(RichDocument &doc)
{
    // The layout is fixed because later checks rely on it: item 0 is the title line, item 1 is the
    // table and item 2 is "Конец".
    RichData r = doc.root();
    r.addText(QStringLiteral("Календарный план"), 0, 0);
    RichTable t = r.addTable(2, 3);
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < 3; ++c)
            t.cell(row, c).setText(0, QStringLiteral("я%1%2").arg(row).arg(c));
    r.addText(QStringLiteral("Конец"), 0, 0);
}

// For its lifetime, replaces the file-manager sender and the folder opener with recorders, then
// puts the previous ones back on destruction. Tests set answer and opens to choose which path
// ShowInFileManager and ShowLibrary take.
struct Sent {
    std::vector<TFileManagerRequest> requests;
    QStringList opened;
    bool answer = true; // the file manager takes the request
    bool opens = true;  // the desktop opens the folder
    // The previous handlers are kept so the destructor can restore them. Otherwise later code
    // would call lambdas that capture a destroyed this.
    TFileManagerSender previousSender;
    TFolderOpener previousOpener;
    Sent()
    {
        // answer is read at each call rather than at install time, so a test can flip it between
        // two requests.
        previousSender = SetFileManagerSender([this](const TFileManagerRequest &r) {
            requests.push_back(r);
            return answer;
        });
        // The folder is always recorded. When opens is false, the failure callback is called so
        // the caller reports that the folder could not be opened.
        previousOpener = SetFolderOpener([this](const QString &f, const std::function<void()> &failed) {
            opened << f;
            if (!opens)
                failed();
        });
    }
    ~Sent()
    {
        SetFileManagerSender(previousSender);
        SetFolderOpener(previousOpener);
    }
};

} // namespace

// Every title goes through SafeFileName, through the folder chain of a target, and through
// LibraryFileName. The check is that the resulting file never leaves the library root.
TEST(LibraryNames, TitlesBecomeSafeNamesInsideTheLibrary)
{
    AppFolder f;
    struct Case {
        QString title;
        QString folder; // the name the title gives a folder
    };
    // 300 "ш" letters are kept whole: SafeFileName does not shorten names, and length limits are
    // applied only when saving.
    const QString long300(300, QChar(0x448));
    // Each removed character (colon, slash, quote, angle bracket, control character) becomes a
    // blank, and blanks at the ends are trimmed. So "\tтаб\x01 и\x7f" gives "таб  и". A name made
    // only of dots and blanks, or an empty name, becomes "_". A name that merely starts with dots,
    // such as "..скрытый", is kept.
    const Case cases[] = {
        {"Алгебра: 7 класс", "Алгебра  7 класс"},           // a colon and a blank: two blanks
        {"a/b\\c", "a b c"},
        {"\"Кавычки\" <и> знаки?*|", "Кавычки   и  знаки"},
        {"Строка\r\nвторая", "Строка  вторая"},
        {"\tтаб\x01 и\x7f", "таб  и"},
        {"..", "_"},
        {".", "_"},
        {" ... ", "_"},
        {"", "_"},
        {"/\\:", "_"},                                       // only removed characters
        {"../../etc", ".. .. etc"},
        {"π ≤ a² 😀", "π ≤ a² 😀"},                          // kept: file names are Unicode here
        {"..скрытый", "..скрытый"},
        {long300, long300},
    };
    for (const Case &c : cases) {
        // Only the first 40 characters go into the trace, so the 300-letter case keeps failure
        // output short.
        SCOPED_TRACE(c.title.left(40).toStdString());
        const QString &expected = c.folder;
        EXPECT_EQ(SafeFileName(c.title), expected);
        // The title serves as both the single element title and the tab caption. The folder is
        // therefore root, name, name, then "Документы".
        TLibraryTarget t;
        t.ElementTitles = {c.title};
        t.TabCaption = c.title;
        const QString folder = t.Folder();
        EXPECT_EQ(folder, LibraryRoot() + expected + "/" + expected + "/Документы/");
        // cleanPath resolves any ".." before the comparison, and the trailing "/" keeps a sibling
        // folder whose name merely begins with the root's name from passing.
        EXPECT_TRUE(QDir::cleanPath(folder + LibraryFileName(c.title)).startsWith(QDir::cleanPath(LibraryRoot()) + "/"));
    }
    // Plain cleaning keeps an empty result empty; only the safe name gives "_".
    EXPECT_EQ(SanitizeFileName("  :/  "), "");
    struct FileCase {
        QString name, file;
    };
    // ".rtf" is added unless the name already carries lowercase ".rtf". "План.RTF" gets a second
    // suffix because the match is case-sensitive, while "а.rtf.bak" is left alone. Empty and ".."
    // become "_.rtf", and slashes turn into blanks.
    const FileCase files[] = {
        {"План", "План.rtf"},        {"План.rtf", "План.rtf"}, {"План.RTF", "План.RTF.rtf"},
        {"а.rtf.bak", "а.rtf.bak"}, {"", "_.rtf"},            {"..", "_.rtf"},
        {"a/../b", "a .. b.rtf"},
    };
    for (const FileCase &c : files)
        EXPECT_EQ(LibraryFileName(c.name), c.file) << c.name.toStdString();
}

TEST(LibraryNames, ProposedNameFromThePageText)
{
    struct Case {
        std::function<void(RichDocument &)> fill;
        QString name;
    };
    // Twenty "б" letters, used to count how much cell text the proposed name takes.
    const QString cell20(20, QChar(0x431)); // "б" x 20
    const Case cases[] = {
        {[](RichDocument &) {}, "Документ1.rtf"},
        {[](RichDocument &d) { d.root().addPicture(RichPicture{QByteArray(), QSizeF(10, 10)}, 0); }, "Документ1.rtf"},
        {[](RichDocument &d) {
             // Paragraphs are joined with no separator, and the colon becomes a blank. "Первый"
             // plus "второй: абзац" therefore gives "Первыйвторой  абзац".
             d.root().addText("Первый", 0, 0);
             d.root().addText("второй: абзац", 0, 0);
         },
         "Первыйвторой  абзац.rtf"},
        // A table first: its cells in reading order (a covered cell skipped) until
        // more than 50 characters, then cut to 100.
        {[&](RichDocument &d) {
             // Reading stops once the text exceeds 50 characters. "A" gives 1, each 20-letter cell
             // adds 20: 21, 41, then 61. The third cell20 passes 50, so "не войдёт" is never read.
             RichTable t = d.root().addTable(2, 3);
             t.merge(0, 1, 1, 2);
             t.cell(0, 0).setText(0, "A");
             t.cell(0, 1).setText(0, cell20);
             t.cell(1, 0).setText(0, cell20);
             t.cell(1, 1).setText(0, cell20);
             t.cell(1, 2).setText(0, "не войдёт");
         },
         "A" + cell20 + cell20 + cell20 + ".rtf"},
        {[](RichDocument &d) { d.root().addText(QString(150, QChar(0x433)), 0, 0); }, QString(100, QChar(0x433)) + ".rtf"},
    };
    for (const Case &c : cases) {
        RichDocument doc;
        c.fill(doc);
        EXPECT_EQ(ProposedDocumentName(doc), c.name);
    }
}

TEST(LibraryHelp, LongPathExplanationListsThePartsGiven)
{
    // A line of 60 "=" marks the start and end of the block that lists the path's parts.
    const QString rule(60, QLatin1Char('='));
    const QString head = "Не удалось сохранить текст в файл:\r\n/p/x.rtf\r\n\r\nДина пути к документу для сохранения в "
                         "библиотеку превышает 255 символов.\r\n\r\n" +
                         rule + "\r\nПуть к библиотеке состоит из следующих составляющих:\r\n\r\n- Путь к папке "
                                "оболочки:\r\n/p/\r\n\r\n";
    const QString tail = "- Название закладки:\r\nКТП\r\n\r\n- Документы\r\n\r\n- Название файла:\r\nx.rtf\r\n" + rule +
                         "\r\n\r\nДля успешного сохранения документа в библиотеку, сократите название одного из "
                         "элементов или воспользуйтесь меню \"Команды\"->\"Экспорт\" (Тип файла RTF).";
    const QString level2 = "- Название элемента 2-го уровня интерактивной таблицы:\r\nРаздел %s\r\n\r\n";
    // Parameters in order: full file path, shell folder, three element titles, tab caption, file
    // name. Empty element titles produce no section at all.
    IHelpStrRef none = std::make_shared<TPathLengthHelpStr>(QVariantList{"/p/x.rtf", "/p/", "", "", "", "КТП", "x.rtf"});
    EXPECT_EQ(none->GetHelpText(), head + tail);
    // Only the fourth entry is filled, so only the 2nd-level section appears. Its "%s" is copied
    // literally, not treated as a format.
    IHelpStrRef only2 =
        std::make_shared<TPathLengthHelpStr>(QVariantList{"/p/x.rtf", "/p/", "", "Раздел %s", "", "КТП", "x.rtf"});
    EXPECT_EQ(only2->GetHelpText(), head + level2 + tail);
    // Building the text twice gives the same result, so GetHelpText does not consume or change its
    // parameters.
    EXPECT_EQ(only2->GetHelpText(), only2->GetHelpText());
    // The base class yields empty text whatever parameters it holds; only subclasses such as
    // TPathLengthHelpStr build a message.
    EXPECT_EQ(THelpStrWithParams({"a", 1}).GetHelpText(), "");
}

TEST(LibrarySave, SavedPageLoadsBackAndReadsInAWordProcessor)
{
    AppFolder f;
    MessageBoxRecorder boxes;
    RichDocument doc;
    fillPage(doc);
    TLibraryTarget target;
    target.ElementTitles = {"Алгебра 7 класс"};
    target.TabCaption = "Календарно-\r\nтематический план";
    // On success, the full path of the written file is returned. The CR LF inside the tab caption
    // turns into two blanks in the folder name.
    const QString path = SaveToLibrary(doc, target, "План на год");
    EXPECT_EQ(path, AppPath + "Библиотека/Алгебра 7 класс/Календарно-  тематический план/Документы/План на год.rtf");
    ASSERT_TRUE(QFileInfo::exists(path));
    // A successful save shows no message box at all.
    EXPECT_TRUE(boxes.Requests.empty());

    PageEditor page;
    // The page starts with other text, so the test can show that the load replaces it as a single
    // undoable step.
    page.loadBytes("Прежний текст");
    const QString before = pageText(&page);
    ASSERT_TRUE(LoadFromLibrary(&page, path));
    EXPECT_EQ(pageText(&page), RichIO::plainText(doc));
    // A loaded page counts as modified: its text differs from what the page last saved.
    EXPECT_TRUE(page.isModified());
    RichData root = page.doc().root();
    ASSERT_EQ(root.kind(1), RichItemKind::Table);
    EXPECT_EQ(root.table(1).rows(), 2);
    EXPECT_EQ(root.table(1).cols(), 3);
    EXPECT_EQ(gentest::cellText(root.table(1), 1, 2), "я12");
    // One undo restores the previous text and clears the modified flag, so the load was recorded
    // as exactly one edit.
    page.undo(); // one undoable edit
    EXPECT_EQ(pageText(&page), before);
    EXPECT_FALSE(page.isModified());

    // The saved file is converted by LibreOffice, and the result is read back. Without soffice on
    // the PATH, this part is skipped.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    QProcess lo;
    // A fresh user profile inside the temporary folder keeps the run away from any real profile.
    // The converter keeps the base name, so the output lands in out/ as "План на год.rtf".
    lo.start(soffice, {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(), "--headless",
                       "--convert-to", "rtf", "--outdir", dir.filePath("out"), path});
    // Allows up to three minutes, since a first headless start has to build the new profile.
    ASSERT_TRUE(lo.waitForFinished(180000));
    RichDocument theirs;
    // If the converted file cannot be read, soffice's standard error is attached to the failure.
    ASSERT_TRUE(RtfReader::read(testutil::readFile(dir.filePath("out/План на год.rtf")), theirs))
        << lo.readAllStandardError().constData();
    RichData t = theirs.root();
    // Only a lower bound is checked, so extra items added by the converter do not fail the test;
    // the title and table positions must still match.
    ASSERT_GE(t.count(), 3);
    EXPECT_EQ(t.text(0), "Календарный план");
    ASSERT_EQ(t.kind(1), RichItemKind::Table);
    EXPECT_EQ(t.table(1).rows(), 2);
    EXPECT_EQ(t.table(1).cols(), 3);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(gentest::rowTexts(t.table(1), r), gentest::rowTexts(doc.root().table(1), r));
}

TEST(LibrarySave, LongPathsAreRefusedBeforeAnyFolderIsMade)
{
    AppFolder f;
    RichDocument doc;
    fillPage(doc);
    struct Case {
        QString title, name;
        bool folderTooLong;
    };
    // First case: the 300-letter title makes the folder itself too long, and the message shows the
    // folder with the name proposed from the page. Second case: the folder fits but the 240-letter
    // file name does not, and the message shows the given name plus ".rtf".
    const Case cases[] = {
        {QString(300, QChar(0x448)), "План", true},
        {"Алгебра", QString(240, QChar(0x44F)), false},
    };
    for (const Case &c : cases) {
        MessageBoxRecorder boxes;
        TLibraryTarget target;
        target.ElementTitles = {c.title};
        target.TabCaption = "КТП";
        target.Level1Title = c.title;
        // An empty string means nothing was written.
        EXPECT_EQ(SaveToLibrary(doc, target, c.name), "");
        ASSERT_EQ(boxes.Requests.size(), 1u);
        // The explanation is a confirmation box with OK as its only button.
        EXPECT_EQ(boxes.Requests[0].Type, mtConfirmation);
        EXPECT_EQ(boxes.Requests[0].Buttons, TMsgDlgButtons(mbOK));
        const QString folder = target.Folder();
        const QString shown = c.folderTooLong ? folder + ProposedDocumentName(doc) : folder + c.name + ".rtf";
        EXPECT_TRUE(boxes.Requests[0].Text.startsWith("Не удалось сохранить текст в файл:\r\n" + shown + "\r\n"));
        EXPECT_TRUE(boxes.Requests[0].Text.contains("уровня интерактивной таблицы:\r\n" + c.title + "\r\n"));
        // The refusal comes before any folder is created, so no folder for the title exists
        // afterwards.
        EXPECT_FALSE(QFileInfo::exists(LibraryRoot() + SafeFileName(c.title)));
    }
}

TEST(LibrarySave, NamesAreMeasuredInBytesOfTheFileSystem)
{
    // 127 Cyrillic letters take 254 bytes: one Latin letter more is 255.
    const QString cyr127(127, QChar(0x44F));
    struct Case {
        QString path;
        bool fits;
    };
    // Each path part is measured in bytes against 255, and the whole path in characters against
    // 255. "/lib/" is 5 characters, so 5 + 250 = 255 fits. 5 + 120 + 1 + 129 = 255 fits, while 130
    // "b" letters make 256 and fail.
    const Case cases[] = {
        {"/lib/" + cyr127 + "a/x.rtf", true},                          // a name of 255 bytes
        {"/lib/" + cyr127 + "ab/x.rtf", false},                        // 256 bytes, 129 characters
        {"/lib/" + QString(150, QChar(0x448)) + "/x.rtf", false},      // 150 letters, 300 bytes
        {"/lib/" + QString(250, QLatin1Char('a')), true},              // 255 characters
        {"/lib/" + QString(120, QLatin1Char('a')) + "/" + QString(129, QLatin1Char('b')), true},
        {"/lib/" + QString(120, QLatin1Char('a')) + "/" + QString(130, QLatin1Char('b')), false}, // 256 characters
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LibraryPathFits(c.path), c.fits) << c.path.size();
        MessageBoxRecorder boxes;
        // CheckLibraryPathLength agrees with LibraryPathFits, and it shows exactly one box, only
        // when the path does not fit.
        EXPECT_EQ(CheckLibraryPathLength(c.path, "Сократите название"), c.fits);
        EXPECT_EQ(boxes.Requests.size(), c.fits ? 0u : 1u);
    }

    // A 150-letter title through the save: the explanation names what to shorten,
    // no folder is made and no other failure is reported.
    AppFolder f;
    RichDocument doc;
    fillPage(doc);
    // 150 "э" letters take 300 bytes as one folder name, yet the folder path stays within 255
    // characters.
    const QString title(150, QChar(0x44D));
    TLibraryTarget target;
    target.ElementTitles = {title};
    target.TabCaption = "КТП";
    target.Level1Title = title;
    // Holding the character count under 255 guarantees that the refusal comes from the byte limit
    // on one name.
    ASSERT_LE(target.Folder().size(), 255);
    MessageBoxRecorder boxes;
    EXPECT_EQ(SaveToLibrary(doc, target, "План"), "");
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Type, mtConfirmation);
    EXPECT_EQ(boxes.Requests[0].Buttons, TMsgDlgButtons(mbOK));
    EXPECT_TRUE(boxes.Requests[0].Text.contains("уровня интерактивной таблицы:\r\n" + title + "\r\n"));
    // The limit met is the folder name's 255 bytes, not the path's 255 characters.
    EXPECT_TRUE(boxes.Requests[0].Text.contains("\r\n\r\nНазвание папки \"" + title + "\" длиннее 255 байт: "))
        << boxes.Requests[0].Text.toStdString();
    // The byte explanation replaces the character one and does not mention it.
    EXPECT_FALSE(boxes.Requests[0].Text.contains("255 символов"));
    EXPECT_TRUE(boxes.Requests[0].Text.contains("сократите название этой папки"));
    EXPECT_FALSE(QFileInfo::exists(LibraryRoot() + title));

    // A file name of exactly 255 bytes is saved; one more byte is refused.
    target.ElementTitles = {"Алгебра"};
    target.Level1Title = "Алгебра";
    // 125 × 2 bytes plus "a.rtf" is 255 bytes. The name already ends in ".rtf", so nothing is
    // appended.
    const QString name255 = QString(125, QChar(0x44F)) + "a.rtf";
    ASSERT_EQ(QFile::encodeName(name255).size(), 255);
    boxes.Requests.clear();
    EXPECT_EQ(SaveToLibrary(doc, target, name255), target.Folder() + name255);
    EXPECT_TRUE(boxes.Requests.empty());
    // "ab.rtf" makes the name 256 bytes, one byte too many.
    EXPECT_EQ(SaveToLibrary(doc, target, QString(125, QChar(0x44F)) + "ab.rtf"), "");
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_TRUE(boxes.Requests[0].Text.startsWith("Не удалось сохранить текст в файл:"));
    EXPECT_TRUE(boxes.Requests[0].Text.contains("\r\n\r\nНазвание файла длиннее 255 байт: "));
    EXPECT_FALSE(boxes.Requests[0].Text.contains("255 символов"));
    EXPECT_TRUE(boxes.Requests[0].Text.endsWith("сократите название файла."));
    // A path over 255 characters of short names is still told in characters.
    target.ElementTitles = {QString(120, 'a'), QString(120, 'b')};
    target.Level1Title = QString(120, 'a');
    boxes.Requests.clear();
    EXPECT_EQ(SaveToLibrary(doc, target, "План"), "");
    ASSERT_EQ(boxes.Requests.size(), 1u);
    // This refusal is worded in characters only.
    EXPECT_TRUE(boxes.Requests[0].Text.contains("превышает 255 символов."));
    EXPECT_FALSE(boxes.Requests[0].Text.contains("байт"));
}

TEST(LibrarySave, ExistingFileIsReplacedOnlyOnYesAndFailuresAreReported)
{
    AppFolder f;
    RichDocument doc;
    fillPage(doc);
    TLibraryTarget target;
    target.ElementTitles = {"Алгебра"};
    target.TabCaption = "КТП";
    const QString path = target.Folder() + "План.rtf";
    // The folder and a file with the old content are made first, so the save meets an existing
    // document.
    QDir().mkpath(target.Folder());
    testutil::writeFile(path, "прежний");
    // Cancel keeps the old content and returns an empty string. Yes overwrites the file and
    // returns its path.
    for (const int answer : {int(mrCancel), int(mrYes)}) {
        MessageBoxRecorder boxes;
        // One answer is queued for the single replace question.
        boxes.Answers.push_back({answer});
        EXPECT_EQ(SaveToLibrary(doc, target, "План"), answer == mrYes ? path : QString());
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_EQ(boxes.Requests[0].Text, "Документ с данным именем уже существует в библиотеке. Хотите его заменить?");
        EXPECT_EQ(boxes.Requests[0].Buttons, mbYes | mbCancel);
        EXPECT_EQ(testutil::readFile(path) == "прежний", answer != mrYes);
    }
    // A file where a folder must go.
    MessageBoxRecorder boxes;
    // The titles lead through the existing "План.rtf" file, so a folder would have to be created
    // where a file stands, and creating the folder chain fails.
    target.ElementTitles = {"Алгебра", "КТП", "Документы", "План.rtf"};
    EXPECT_EQ(SaveToLibrary(doc, target, "Другой"), "");
    ASSERT_EQ(boxes.Requests.size(), 1u);
    // Here the message carries no cause line, unlike the read-only cases below.
    EXPECT_EQ(boxes.Requests[0].Text, "Не удалось создать структуру каталогов для библиотеки");
}

TEST(LibrarySave, AFolderThatCannotBeWrittenIsNamedAsTheCause)
{
    AppFolder f;
    RichDocument doc;
    fillPage(doc);
    TLibraryTarget target;
    target.ElementTitles = {"Алгебра"};
    target.TabCaption = "КТП";
    // The read-only cause text is appended after "\r\n" when a folder refuses writing.
    const QString readOnly = FailureCauseText(TFailureCause::ReadOnly);
    // The documents' folder exists but takes no file.
    QDir().mkpath(target.Folder());
    {
        // The lock lasts only for this block. Where it cannot take effect, the rest of the test is
        // skipped.
        testutil::Unwritable locked(target.Folder());
        if (!locked.Works())
            GTEST_SKIP() << "the folder cannot be made unwritable here";
        MessageBoxRecorder boxes;
        EXPECT_EQ(SaveToLibrary(doc, target, "План"), "");
        ASSERT_EQ(boxes.Requests.size(), 1u);
        // The folders already exist, so the failure is reported as a failed save, not as a failed
        // folder creation.
        EXPECT_EQ(boxes.Requests[0].Text, "Не удалось сохранить документ в библиотеку\r\n" + readOnly);
    }
    // The library takes no new folder.
    target.ElementTitles = {"Геометрия"};
    // The root is locked, so the new "Геометрия" folder cannot be made, and the folder-creation
    // message gets the cause.
    testutil::Unwritable locked(LibraryRoot());
    MessageBoxRecorder boxes;
    EXPECT_EQ(SaveToLibrary(doc, target, "План"), "");
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, "Не удалось создать структуру каталогов для библиотеки\r\n" + readOnly);
}

TEST(LibraryLoad, UnreadableFileLeavesThePageAsItWas)
{
    AppFolder f;
    QTemporaryDir dir;
    testutil::writeFile(dir.filePath("плохой.rtf"), "plain text, no rtf");
    // A link to the endless /dev/zero device. The loader must refuse it without reading it.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.rtf")));
    // A file that exists but is not RTF gets no reason line. A missing file and a device each get
    // their own reason.
    const struct {
        QString file, reason;
    } cases[] = {
        {dir.filePath("плохой.rtf"), ""},
        {dir.filePath("нет.rtf"), "\r\nФайл не найден."},
        {dir.filePath("zero.rtf"), "\r\nЭто устройство, а не файл: его нельзя прочитать."},
    };
    for (const auto &[file, reason] : cases) {
        MessageBoxRecorder boxes;
        PageEditor page;
        page.loadBytes("Прежний текст");
        // The native bytes are kept, so the check covers the page's exact content, not just its
        // text.
        const QByteArray before = page.saveNative();
        EXPECT_FALSE(LoadFromLibrary(&page, file));
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_EQ(boxes.Requests[0].Text, "Не удалось загрузить документ из библиотеки:\r\n" + file + reason);
        EXPECT_EQ(page.saveNative(), before);
        EXPECT_FALSE(page.isModified());
    }
}

TEST(LibraryShow, FileManagerIsAskedOnTheSessionBusWithFileUrls)
{
    AppFolder f;
    // The message is a call to the freedesktop FileManager1 service. The second argument, the
    // startup id, is left empty.
    const QDBusMessage m = FileManagerMessage({"ShowItems", {"file:///a/%D0%B1.rtf"}});
    EXPECT_EQ(m.service(), "org.freedesktop.FileManager1");
    EXPECT_EQ(m.path(), "/org/freedesktop/FileManager1");
    EXPECT_EQ(m.interface(), "org.freedesktop.FileManager1");
    EXPECT_EQ(m.member(), "ShowItems");
    ASSERT_EQ(m.arguments().size(), 2);
    EXPECT_EQ(m.arguments()[0].toStringList(), QStringList{"file:///a/%D0%B1.rtf"});
    EXPECT_EQ(m.arguments()[1].toString(), "");

    Sent sent;
    // The blank and "#" must be percent-encoded in the URI; an unencoded "#" would start a
    // fragment.
    const QString file = LibraryRoot() + "Алгебра 7/План #1.rtf";
    ShowInFileManager(file);
    ASSERT_EQ(sent.requests.size(), 1u);
    EXPECT_EQ(sent.requests[0].Method, "ShowItems");
    ASSERT_EQ(sent.requests[0].Uris.size(), 1);
    EXPECT_EQ(QUrl(sent.requests[0].Uris[0]).toLocalFile(), file);
    // 0x410 is the first letter of "Алгебра", so its absence shows that the Cyrillic is
    // percent-encoded.
    EXPECT_FALSE(sent.requests[0].Uris[0].contains(QChar(0x410))); // encoded
    // The folder opener is used only when the file manager refuses the request.
    EXPECT_TRUE(sent.opened.isEmpty());
    // Without a file manager on the bus the folder is opened.
    sent.answer = false;
    ShowInFileManager(file);
    // When the file manager refuses, the opener gets the folder that contains the file, not the
    // file itself.
    EXPECT_EQ(sent.opened, QStringList{LibraryRoot() + "Алгебра 7"});

    // The library folder is made when missing.
    MessageBoxRecorder boxes;
    QDir(LibraryRoot()).removeRecursively();
    sent.answer = true;
    // ShowLibrary creates the missing root and then asks for ShowFolders with the cleaned path,
    // which has no trailing slash.
    ShowLibrary();
    EXPECT_TRUE(QFileInfo(LibraryRoot()).isDir());
    EXPECT_EQ(sent.requests.back().Method, "ShowFolders");
    EXPECT_EQ(QUrl(sent.requests.back().Uris[0]).toLocalFile(), QDir::cleanPath(LibraryRoot()));
    EXPECT_TRUE(boxes.Requests.empty());
    // A file in its place: reported.
    QDir(LibraryRoot()).removeRecursively();
    // A plain file at the root's path makes creating the folder fail, and that failure is reported
    // in a box.
    testutil::writeFile(QDir::cleanPath(LibraryRoot()), "x");
    ShowLibrary();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_TRUE(boxes.Requests[0].Text.startsWith("Не удалось создать папку библиотеки:"));
}

TEST(LibraryWindow, SaveAndLoadThroughTheDocumentWindowsCommands)
{
    MainFixture m;
    Sent sent;
    MessageBoxRecorder boxes;
    m.focus(m.nt1, TfMain::colTitle);
    QString saved;
    QString loaded;
    bool modifiedAfterLoad = false;
    // Every step runs inside this handler while the documents window is shown, and the handler
    // ends by closing it. The checks after actDocs is triggered read what the handler recorded.
    const auto poll = whenShown<TfUMK>([&](TfUMK *u) {
        u->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkCalendarPlan));
        fillPage(u->rveCalendarPlan->doc());
        const auto name = whenShown<TfLibSaveDialog>([&](TfLibSaveDialog *d) {
            // The proposed name is the title, the six cells in reading order and "Конец", all
            // joined. That is 39 characters, under 50, so all of it is used.
            EXPECT_EQ(d->edName->text(), "Календарный планя00я01я02я10я11я12Конец.rtf");
            EXPECT_FALSE(d->chkOpenDir->isChecked());
            // "КТП" gets ".rtf" added. Ticking the box makes the save send ShowItems for the new
            // file, which becomes the first request.
            d->edName->setText("КТП");
            d->chkOpenDir->setChecked(true);
            d->btnOk->click();
        });
        u->actSaveToLib->trigger();
        saved = LibraryRoot() + "Алгебра 7 класс/Календарно-тематический план/Документы/КТП.rtf";
        u->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkComments));
        // The load dialog must open at the library root.
        const auto open = whenShown<QFileDialog>([&](QFileDialog *d) {
            EXPECT_EQ(d->windowTitle(), "Выберите документ для загрузки");
            EXPECT_EQ(QDir(d->directory()).absolutePath(), QDir(LibraryRoot()).absolutePath());
            d->selectFile(saved);
            QMetaObject::invokeMethod(d, "accept");
        });
        u->actLoadFromLib->trigger();
        // The document loaded while the comments tab is active ends up in rveEnd.
        loaded = pageText(u->rveEnd);
        modifiedAfterLoad = u->rveEnd->isModified();
        // While the file manager still answers, this sends the second request, a ShowFolders.
        u->actShowLib->trigger();
        // Nothing on this desktop opens a folder: both commands say so, naming it.
        sent.answer = sent.opens = false;
        u->actShowLib->trigger();
        u->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkCalendarPlan));
        const auto again = whenShown<TfLibSaveDialog>([&](TfLibSaveDialog *d) {
            d->edName->setText("КТП 2");
            d->chkOpenDir->setChecked(true);
            d->btnOk->click();
        });
        u->actSaveToLib->trigger();
        // The queued No answers the question asked on closing, so the window closes without saving
        // its pages.
        boxes.Answers.push_back({mrNo}); // do not save on closing
        u->close();
    });
    m.window.actDocs->trigger();
    EXPECT_TRUE(QFileInfo::exists(saved)) << saved.toStdString();
    ASSERT_EQ(sent.requests.size(), 4u);
    EXPECT_EQ(QUrl(sent.requests[0].Uris[0]).toLocalFile(), saved);
    EXPECT_EQ(sent.requests[1].Method, "ShowFolders");
    EXPECT_TRUE(loaded.startsWith("Календарный план"));
    EXPECT_TRUE(modifiedAfterLoad);
    QStringList failures;
    // Only error boxes are compared; the replace and closing questions are left out.
    for (const MessageBoxRequest &r : boxes.Requests)
        if (r.Type == mtError)
            failures << r.Text;
    EXPECT_EQ(failures, (QStringList{"Не удалось открыть папку библиотеки:\r\n" + QDir::cleanPath(LibraryRoot()),
                                     "Не удалось открыть папку библиотеки:\r\n" + QFileInfo(saved).absolutePath()}));
    // The second save is still written, even though its folder could not be shown.
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(saved).absolutePath() + "/КТП 2.rtf"));
}
