// Files read whole: regular files only, never more than the limit; why a file
// write failed.
#include "Files/FailureCause.h"
#include "Files/WholeFile.h"
#include "testutil.h"
#include "ufSelectTemplate.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

using testutil::MessageBoxRecorder;

namespace {

// Expected text for any character device, whether reached directly, as with /dev/null, or through
// a symbolic link such as zero.rtf; the chooser test reuses it.
const QString kDevice = QStringLiteral("Это устройство, а не файл: его нельзя прочитать.");
const QString kPipe = QStringLiteral("Это канал, а не файл: его нельзя прочитать.");

// A file of Size bytes that takes no room on the disk.
void sparse(const QString &path, qint64 size)
{
    QFile f(path);
    // resize extends the file without writing data, so a 100 MB case costs no disk space; an
    // ASSERT inside this void helper only returns from the helper.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(size)) << path.toStdString();
}

} // namespace

TEST(WholeFile, KindsOfFiles)
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    testutil::writeFile(d + "text.rtf", "{\\rtf1 abc}");
    testutil::writeFile(d + "empty.rtf", "");
    ASSERT_TRUE(QFile::link(d + "text.rtf", d + "link.rtf"));
    // The link's target is a device, so the kind of file must be judged after the link is
    // resolved, not from the link itself.
    ASSERT_TRUE(QFile::link("/dev/zero", d + "zero.rtf"));
    ASSERT_TRUE(QFile::link(d + "gone.rtf", d + "dangling.rtf"));
    ASSERT_TRUE(QFile::link(d + "loop.rtf", d + "loop.rtf"));
    // Opening a FIFO for reading would block with no writer, so this case finishing at all shows
    // the pipe is refused before any read.
    ASSERT_EQ(mkfifo(QFile::encodeName(d + "fifo.rtf").constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(d + "folder.rtf"));
    sparse(d + "huge.rtf", 100LL * 1024 * 1024);
    // Exactly the limit is read, and one byte more is refused; the expected text shows the size
    // rounded up, so limit+1 reads as 65 against a limit of 64.
    sparse(d + "limit.rtf", WholeFileLimit);
    sparse(d + "over.rtf", WholeFileLimit + 1);

    const struct {
        QString file;
        QString error; // empty: read
        qint64 size;
    } cases[] = {
        {d + "text.rtf", {}, 11},
        {d + "empty.rtf", {}, 0},
        {d + "link.rtf", {}, 11},
        {d + "limit.rtf", {}, WholeFileLimit},
        {d + "zero.rtf", kDevice, 0},
        {"/dev/null", kDevice, 0},
        {d + "fifo.rtf", kPipe, 0},
        {d + "folder.rtf", QStringLiteral("Это папка, а не файл."), 0},
        {d + "missing.rtf", QStringLiteral("Файл не найден."), 0},
        {d + "dangling.rtf", QStringLiteral("Файл не найден."), 0},
        {d + "loop.rtf", QStringLiteral("Символическая ссылка замкнута сама на себя."), 0},
        {"", QStringLiteral("Файл не найден."), 0},
        {d + "huge.rtf", QStringLiteral("Файл слишком большой: 100 МБ, а читаются файлы не больше 64 МБ."), 0},
        {d + "over.rtf", QStringLiteral("Файл слишком большой: 65 МБ, а читаются файлы не больше 64 МБ."), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Both outputs start non-empty so each case proves that failure empties the bytes and that
        // success overwrites the error with an empty string.
        QByteArray bytes = "old";
        QString error = "old";
        // The return value is true exactly when no error text is expected.
        EXPECT_EQ(ReadWholeFile(c.file, bytes, &error), c.error.isEmpty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(bytes.size(), c.size);
    }
    QByteArray bytes;
    // Called without an error pointer, which must be allowed; the link is followed to the real
    // text.
    ASSERT_TRUE(ReadWholeFile(d + "link.rtf", bytes));
    EXPECT_EQ(bytes, "{\\rtf1 abc}");
}

// A file whose size is not known beforehand (the kernel's own files say 0) is
// read to its end, and refused once it passes the limit while it is read.
TEST(WholeFile, AFileLongerThanItsStatedSize)
{
    QByteArray bytes;
    ASSERT_TRUE(ReadWholeFile("/proc/self/maps", bytes));
    ASSERT_GT(bytes.size(), 100);
    QString error;
    // The fourth argument is a limit of 100 bytes, and the file just proved longer, so the limit
    // trips while reading and the partial bytes are dropped.
    EXPECT_FALSE(ReadWholeFile("/proc/self/maps", bytes, &error, 100));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_TRUE(error.startsWith(QStringLiteral("Файл слишком большой"))) << error.toStdString();
}

// The chooser lists the templates it can read and names the others in one box.
TEST(WholeFile, TemplateChooserLeavesOutWhatItCannotRead)
{
    testutil::AppFolder app;
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    testutil::writeFile(d + "b.rtf", "{\\rtf1 Шаблон}");
    // a, c and d are unreadable for three different reasons (device, size, pipe), leaving b as the
    // only listable template.
    ASSERT_TRUE(QFile::link("/dev/zero", d + "a.rtf"));
    sparse(d + "c.rtf", 100LL * 1024 * 1024);
    ASSERT_EQ(mkfifo(QFile::encodeName(d + "d.rtf").constData(), 0600), 0);

    // Captures message-box requests instead of showing them, so the warning's type and text can be
    // checked.
    MessageBoxRecorder boxes;
    TfSelectTemplate chooser;
    chooser.SetParams(d, false);
    chooser.show();
    ASSERT_EQ(chooser.Templates.size(), 1u);
    EXPECT_EQ(chooser.Templates[0]->FileName, d + "b.rtf");
    EXPECT_TRUE(chooser.btnOk->isEnabled());
    // All refused files go into one warning, one "path — reason" line each, joined by CRLF in the
    // order a, c, d.
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Type, mtWarning);
    EXPECT_EQ(boxes.Requests[0].Text,
              "Эти шаблоны не показаны, их нельзя прочитать:\r\n" + d + "a.rtf — " + kDevice + "\r\n" + d +
                  "c.rtf — Файл слишком большой: 100 МБ, а читаются файлы не больше 64 МБ.\r\n" + d + "d.rtf — " +
                  kPipe);
}

// Maps errno values to causes: disk full and quota both mean NoSpace, permission and read-only
// file system mean ReadOnly, and EWOULDBLOCK means Locked. Every other value, including 0, is
// Unknown, and only Unknown has an empty cause text.
TEST(FailureCause, ByTheSystemsNumber)
{
    struct Case {
        int number;
        TFailureCause cause;
    };
    const Case cases[] = {
        {ENOSPC, TFailureCause::NoSpace},   {EDQUOT, TFailureCause::NoSpace},
        {EMFILE, TFailureCause::Unknown}, // too many open files is not the disk
        {EACCES, TFailureCause::ReadOnly},  {EPERM, TFailureCause::ReadOnly},
        {EROFS, TFailureCause::ReadOnly},   {EWOULDBLOCK, TFailureCause::Locked},
        {ENOENT, TFailureCause::Unknown},   {EIO, TFailureCause::Unknown},
        {EFBIG, TFailureCause::Unknown},    {0, TFailureCause::Unknown},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FailureCauseOfErrno(c.number), c.cause) << c.number;
        EXPECT_EQ(FailureCauseText(c.cause).isEmpty(), c.cause == TFailureCause::Unknown);
    }
    // With an Unknown cause the system's text follows the message after a CRLF, and is dropped
    // when absent; a known cause replaces the system's text with the cause text.
    EXPECT_EQ(FailureText("Не сохранено.", TFailureCause::Unknown, "disk error"), "Не сохранено.\r\ndisk error");
    EXPECT_EQ(FailureText("Не сохранено.", TFailureCause::Unknown), "Не сохранено.");
    EXPECT_EQ(FailureText("Не сохранено.", TFailureCause::NoSpace, "No space left on device"),
              "Не сохранено.\r\n" + FailureCauseText(TFailureCause::NoSpace));
}

TEST(FailureCause, AWriteIntoAnUnwritableFolderIsReadOnly)
{
    QTemporaryDir dir;
    testutil::Unwritable locked(dir.path());
    // Root or some file systems can ignore the lock, so the test is skipped rather than failed.
    if (!locked.Works())
        GTEST_SKIP() << "the folder cannot be made unwritable here";
    QString error;
    // Preset to Unknown so that ReadOnly afterwards can only come from WriteWholeFile.
    TFailureCause cause = TFailureCause::Unknown;
    EXPECT_FALSE(WriteWholeFile(dir.filePath("x.rtf"), "{\\rtf1}", &error, &cause));
    EXPECT_EQ(cause, TFailureCause::ReadOnly) << error.toStdString();
    EXPECT_FALSE(error.isEmpty());
}
