// A second start of the same program file hands over to the running copy and ends.
#include "Instance/InstanceRegistry.h"
#include "testutil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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
    QElapsedTimer t;
    t.start();
    second.start(exe, {});
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // The first copy ends normally on SIGTERM and writes its settings back.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(dir.path() + "/workprogram.ini"));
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
