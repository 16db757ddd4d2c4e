// A write that fails is reported as failed and leaves the old file byte for
// byte, with no temporary file beside it: every writer of the program, on a
// real failing write (a file size limit; a full small disk where one can be
// mounted).
#include "Files/WholeFile.h"
#include "Ini/IniFile.h"
#include "RichText/PageEditor.h"
#include "RichText/RichIO.h"
#include "testutil.h"
#include "uDebug.h"
#include "uDocLibrary.h"
#include "uSpellChecker.h"
#include "uZvGlobals.h"
#include "uZvKestrin.h"
#include "uZvLogger.h"
#include "udmRvActions.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

using testutil::AppFolder;
using testutil::MessageBoxRecorder;

void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// While it lives, no file may grow past Limit bytes: such a write fails with
// EFBIG (the signal that would end the process is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = m_old;
        l.rlim_cur = limit;
        m_works = ::setrlimit(RLIMIT_FSIZE, &l) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool Works() const { return m_works; }

private:
    rlimit m_old {};
    void (*m_handler)(int) = nullptr;
    bool m_works = false;
};

// Everything in a folder, hidden files included: name, size and a digest of the bytes.
QStringList contentsOf(const QString &folder)
{
    QStringList all;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QByteArray bytes = testutil::readFile(dir.filePath(name));
        all << QStringLiteral("%1 %2 %3").arg(name).arg(bytes.size()).arg(QString::fromLatin1(
                   QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
    }
    return all;
}

// 1,360 bytes of an ini file (an even number, as a word list needs).
QByteArray oldContent()
{
    QByteArray b = "[Main]\r\nOld=";
    b += QByteArray(1360 - b.size() - 2, 'o');
    return b + "\r\n";
}

bool errorBoxShown(const MessageBoxRecorder &boxes)
{
    for (const MessageBoxRequest &r : boxes.Requests)
        if (r.Type == mtError)
            return true;
    return false;
}

struct Writer {
    const char *name;
    std::function<QString()> file;
    // Writes about Size bytes over the file; true when it reports success.
    std::function<bool(const QString &file, int size, MessageBoxRecorder &boxes)> write;
    bool sized = true; // false: writes what it has, once
};

} // namespace

