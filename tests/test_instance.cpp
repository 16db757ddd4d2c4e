// A second start of the same program file hands over to the running copy and ends.
#include "Instance/InstanceRegistry.h"
#include "testutil.h"
#include "uZvGlobals.h"
#include "ufZvForm.h"

#include <QApplication>

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {
// A program folder of its own with a copy of the program file.
QString layOutProgram(QTemporaryDir &dir)
{
    const QString exe = dir.path() + "/workprogram";
    QFile::copy(QStringLiteral(WP_APP_DIR "/workprogram"), exe);
    QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
    QFile::copy(QStringLiteral(WP_APP_DIR "/Global.ini"), dir.path() + "/Global.ini");
    QDir().mkpath(dir.path() + "/DB");
    QFile::copy(QStringLiteral(WP_APP_DIR "/DB/DB.fdb"), dir.path() + "/DB/DB.fdb");
    return exe;
}

// Starts the program file on the offscreen platform.
void startOffscreen(QProcess &process, const QString &exe)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(exe, {});
}

bool waitForListener(const QString &exe, int ms)
{
    QElapsedTimer t;
    t.start();
    InstanceRegistry probe(exe);
    while (t.elapsed() < ms) {
        if (probe.SendActivation(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}
} // namespace

TEST(SingleInstance, SecondStartActivatesFirstAndEnds)
{
    QTemporaryDir dir;
    const QString exe = layOutProgram(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(exe, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(waitForListener(exe, 15000)) << first.readAllStandardError().toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(exe, {});
    ASSERT_TRUE(second.waitForFinished(30000)); // a guard against a hang, not a time limit
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // The first copy ends normally on SIGTERM and writes its settings back.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(dir.path() + "/workprogram.ini"));

    // Each run left its run log: Logs/<date>/<date time>.log, lines of time, kind and message.
    QStringList logs;
    FindFiles(dir.path() + "/Logs/*.log", faAnyFile, &logs, 0, ffFullPath | ffSubFolders);
    ASSERT_FALSE(logs.isEmpty());
    const QRegularExpression name(R"(/Logs/(\d{4}\.\d{2}\.\d{2})/\1 \d{2}\.\d{2}\.\d{2}\.log$)");
    const QRegularExpression line(R"(^\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2} \d{3}\t\d+\t[^\t\r\n]*$)");
    QString all;
    for (const QString &f : logs) {
        EXPECT_TRUE(name.match(f).hasMatch()) << f.toStdString();
        const QString text = testutil::readAnsi(f);
        EXPECT_TRUE(text.endsWith("\r\n"));
        for (const QString &l : text.split("\r\n", Qt::SkipEmptyParts))
            EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
        all += text;
    }
    EXPECT_EQ(all.count(QStringLiteral("\t0\tЗапуск программы: ")), 2);
    EXPECT_EQ(all.count(QStringLiteral("\t0\tЗавершение работы программы")), 1);
}

TEST(SingleInstance, ClosingTheMainWindowEndsTheProgramWithTheGuideOpen)
{
    // A first start opens the user guide beside the main window.
    QTemporaryDir dir;
    const QString exe = layOutProgram(dir);
    QFile::copy(QStringLiteral(WP_APP_DIR "/Help.ini"), dir.path() + "/Help.ini");
    QDir().mkpath(dir.path() + "/Help");
    for (const QString &name : QDir(QStringLiteral(WP_APP_DIR "/Help")).entryList(QDir::Files))
        QFile::copy(QStringLiteral(WP_APP_DIR "/Help/") + name, dir.path() + "/Help/" + name);
    QProcess program;
    startOffscreen(program, exe);
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(waitForListener(exe, 15000)) << program.readAllStandardError().toStdString();
    // Time for the start timer to open the guide (the settings below show that it did).
    program.waitForFinished(3000);
    ASSERT_EQ(program.state(), QProcess::Running);
    // SIGTERM closes the main window: the guide closes with it and the program ends.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QString settings = testutil::readAnsi(dir.path() + "/workprogram.ini");
    EXPECT_TRUE(settings.contains("IsFirstStart=0")) << settings.toStdString();
}

TEST(SingleInstance, SecondStartBringsTheRunningWindowToTheFront)
{
    // This process is the running copy: its main window lies minimised behind another window.
    QTemporaryDir dir;
    const QString exe = layOutProgram(dir);
    InstanceRegistry registry(exe);
    ASSERT_TRUE(registry.RegisterLimitOne());
    TfZvForm mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("Главное окно"));
    QObject::connect(&registry, &InstanceRegistry::activationRequested,
                     [&mainWindow] { TfZvForm::DispatchActivation(&mainWindow); });
    mainWindow.show();
    mainWindow.showMinimized();
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(mainWindow.isMinimized());
    ASSERT_NE(QApplication::activeWindow(), &mainWindow);

    QProcess second;
    startOffscreen(second, exe);
    ASSERT_TRUE(second.waitForStarted(10000));
    while (second.state() != QProcess::NotRunning)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(second.exitCode(), 0);
    QApplication::processEvents();
    EXPECT_FALSE(mainWindow.isMinimized());
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &mainWindow);
}

TEST(SingleInstance, CopiesInOtherFoldersRunSideBySide)
{
    QTemporaryDir a, b;
    InstanceRegistry ra(a.path() + "/workprogram"), rb(b.path() + "/workprogram");
    EXPECT_NE(ra.serverName(), rb.serverName());
    EXPECT_EQ(ra.Count(), 0);
    EXPECT_EQ(rb.Count(), 0);
    EXPECT_TRUE(ra.RegisterLimitOne());
    EXPECT_TRUE(rb.RegisterLimitOne());
}
