// The library's folder commands with the desktop's opener program: a folder
// that nothing opens is reported, naming it.
#include "testutil.h"
#include "Files/DesktopOpening.h"
#include "uDocLibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using testutil::AppFolder;
using testutil::MessageBoxRecorder;

void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// "xdg-open" found first on the path is the given script; no file manager on the bus.
struct FakeOpener {
    QTemporaryDir dir;
    QByteArray path = qgetenv("PATH");
    TFileManagerSender sender = SetFileManagerSender([](const TFileManagerRequest &) { return false; });
    explicit FakeOpener(const QByteArray &script)
    {
        if (!script.isEmpty()) {
            const QString file = dir.filePath("xdg-open");
            testutil::writeFile(file, "#!/bin/sh\n" + script);
            QFile::setPermissions(file, QFile::permissions(file) | QFile::ExeOwner);
        }
        // Without a script nothing on the path opens folders.
        qputenv("PATH", QFile::encodeName(dir.path()) + (script.isEmpty() ? QByteArray() : ':' + path));
    }
    ~FakeOpener()
    {
        qputenv("PATH", path);
        SetFileManagerSender(sender);
    }
    // The arguments it was given, one line for each run, sorted: the runs end in any order.
    QStringList opened() const
    {
        QFile f(dir.filePath("opened"));
        QStringList lines = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                                         : QStringList();
        lines.sort();
        return lines;
    }
};

} // namespace

TEST(LibraryFolders, AFolderTheOpenerCannotOpenIsReportedByName)
{
    AppFolder f;
    const QString file = LibraryRoot() + "Алгебра 7/План.rtf";
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QString library = QDir::cleanPath(LibraryRoot());
    const QString folder = QFileInfo(file).absolutePath();
    const struct {
        const char *name;
        QByteArray script; // empty: no opener at all
        bool opens;
    } cases[] = {
        {"no file manager", "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n", false},
        {"no opener", "", false},
        {"opener killed", "kill -KILL $$\n", false},
        {"opened", "printf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeOpener opener(c.script);
        MessageBoxRecorder boxes;
        ShowLibrary();
        ShowInFileManager(file);
        ASSERT_TRUE(QTest::qWaitFor([] { return RunningFolderOpeners() == 0; }, 60000));
        QStringList shown;
        for (const MessageBoxRequest &r : boxes.Requests)
            shown << r.Text;
        shown.sort();
        if (c.opens) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
            // The folder's URL, one argument, never a command line.
            EXPECT_EQ(opener.opened(), (QStringList{QUrl::fromLocalFile(library).toString(QUrl::FullyEncoded),
                                                    QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)}));
        } else {
            EXPECT_EQ(shown, (QStringList{"Не удалось открыть папку библиотеки:\r\n" + library,
                                          "Не удалось открыть папку библиотеки:\r\n" + folder}));
        }
    }
}

// A web or file link that nothing on the computer opens is told, with the cause;
// one that opens says nothing. The desktop's opener gets the address as one argument.
TEST(DesktopLinks, ALinkNothingOpensIsReported)
{
    AppFolder f;
    const QString document = LibraryRoot() + "План.rtf";
    QDir().mkpath(LibraryRoot());
    testutil::writeFile(document, "{\\rtf1 План}");
    const QString noProgram = "Причина: на компьютере нет программы, которая открывает такие ссылки.";
    const struct {
        const char *name;
        QByteArray script; // empty: no opener at all
        QString cause;     // empty: opened
    } cases[] = {
        {"no program", "exit 3\n", noProgram},
        {"no opener", "", noProgram},
        {"opener fails", "exit 4\n",
         "Причина: программа, которая открывает ссылки, сообщила об ошибке (xdg-open: код выхода 4)."},
        {"opened", "printf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeOpener opener(c.script);
        MessageBoxRecorder boxes;
        OpenLinkOnDesktop(QUrl("https://школа.рф/план?класс=7"));
        OpenLinkOnDesktop(QUrl::fromLocalFile(document));
        ASSERT_TRUE(QTest::qWaitFor([] { return RunningDesktopOpeners() == 0; }, 60000));
        QStringList shown;
        for (const MessageBoxRequest &r : boxes.Requests)
            shown << r.Text;
        shown.sort();
        if (c.cause.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
            EXPECT_EQ(opener.opened(), (QStringList{QUrl::fromLocalFile(document).toString(QUrl::FullyEncoded),
                                                    "https://школа.рф/план?класс=7"}));
        } else {
            EXPECT_EQ(shown, (QStringList{"Не удалось открыть ссылку:\r\n" + document + "\r\n" + c.cause,
                                          "Не удалось открыть ссылку:\r\nhttps://школа.рф/план?класс=7\r\n" + c.cause}));
        }
    }
}
