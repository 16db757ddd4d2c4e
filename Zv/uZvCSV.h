#pragma once
// Splitting delimited text into fields and quoting fields for writing.
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

// Raised for a quoted field that is not closed on its line.
class ECSVError : public std::runtime_error {
public:
    explicit ECSVError(const QString &message)
        : std::runtime_error(message.toStdString()), Message(message) {}
    QString Message;
};

class TZvCSV {
public:
    // Returns true to go on with the line, false to drop the rest of it.
    using TFieldEvent = std::function<bool(const QString &field, int fieldIndex, int lineIndex, bool isFirst)>;
    using TLineEvent = std::function<void(QString &line, int lineIndex)>;

    QChar Quote = QLatin1Char('"');
    TFieldEvent OnField;
    TLineEvent OnLine;
    bool SkipDelimiterOnlyLines = true;

    // Throws ECSVError for a quoted field that is not closed.
    bool Parse(const QStringList &lines, QChar delimiter);

private:
    QString cutField(QString &line, QChar delimiter) const;
};

class TZvCSVUtils {
public:
    // Target receives the fields of the last record that gave fields; a quoted
    // field may hold line breaks.
    void ParseText(const QString &text, QStringList *target, QChar delimiter);
};

extern TZvCSVUtils *ZvCSVUtils;

// Splits text into records at CR LF, CR or LF, except inside a quoted field,
// whose line breaks stay in its record as they stand. No record is made for
// the line end of the last line.
QStringList CSVSplitRecords(const QString &text, QChar delimiter, QChar quote);

QString CSVQuote(const QString &value, QChar delimiter, QChar quote);

// Text without its leading and trailing characters of codes 0 to 32.
QString TrimControl(const QString &s);
