#pragma once
// The run log: one file per run under Logs/<yyyy.mm.dd>/, a line per message
// with the time, the message kind and the message.
#include "uZvGlobals.h"

#include <cstdint>

// Output modes of TZvLogger::Write.
enum : uint8_t {
    lmNone = 0,      // nothing
    lmTextFile = 1,  // the line and CR LF appended to FileName
    lmStream = 2,    // the line alone appended to FileName
    lmMemory = 3,    // the line added to Memory
    lmMessage = 4,   // the message shown in the standard box of the kind's type
    lmException = 5, // std::runtime_error with the line as its text
    lmDefault = 6    // DefaultMode
};

class TZvLogger : public TObject {
public:
    TZvLogger(); // fixes FileName from LogsFolder and the current time

    bool ReplaceControlChars = true; // CR -> blank, LF dropped, TAB -> blank in the message
    bool WithTime = true;
    bool WithKind = true;
    QString FileName;
    QStringList Memory;
    uint8_t DefaultMode = lmTextFile;

    // Formats one line and sends it to one mode. Kinds below 6 are information,
    // 6 a warning, 7 an error. Only mode 5 throws: a file that cannot be written
    // sends the line to the standard error stream instead.
    void Write(const QString &msg, uint8_t kind, uint8_t mode);
    // Write once for each of the modes 0 to 6 whose bit is set, in rising order.
    void WriteMask(const QString &msg, uint8_t kind, uint32_t modeMask);
    static TMsgDlgType KindToDlgType(uint8_t kind);
    // "yyyy.mm.dd hh:nn:ss zzz" TAB kind TAB message, the parts as asked.
    QString FormatLine(const QString &msg, uint8_t kind, bool withKind, bool withTime) const;

private:
    bool appendToFile(const QByteArray &bytes) const;
};

extern TZvLogger *ZvLogger;

void ZvLoggerInitialize();
void ZvLoggerFinalize();
