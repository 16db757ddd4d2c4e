/*
 * Implements the run log. The constructor fixes one file name per logger from the time it is made.
 * FormatLine builds a line, Write sends it to one output mode, and WriteMask sends it to several.
 * The file modes encode the line with Cp1251::encode and append it, creating the day's folder when
 * the file does not exist yet; if the append fails, the line goes to stderr. ZvLoggerInitialize
 * creates the one global logger and ZvLoggerFinalize frees it.
 */
#include "uZvLogger.h"

#include "Files/WholeFile.h"
#include "Text/Cp1251.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <stdexcept>

TZvLogger *ZvLogger = nullptr;

TZvLogger::TZvLogger()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The folder is named by the day and the file by the second; the time uses dots instead of
    // colons. Two loggers made in the same second share one file.
    FileName = LogsFolder + now.toString(QStringLiteral("yyyy.MM.dd")) + QLatin1Char('/') +
               now.toString(QStringLiteral("yyyy.MM.dd hh.mm.ss")) + QStringLiteral(".log");
}

// Kinds 0 to 5 give information, 6 a warning, 7 an error, and 8 or more mtCustom.
TMsgDlgType TZvLogger::KindToDlgType(uint8_t kind)
{
    if (kind <= 5)
        return mtInformation;
    if (kind == 6)
        return mtWarning;
    if (kind == 7)
        return mtError;
    return mtCustom;
}

QString TZvLogger::FormatLine(const QString &msg, uint8_t kind, bool withKind, bool withTime) const
{
    QString line;
    if (withTime)
        line += QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss zzz"));
    // The trim matters when WithTime is off: without it the line would start with the tab before
    // the kind ("\t5" becomes "5").
    if (withKind) {
        line += QLatin1Char('\t') + QString::number(kind);
        // Blanks and control characters off both ends, as the platform's trim does.
        qsizetype b = 0, e = line.size();
        while (b < e && line[b].unicode() <= 32)
            ++b;
        while (e > b && line[e - 1].unicode() <= 32)
            --e;
        line = line.mid(b, e - b);
    }
    QString text = msg;
    // A CR LF pair becomes a single blank, so each message stays on one line of the file.
    if (ReplaceControlChars)
        text = MultiReplace({QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\t")},
                            {QStringLiteral(" "), QString(), QStringLiteral(" ")}, text, false, QString());
    // A tab separates the message only when a time or a kind comes before it.
    if (!line.isEmpty())
        line += QLatin1Char('\t');
    return line + text;
}

bool TZvLogger::appendToFile(const QByteArray &bytes) const
{
    const QFileInfo fi(FileName);
    if (!fi.exists() && !QDir().mkpath(fi.absolutePath()))
        return false;
    return AppendToFile(FileName, bytes);
}

void TZvLogger::Write(const QString &msg, uint8_t kind, uint8_t mode)
{
    const QString line = FormatLine(msg, kind, WithKind, WithTime);
    // lmDefault is resolved before the exception check, so a DefaultMode of lmException also
    // throws.
    if (mode == lmDefault)
        mode = DefaultMode;
    // The throw is outside the try below, so it reaches the caller.
    if (mode == lmException)
        throw std::runtime_error(line.toStdString());
    try {
        switch (mode) {
        case lmTextFile:
        case lmStream: {
            QByteArray bytes = Cp1251::encode(line);
            if (mode == lmTextFile)
                bytes += "\r\n";
            if (!appendToFile(bytes))
                std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
            break;
        }
        case lmMemory:
            Memory.append(line);
            break;
        case lmMessage:
            // The box shows the bare message, whatever WithTime and WithKind say.
            MessageDlg(FormatLine(msg, kind, false, false), KindToDlgType(kind), mbOK);
            break;
        default:
            break;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n%s\n", line.toLocal8Bit().constData(), e.what());
    }
}

void TZvLogger::WriteMask(const QString &msg, uint8_t kind, uint32_t modeMask)
{
    // Bit n selects mode n. Example: mask 0x0A writes to the file and then to Memory. If bit 5 is
    // set, its throw skips bit 6. Bit 6 writes DefaultMode again even when that mode's own bit is
    // set too.
    for (uint8_t mode = 0; mode <= lmDefault; ++mode)
        if (modeMask & (1u << mode))
            Write(msg, kind, mode);
}

void ZvLoggerInitialize() { ZvLogger = new TZvLogger; }

void ZvLoggerFinalize()
{
    delete ZvLogger;
    ZvLogger = nullptr;
}
