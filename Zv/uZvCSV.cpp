/*
 * Splits delimited text into records and fields, and quotes values for writing. CSVSplitRecords
 * first cuts the text into records, keeping line breaks that fall inside quoted fields.
 * TZvCSV::Parse then trims each record, skips blank or delimiter-only records and cuts fields off
 * the front with cutField, reporting each one to OnLine and OnField. ParseText joins the two
 * steps, refilling the target list at the first field of each record.
 */
#include "uZvCSV.h"

#include "uZvGlobals.h"

namespace {
TZvCSVUtils globalUtils;
}

TZvCSVUtils *ZvCSVUtils = &globalUtils;

QString TrimControl(const QString &s)
{
    qsizetype b = 0, e = s.size();
    // Characters up to code 32 count as blanks, so tabs and other control codes are trimmed as
    // well as spaces.
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

QString CSVQuote(const QString &value, QChar delimiter, QChar quote)
{
    if (value.isEmpty())
        return value;
    QString out;
    out.reserve(value.size() + 2);
    bool needQuotes = false;
    for (QChar c : value) {
        if (c == quote) {
            out += quote;
            needQuotes = true;
        } else if (c == delimiter || c == QLatin1Char('\r')) {
            needQuotes = true;
        }
        out += c;
    }
    return needQuotes ? quote + out + quote : out;
}

QString TZvCSV::cutField(QString &line, QChar d) const
{
    const QChar q = Quote;
    if (line.isEmpty())
        return {};
    // A leading delimiter gives an empty field, and only the delimiter is consumed.
    if (line[0] == d) {
        line.remove(0, 1);
        return {};
    }
    if (line[0] == q) {
        // The closing quote ends an odd run of quotes (the opening one not counted)
        // and is followed by the delimiter or ends the line; "" inside is one quote.
        const qsizetype n = line.size();
        qsizetype i = 1;
        while (i < n) {
            if (line[i] != q) {
                ++i;
                continue;
            }
            qsizetype run = 0;
            while (i + run < n && line[i + run] == q)
                ++run;
            const qsizetype last = i + run - 1;
            // Example: for "a""b",c the run at index 2 has two quotes, an even count, so it is
            // skipped; the single quote at index 5 is followed by ',' and closes the field, giving
            // a"b and leaving c.
            if (run % 2 == 1 && (last + 1 == n || line[last + 1] == d)) {
                QString field = line.mid(1, last - 1);
                field.replace(QString(2, q), QString(q));
                line.remove(0, last + 1 == n ? n : last + 2);
                return field;
            }
            i += run;
        }
        // No closing quote was found on the line, so the error quotes an excerpt of the rest of
        // it.
        throw ECSVError(QStringLiteral("Некорректное завершение CSV-строки: ") + InputExcerpt(line));
    }
    const qsizetype at = line.indexOf(d);
    QString field = at < 0 ? line : line.left(at);
    // The delimiter is consumed with the field; the last field takes the rest of the line.
    line.remove(0, at < 0 ? line.size() : at + 1);
    return field;
}

bool TZvCSV::Parse(const QStringList &lines, QChar delimiter)
{
    for (int i = 0; i < lines.size(); ++i) {
        QString line = TrimControl(lines[i]);
        if (line.isEmpty())
            continue;
        // Tested on the untrimmed line with its delimiters removed, so lines such as ';;;' or ' ;
        // ;' are skipped.
        if (SkipDelimiterOnlyLines && TrimControl(QString(lines[i]).remove(delimiter)).isEmpty())
            continue;
        // OnLine gets the trimmed line by reference, so it may change what is then cut into
        // fields.
        if (OnLine)
            OnLine(line, i);
        int k = 0;
        bool goOn = true;
        do {
            const QString field = cutField(line, delimiter);
            if (OnField)
                goOn = OnField(field, k, i, k == 0);
            ++k;
        } while (!line.isEmpty() && goOn);
    }
    return true;
}

QStringList CSVSplitRecords(const QString &text, QChar delimiter, QChar quote)
{
    QStringList out;
    QString cur;
    bool inQuotes = false, fieldStart = true, recordStart = true;
    const qsizetype n = text.size();
    auto isBreak = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == quote) {
                qsizetype run = 0;
                while (i + run < n && text[i + run] == quote)
                    ++run;
                // Closed when an odd run is followed by the delimiter, or by blanks up to a line end.
                qsizetype k = i + run;
                while (k < n && text[k] != delimiter && !isBreak(text[k]) && text[k].unicode() <= 32)
                    ++k;
                // Example: in "a" followed by a blank and a line end, the single quote closes the
                // field; a run of two quotes never closes it.
                if (run % 2 == 1 && (k == n || text[k] == delimiter || isBreak(text[k])))
                    inQuotes = false;
                cur += text.mid(i, run);
                i += run;
                continue;
            }
            cur += c;
            ++i;
            continue;
        }
        if (isBreak(c)) {
            out << cur;
            cur.clear();
            // CR LF is taken as one break, while a lone CR or LF each ends a record.
            i += (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ? 2 : 1;
            fieldStart = recordStart = true;
            continue;
        }
        if (c == delimiter) {
            fieldStart = true;
        } else if (recordStart && c.unicode() <= 32) {
            // Blanks before the first field are trimmed by the parser.
        } else {
            // Only a quote at the start of a field opens quoting, so a quote inside an unquoted
            // field is plain text.
            inQuotes = fieldStart && c == quote;
            fieldStart = recordStart = false;
        }
        cur += c;
        ++i;
    }
    if (!cur.isEmpty())
        out << cur;
    return out;
}

void TZvCSVUtils::ParseText(const QString &text, QStringList *target, QChar delimiter)
{
    TZvCSV csv;
    // Returning true keeps every field of a record.
    csv.OnField = [target](const QString &field, int, int, bool isFirst) {
        if (isFirst)
            target->clear();
        target->append(field);
        return true;
    };
    csv.Parse(CSVSplitRecords(text, delimiter, csv.Quote), delimiter);
}