TEST(FailedWrites, EveryWriterReportsItAndKeepsTheOldFile)
{
    AppFolder app;
    QTemporaryDir dir;
    const QString d = dir.path() + '/';
    PageEditor editor;
    TdmRvActions actions;
    actions.AttachEditor(&editor);
    QString target;
    actions.dialogs.file = [&target](QWidget *, const QString &, const QString &, bool) { return target; };
    const auto page = [&](int size) { RichIO::setPlainText(editor.doc(), QString(size, 'x')); };
    const auto byAction = [&](QAction *action) {
        return [&, action](const QString &file, int size, MessageBoxRecorder &boxes) {
            page(size);
            target = file;
            action->trigger();
            return !errorBoxShown(boxes);
        };
    };
    TLibraryTarget library;
    library.ElementTitles = {"Алгебра"};
    library.TabCaption = "КТП";
    TSpellChecker speller(d);
    QString iniFile;
    ASSERT_TRUE(QDir().mkpath(library.Folder()));

    const Writer writers[] = {
        {"whole file", [&] { return d + "plain.bin"; },
         [](const QString &file, int size, MessageBoxRecorder &) { return WriteWholeFile(file, QByteArray(size, 'n')); }},
        {"export rtf", [&] { return d + "page.rtf"; }, byAction(actions.rvActionExport1)},
        {"export text", [&] { return d + "page.txt"; }, byAction(actions.rvActionExport1)},
        {"export html", [&] { return d + "page.htm"; }, byAction(actions.rvActionExport1)},
        {"save as rtf", [&] { return d + "saved.rtf"; }, byAction(actions.rvActionSave1)},
        {"library", [&] { return library.Folder() + "План.rtf"; },
         [&](const QString &, int size, MessageBoxRecorder &boxes) {
             RichDocument doc;
             RichIO::setPlainText(doc, QString(size, 'x'));
             boxes.Answers.push_back({mrYes, false}); // replace the existing document
             return !SaveToLibrary(doc, library, "План").isEmpty() && !errorBoxShown(boxes);
         }},
        {"ini file", [&] { return d + "settings.ini"; },
         [](const QString &file, int size, MessageBoxRecorder &) {
             IniFile ini(file);
             ini.writeString("Main", "New", QString(size, 'v'));
             return ini.save();
         }},
        {"settings at exit", [&] { return iniFile = AppIniFileName; },
         [&](const QString &, int size, MessageBoxRecorder &boxes) {
             ProgramSettings->SetValue("New", QString(size, 'v'));
             app.finalize();
             return !errorBoxShown(boxes);
         }},
        {"user word list", [&] { return speller.UserWordsFile(); },
         [&](const QString &, int size, MessageBoxRecorder &) {
             speller.ReadUserWords();
             speller.AddWord(QString(size / 2, QChar(0x0436)));
             return speller.SaveUserWords();
         }},
        {"run log", [&] { return d + "run.log"; },
         [](const QString &file, int size, MessageBoxRecorder &) {
             TZvLogger log;
             log.FileName = file;
             if (size < 2000) // a failed line goes to the standard error output whole
                 log.Write(QString(size, 'l'), 7, lmTextFile);
             return AppendToFile(file, QByteArray(size, 'l'));
         }},
        {"exception log",
         [] {
             // The files of this second and the next two: the one written is among them.
             const QDateTime now = QDateTime::currentDateTime();
             QDir().mkpath(ExceptionsFolder);
             for (int s = 1; s <= 2; ++s)
                 testutil::writeFile(ExceptionsFolder + now.addSecs(s).toString("yyyy.MM.dd-hh.mm.ss") + ".log",
                                     oldContent());
             return ExceptionsFolder + now.toString("yyyy.MM.dd-hh.mm.ss") + ".log";
         },
         [](const QString &, int, MessageBoxRecorder &) {
             LogException(nullptr, nullptr);
             return false; // it reports nothing; the files must stay
         },
         false},
    };
    // Below Qt's 16 KB buffer (nothing fits; part fits) and above it.
    const struct {
        rlim_t limit;
        int size;
    } rows[] = {{0, 1500}, {4096, 9000}, {4096, 40000}};

    for (const Writer &w : writers)
        for (const auto &row : rows) {
            if (!w.sized && row.limit != 0)
                continue;
            SCOPED_TRACE(std::string(w.name) + " " + std::to_string(row.size));
            const QString file = w.file();
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
            testutil::writeFile(file, oldContent());
            const QString folder = QFileInfo(file).absolutePath();
            const QStringList before = contentsOf(folder);
            MessageBoxRecorder boxes;
            bool reported;
            {
                FileSizeLimit limit(row.limit);
                ASSERT_TRUE(limit.Works());
                reported = w.write(file, row.size, boxes);
            }
            EXPECT_FALSE(reported) << "a failed write is reported as done";
            EXPECT_EQ(contentsOf(folder), before) << "the old file changed, or a temporary file was left";
            if (!w.sized)
                continue;
            if (std::string(w.name) == "settings at exit") {
                ASSERT_EQ(boxes.Requests.size(), 1u);
                EXPECT_TRUE(boxes.Requests[0].Text.startsWith(
                    "Не удалось сохранить настройки программы в файл \"" + iniFile + "\"."))
                    << boxes.Requests[0].Text.toStdString();
                app.initialize();
            }
            // Without the limit the same writer writes.
            MessageBoxRecorder again;
            EXPECT_TRUE(w.write(file, row.size, again));
            EXPECT_NE(testutil::readFile(file), oldContent());
            if (std::string(w.name) == "settings at exit")
                app.initialize();
        }
}

// A failed append leaves the log as it was; a file the append made is gone again.
TEST(FailedWrites, AppendIsAllOrNothing)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("run.log");
    testutil::writeFile(log, "first line\r\n");
    QString error;
    TFailureCause cause = TFailureCause::NoSpace;
    {
        FileSizeLimit limit(100);
        EXPECT_TRUE(AppendToFile(log, "second line\r\n"));
        EXPECT_FALSE(AppendToFile(log, QByteArray(500, 'x'), &error, &cause));
        EXPECT_FALSE(AppendToFile(dir.filePath("new.log"), QByteArray(500, 'x')));
    }
    EXPECT_EQ(testutil::readFile(log), "first line\r\nsecond line\r\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("new.log")));
    EXPECT_TRUE(error.startsWith("Не удалось записать файл " + log + ": ")) << error.toStdString();
    EXPECT_EQ(cause, TFailureCause::Unknown);
}

