// The run log: line format, output modes, the file of a run and its failures.
#include "testutil.h"
#include "uZvLogger.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using testutil::AppFolder;

namespace {
// Matches the time stamp that starts a line: a dotted date, a colon-separated time, then three
// digits of milliseconds after a space.
const QString kTime = QStringLiteral(R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2} \d{3})");
}

TEST(RunLog, FormatLineTable)
{
    AppFolder app;
    // The cases show the cleaning rule: a tab or CR becomes a space and an LF is dropped, so CR LF
    // turns into one space. Outer spaces are kept, and a kind such as 12 is printed in decimal.
    struct Case {
        bool withKind, withTime, replace;
        QString msg;
        uint8_t kind;
        QString pattern; // a regular expression of the whole line
    } cases[] = {
        {true, true, true, QStringLiteral("Ошибка\r\nчтения"), 7, kTime + QStringLiteral("\t7\tОшибка чтения")},
        {true, true, true, "a\tb\rc\nd", 0, kTime + "\t0\ta b cd"},
        {true, false, true, "msg", 7, "7\tmsg"},
        {false, true, true, "msg", 3, kTime + "\tmsg"},
        {false, false, true, " msg ", 3, " msg "},
        {true, true, false, "a\r\nb", 6, kTime + "\t6\ta\r\nb"},
        {true, true, true, "", 12, kTime + "\t12\t"},
        {false, false, true, "", 1, ""},
    };
    for (const Case &c : cases) {
        TZvLogger log;
        log.ReplaceControlChars = c.replace;
        const QString line = log.FormatLine(c.msg, c.kind, c.withKind, c.withTime);
        // Anchoring makes the pattern cover the whole line, so any extra prefix or trailing text
        // fails the case.
        const QRegularExpression re(QRegularExpression::anchoredPattern(c.pattern));
        EXPECT_TRUE(re.match(line).hasMatch()) << line.toStdString() << " / " << c.pattern.toStdString();
    }
}

TEST(RunLog, KindToDlgType)
{
    // The kinds are probed at the borders: up to 5 is information, 6 is a warning, 7 is an error,
    // and 8 up to 255 map to custom.
    const std::pair<int, TMsgDlgType> cases[] = {{0, mtInformation}, {5, mtInformation}, {6, mtWarning},
                                                 {7, mtError},       {8, mtCustom},      {255, mtCustom}};
    for (const auto &[kind, type] : cases)
        EXPECT_EQ(TZvLogger::KindToDlgType(static_cast<uint8_t>(kind)), type) << kind;
}

TEST(RunLog, FileOfTheRunIsMadeOnFirstWriteAndAppended)
{
    AppFolder app;
    TZvLogger log;
    // The name holds the day's folder and a file named by the date and time with dots, but the
    // folders are only created at the first write to the file.
    const QString day = QDate::currentDate().toString("yyyy.MM.dd");
    EXPECT_TRUE(log.FileName.startsWith(app.path() + "Logs/" + day + "/" + day + " ")) << log.FileName.toStdString();
    EXPECT_TRUE(QRegularExpression(R"(/\d{4}\.\d{2}\.\d{2} \d{2}\.\d{2}\.\d{2}\.log$)").match(log.FileName).hasMatch());
    EXPECT_FALSE(QDir(app.path() + "Logs").exists()); // nothing made before a file write

    // Each text-file write ends with CR LF, while the stream writes add no line end.
    log.Write(QStringLiteral("Первая\r\nстрока"), 0, lmTextFile);
    log.Write("second", 7, lmTextFile);
    log.Write("s1", 6, lmStream);
    log.Write("s2", 6, lmStream);
    const QByteArray bytes = testutil::readFile(log.FileName);
    EXPECT_TRUE(bytes.contains("\t0\t\xCF\xE5\xF0\xE2\xE0\xFF \xF1\xF2\xF0\xEE\xEA\xE0\r\n")); // Windows-1251
    const QStringList lines = testutil::readAnsi(log.FileName).split("\r\n");
    // There are exactly three pieces because the two stream entries share the last line with no
    // trailing CR LF; a trailing line end would add an empty fourth piece.
    ASSERT_EQ(lines.size(), 3) << bytes.toStdString();
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(kTime + QStringLiteral("\t0\tПервая строка")))
                    .match(lines[0])
                    .hasMatch());
    EXPECT_TRUE(lines[1].endsWith("\t7\tsecond"));
    // Mode 2 writes the lines back to back.
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(kTime + "\t6\ts1" + kTime + "\t6\ts2"))
                    .match(lines[2])
                    .hasMatch())
        << lines[2].toStdString();
}

