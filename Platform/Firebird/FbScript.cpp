/*
 * Turns a script file into a new database. FbSplitScript first drops comments outside quoted text,
 * then cuts the rest into statements at the current terminator, following SET TERM and dropping
 * the script tool's own SET and COMMIT commands. FbCreateDatabaseFromScript creates the file,
 * connects, and runs each statement with ExecuteImmediate in a transaction that is committed
 * before the next one starts; when anything fails after the file was created, the file is removed.
 */
#include "FbScript.h"

#include "FbClient.h"
#include "Files/WholeFile.h"

#include <firebird/Interface.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Drops comments outside quoted text.
QString stripComments(const QString &s)
{
    QString out;
    out.reserve(s.size());
    const int n = int(s.size());
    for (int i = 0; i < n;) {
        const QChar c = s[i];
        // Quoted text is copied whole up to its closing quote, or to the end when none follows, so
        // comment marks inside it survive; a doubled quote as in 'it''s' comes out intact as two
        // quoted runs copied back to back.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n && s[j] != c)
                ++j;
            out += s.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            // A line comment is dropped up to, but not including, its newline, so the line break
            // stays.
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int j = s.indexOf(QStringLiteral("*/"), i + 2);
            i = j < 0 ? n : j + 2;
            // The block comment becomes one space so that words on either side of it do not join.
            out += QLatin1Char(' ');
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace

QStringList FbSplitScript(const QString &script)
{
    const QString text = stripComments(script);
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression toolCommand(QStringLiteral("^\\s*(SET\\s|COMMIT\\s*$|COMMIT\\s+WORK\\s*$)"),
                                                QRegularExpression::CaseInsensitiveOption);
    QStringList result;
    QString term = QStringLiteral(";");
    QString current;
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n && text[j] != c)
                ++j;
            current += text.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        // "SET TERM x <term>" is itself ended by the current terminator.
        if (text.mid(i, term.size()) == term) {
            const QString stmt = current.trimmed();
            current.clear();
            i += int(term.size());
            // The terminator is consumed before the statement is examined: with ";" current, "SET
            // TERM ^ ;" yields the statement "SET TERM ^", whose capture makes "^" the terminator
            // until "SET TERM ; ^" brings ";" back.
            const auto m = setTerm.match(stmt);
            if (m.hasMatch())
                term = m.captured(1);
            else if (!stmt.isEmpty() && !toolCommand.match(stmt).hasMatch())
                result << stmt;
            continue;
        }
        current += c;
        ++i;
    }
    const QString rest = current.trimmed();
    if (!rest.isEmpty() && !toolCommand.match(rest).hasMatch())
        result << rest;
    return result;
}

void FbCreateDatabaseFromScript(const QString &fileName, const QString &scriptFile, const QString &charSet)
{
    QByteArray script;
    QString error;
    if (!ReadWholeFile(scriptFile, script, &error))
        throw FbError(QStringLiteral("Не удается прочитать сценарий: ") + scriptFile + QStringLiteral(". ") + error);
    const QStringList statements = FbSplitScript(QString::fromUtf8(script));
    // The folder is made first. CreateDatabase throws when the file already exists, and since that
    // call stands outside the try block, such a file is not removed.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    FbDatabase::CreateDatabase(fileName, QStringLiteral("SYSDBA"), charSet);
    try {
        FbDatabase db;
        db.DatabaseName = fileName;
        db.Connect();
        for (const QString &sql : statements) {
            FbTransaction tr(&db);
            tr.Params = QStringList{QStringLiteral("concurrency"), QStringLiteral("wait"), QStringLiteral("write")};
            tr.StartTransaction();
            try {
                db.ExecuteImmediate(tr, sql);
            } catch (const FbError &e) {
                // The rethrown FbError carries the engine's message plus the first 200 characters
                // of the failing statement, but not the engine's codes or system errors.
                throw FbError(e.Message() + QStringLiteral("\n") + sql.left(200));
            }
            tr.Commit();
        }
        db.Disconnect();
    } catch (...) {
        // db and tr have already been destroyed as the exception left the try block, so the
        // half-made file is removed after them.
        QFile::remove(fileName);
        throw;
    }
}