// The whole-file writer keeps what the old file had beyond its bytes: its
// rights, the link that led to it; a name as long as the folder takes still
// gets its temporary file.
TEST(FailedWrites, ReplacingKeepsRightsLinksAndLongNames)
{
    QTemporaryDir dir;
    const QString d = dir.path() + '/';
    testutil::writeFile(d + "a.ini", "old");
    ASSERT_EQ(::chmod(QFile::encodeName(d + "a.ini").constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(d + "a.ini", d + "link.ini"));
    ASSERT_TRUE(WriteWholeFile(d + "link.ini", "new"));
    EXPECT_TRUE(QFileInfo(d + "link.ini").isSymLink());
    EXPECT_EQ(testutil::readFile(d + "a.ini"), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(d + "a.ini").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const QString longName = d + QString(125, QChar(0x0444)) + ".rtf"; // 254 bytes
    ASSERT_TRUE(WriteWholeFile(longName, "{\\rtf1}"));
    EXPECT_EQ(testutil::readFile(longName), "{\\rtf1}");

    QString error;
    TFailureCause cause = TFailureCause::NoSpace;
    ASSERT_TRUE(QDir().mkdir(d + "folder.rtf"));
    EXPECT_FALSE(WriteWholeFile(d + "folder.rtf", "x", &error, &cause));
    EXPECT_EQ(cause, TFailureCause::Unknown);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(d).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 4);
}

// On a full disk each box names the cause in the user's words.
TEST(FailedWrites, AFullDiskIsNamedInTheBoxes)
{
    AppFolder app;
    const QString root = LibraryRoot();
    ASSERT_TRUE(QDir().mkpath(root));
    if (::mount("tmpfs", QFile::encodeName(root).constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no small disk can be mounted here";
    struct Unmount {
        QString root;
        ~Unmount() { ::umount2(QFile::encodeName(root).constData(), MNT_DETACH); }
    } unmount{root};
    TLibraryTarget library;
    library.ElementTitles = {"Алгебра"};
    library.TabCaption = "КТП";
    ASSERT_TRUE(QDir().mkpath(library.Folder()));
    const QString saved = library.Folder() + "План.rtf", exported = root + "/page.rtf", ini = root + "/a.ini";
    for (const QString &file : {saved, exported, ini})
        testutil::writeFile(file, oldContent());
    // The rest of the disk filled up.
    {
        QFile filler(root + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
    const QString noSpace = FailureCauseText(TFailureCause::NoSpace);
    const QStringList before = contentsOf(root);

    PageEditor editor;
    RichIO::setPlainText(editor.doc(), "Тема урока");
    TdmRvActions actions;
    actions.AttachEditor(&editor);
    actions.dialogs.file = [&exported](QWidget *, const QString &, const QString &, bool) { return exported; };
    {
        MessageBoxRecorder boxes;
        actions.rvActionExport1->trigger();
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_EQ(boxes.Requests[0].Text,
                  "Не удалось экспортировать документ в файл \"" + exported + "\".\r\n" + noSpace);
    }
    {
        MessageBoxRecorder boxes;
        boxes.Answers.push_back({mrYes, false});
        EXPECT_EQ(SaveToLibrary(editor.doc(), library, "План"), "");
        ASSERT_EQ(boxes.Requests.size(), 2u);
        EXPECT_EQ(boxes.Requests[1].Text, "Не удалось сохранить документ в библиотеку\r\n" + noSpace);
    }
    IniFile settings(ini);
    settings.writeString("Main", "New", "1");
    EXPECT_FALSE(settings.save());
    EXPECT_EQ(settings.failureCause(), TFailureCause::NoSpace);
    EXPECT_EQ(contentsOf(root), before);
}

// A folder that takes no new file may still hold a writable settings file: it is
// rewritten in place, and a failed rewrite puts the old bytes back.
TEST(FailedWrites, SettingsInALockedFolderAreWrittenInPlace)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.ini");
    testutil::writeFile(file, oldContent());
    testutil::Unwritable locked(dir.path());
    if (!locked.Works())
        GTEST_SKIP() << "the folder cannot be made unwritable here";
    {
        IniFile ini(file);
        ini.writeString("Main", "New", QString(9000, 'v'));
        FileSizeLimit limit(4096);
        EXPECT_FALSE(ini.save());
    }
    EXPECT_EQ(testutil::readFile(file), oldContent());
    IniFile ini(file);
    ini.writeString("Main", "New", "1");
    EXPECT_TRUE(ini.save()) << ini.errorString().toStdString();
    EXPECT_EQ(testutil::readFile(file), oldContent() + "New=1\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