TEST(RunLog, ModesMasksAndDefaultMode)
{
    AppFolder app;
    testutil::MessageBoxRecorder boxes;
    TZvLogger log;
    log.WithTime = false;
    // Only the memory mode stores a line. lmNone and modes 7 and 9 leave Memory unchanged, and the
    // checks below show they create no file and show no box.
    log.Write("mem", 2, lmMemory);
    log.Write("none", 2, lmNone);
    log.Write("seven", 2, 7);
    log.Write("nine", 2, 9);
    EXPECT_EQ(log.Memory, QStringList({"2\tmem"}));

    // Mask 0 selects no output at all.
    log.WriteMask("masked", 1, 0);
    EXPECT_EQ(log.Memory.size(), 1);
    log.DefaultMode = lmMemory;
    // Mask 64, like lmDefault on the next line, ends up in DefaultMode, which is memory here.
    log.WriteMask("default", 1, 64);
    log.Write("default too", 1, lmDefault);
    EXPECT_EQ(log.Memory, QStringList({"2\tmem", "1\tdefault", "1\tdefault too"}));
    EXPECT_FALSE(QFile::exists(log.FileName));
    EXPECT_TRUE(boxes.Requests.empty());

    // Mask 18: the run log file, then an error box with the cleaned message alone.
    log.WriteMask(QStringLiteral("Нет темы\r\n12"), 7, 18);
    // 18 is 2 + 16, so two mode bits are set. The file gets the cleaned line with its kind prefix
    // and CR LF.
    EXPECT_TRUE(testutil::readAnsi(log.FileName).endsWith(QStringLiteral("7\tНет темы 12\r\n")));
    ASSERT_EQ(boxes.Requests.size(), 1u);
    // The box shows the cleaned message without the time or kind prefix.
    EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("Нет темы 12"));
    EXPECT_EQ(boxes.Requests[0].Type, mtError);
    // The caption and box type come from kind 7.
    EXPECT_EQ(boxes.Requests[0].Caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(boxes.Requests[0].Buttons, TMsgDlgButtons(mbOK));
    log.Write("w", 6, lmMessage);
    // Kind 6 picks the warning caption.
    EXPECT_EQ(boxes.Requests[1].Caption, QStringLiteral("Предупреждение"));
}

TEST(RunLog, ExceptionModeRaisesTheLine)
{
    AppFolder app;
    TZvLogger log;
    log.WithTime = false;
    try {
        // This builds a mask with only the exception bit set, so the formatted, cleaned line is
        // raised as std::runtime_error.
        log.WriteMask("bad\tthing", 7, 1u << lmException);
        // Reached only if no exception was thrown.
        FAIL() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "7\tbad thing");
    }
}

TEST(RunLog, UnwritableFileFallsBackToTheErrorStream)
{
    AppFolder app;
    // "Logs" is a file, so the day's folder cannot be made.
    testutil::writeFile(app.path() + "Logs", "x");
    TZvLogger log;
    // Lines that cannot reach the file are sent to stderr instead, so stderr is captured here.
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(log.Write("lost line", 7, lmTextFile));
    EXPECT_NO_THROW(log.Write("lost stream", 6, lmStream));
    const std::string err = testing::internal::GetCapturedStderr();
    // On stderr the fallback lines keep the kind prefix but end with LF rather than CR LF.
    EXPECT_NE(err.find("\t7\tlost line\n"), std::string::npos) << err;
    EXPECT_NE(err.find("\t6\tlost stream\n"), std::string::npos) << err;
    EXPECT_FALSE(QFile::exists(log.FileName));
}

TEST(RunLog, GlobalLoggerLivesWithTheUnits)
{
    {
        AppFolder app;
        // The global logger exists only while an AppFolder lives and is null again after the scope
        // closes.
        ASSERT_NE(ZvLogger, nullptr);
        EXPECT_TRUE(ZvLogger->FileName.startsWith(app.path() + "Logs/"));
        // The global defaults are text-file mode with time, kind and control-character replacement
        // all on.
        EXPECT_EQ(ZvLogger->DefaultMode, lmTextFile);
        EXPECT_TRUE(ZvLogger->WithTime && ZvLogger->WithKind && ZvLogger->ReplaceControlChars);
    }
    EXPECT_EQ(ZvLogger, nullptr);
}
