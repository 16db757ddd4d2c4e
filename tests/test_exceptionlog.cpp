// The exception log: a picture of the program's windows and the stack trace
// for every exception the program's code throws, caught or not.
#include "testutil.h"
#include "uDebug.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using testutil::AppFolder;

// Named and outside any anonymous namespace, so that the trace can name it.
[[gnu::noinline]] void ThrowingRoutineOfTheLog(int n)
{
    if (n > 0)
        throw std::runtime_error("проверка");
}

namespace {
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}
} // namespace

TEST(ExceptionLog, CaughtExceptionLeavesPictureAndTrace)
{
    AppFolder f;
    QLabel window(QStringLiteral("Окно программы"));
    window.resize(300, 120);
    window.show();
    const QString folder = f.path() + "Logs/Exceptions/";
    EXPECT_EQ(ExceptionsFolder, folder);
    bool caught = false;
    try {
        ThrowingRoutineOfTheLog(1);
    } catch (const std::runtime_error &) {
        caught = true;
    }
    ASSERT_TRUE(caught); // the exception goes on as if nothing had been logged
    const QStringList files = entries(folder);
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}\.\d\d\.\d\d-\d\d\.\d\d\.\d\d\.log$)").match(files[0]).hasMatch());
    EXPECT_EQ(QFileInfo(files[0]).completeBaseName(), QFileInfo(files[1]).completeBaseName());
    const QString trace = QString::fromUtf8(testutil::readFile(folder + files[0]));
    EXPECT_TRUE(trace.startsWith("ThrowingRoutineOfTheLog(int) + 0x")) << trace.toStdString();
    EXPECT_FALSE(trace.contains("0x7f")) << "no absolute addresses";
    // The picture is the program's window, not the screen.
    const QImage shot(folder + files[1]);
    EXPECT_EQ(shot.size(), window.size());
}

namespace {
// A window that shows a list which may be half-changed while a throw is under way.
struct ListWindow : QWidget {
    QList<QString> *rows = nullptr; // nullptr: the list is being changed
    int paintsWhileChanging = 0;
    void paintEvent(QPaintEvent *) override
    {
        if (!rows) {
            ++paintsWhileChanging;
            return;
        }
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        for (int i = 0; i < rows->size(); ++i)
            p.drawText(4, 16 * (i + 1), rows->at(i));
    }
};
} // namespace

TEST(ExceptionLog, ThrowWhileAWindowsDataIsHalfChangedPaintsNothing)
{
    AppFolder f;
    QList<QString> rows{QStringLiteral("Первая"), QStringLiteral("Вторая")};
    ListWindow window;
    window.rows = &rows;
    window.resize(200, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    window.rows = nullptr; // the data goes; the window still shows the old picture
    bool caught = false;
    try {
        ThrowingRoutineOfTheLog(1);
    } catch (const std::runtime_error &) {
        caught = true;
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(window.paintsWhileChanging, 0);
    const QString folder = f.path() + "Logs/Exceptions/";
    const QStringList files = entries(folder);
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    const QImage shot(folder + files[1]);
    EXPECT_EQ(shot.size(), window.size());
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::white)); // what the window showed before
    window.rows = &rows;
}

TEST(ExceptionLog, NothingWrittenWhenTheFolderCannotBeMade)
{
    AppFolder f;
    testutil::writeFile(f.path() + "Logs", "a file where the folder should be");
    const auto everything = [&] {
        QStringList all;
        QDirIterator it(f.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            all << it.next();
        all.sort();
        return all;
    };
    const QStringList before = everything();
    bool caught = false;
    try {
        ThrowingRoutineOfTheLog(1);
    } catch (const std::runtime_error &e) {
        caught = QString::fromUtf8(e.what()) == "проверка";
    }
    EXPECT_TRUE(caught) << "the exception goes on to its handler";
    EXPECT_EQ(everything(), before) << "no file written anywhere else";
    EXPECT_EQ(testutil::readFile(f.path() + "Logs"), "a file where the folder should be");
}

TEST(ExceptionLog, NotLoggedAfterFinalisation)
{
    AppFolder f;
    f.finalize();
    EXPECT_TRUE(ExceptionsFolder.isEmpty());
    EXPECT_THROW(ThrowingRoutineOfTheLog(1), std::runtime_error);
    EXPECT_FALSE(QDir(f.path() + "Logs/Exceptions").exists());
}
