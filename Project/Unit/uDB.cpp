/*
 * Holds the current Firebird connection and the TDBCmd command framework built on the client
 * classes. Each command owns an FbQuery and either creates its own FbTransaction, when none is
 * lent, or uses the caller's one. Guarded wraps a command's body so that an exception becomes Fail
 * (log, roll back an owned transaction, return false) and a normal end becomes Finish (commit an
 * owned transaction). Failure words live in one file-level string: NoteDBFailure sets it,
 * TakeDBFailureWords and DBFailureText consume it, and each new command clears it. NextId,
 * RepairGenerators and RecordExists run short transactions of their own.
 */
#include "uDB.h"

#include "Text/Cp1251.h"
#include "uDebug.h"
#include "uXXTEA.h"
#include "uZvKestrin.h"
#include "uZvLogger.h"

#include <QRegularExpression>

#include <ibase.h>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>
#include <utility>

FbDatabase *CurrentDatabase = nullptr;

// Read only through BlobKeyText, and only when GlobalSettings holds no non-empty BlobKey.
const char *const DefaultBlobKey = "{645F622B-D591-4304-8A67-9784CB110D68}";

// Does nothing while ZvLogger is null; Kind is narrowed to uint8_t for the logger.
void DBLog(const QString &Text, int Kind)
{
    if (ZvLogger)
        ZvLogger->Write(Text, uint8_t(Kind), lmTextFile);
}

namespace {
void logError(const QString &text) { DBLog(text, 7); }

// The user's words for the last failure: refused characters or its cause.
QString lastFailureWords;

// A function-local static, so it is built on first use whatever the initialization order; it is
// empty by default, and Exec then skips it.
TDBStatementHook &statementHook()
{
    static TDBStatementHook hook;
    return hook;
}
} // namespace

// Returns the hook it replaces, so a test can put the earlier one back when it ends.
TDBStatementHook SetDBStatementHook(TDBStatementHook Hook) { return std::exchange(statementHook(), std::move(Hook)); }

// Works on code points, so a surrogate pair counts as one character. seen removes duplicates
// across all texts. The check for the limit follows the append, so the 31st distinct missing
// character adds "…" and stops, and at most 30 are listed. Invisible ones are written as U+
// followed by at least four upper-case hex digits, so the value 0xAD would read U+00AD.
QString Win1251MissingCharacters(const QStringList &Texts)
{
    constexpr int kShown = 30;
    QList<char32_t> seen;
    QStringList shown;
    for (const QString &text : Texts)
        for (const char32_t c : text.toUcs4()) {
            const QString one = QString::fromUcs4(&c, 1);
            if (seen.contains(c) || Cp1251::canEncode(one))
                continue;
            seen.append(c);
            if (shown.size() == kShown) {
                shown << QStringLiteral("…");
                return shown.join(QLatin1Char(' '));
            }
            const bool invisible = !QChar::isPrint(c) || QChar::isSpace(c) || QChar::isMark(c);
            shown << (invisible ? QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper() : one);
        }
    return shown.join(QLatin1Char(' '));
}

QString DBRefusedCharactersText(const FbError &Error, const QStringList &Texts)
{
    // Empty unless the engine reports a transliteration failure and at least one bound character
    // really lacks Windows-1251; otherwise the caller falls back to the failure's cause.
    if (!Error.IsTransliterationFailure())
        return {};
    const QString missing = Win1251MissingCharacters(Texts);
    if (missing.isEmpty())
        return {};
    return QStringLiteral("База данных хранит текст в кодировке Windows-1251 и не может сохранить эти символы: ") +
           missing + QStringLiteral("\r\nУберите их из текста или замените.");
}

// Checked in order: truncation first, then refused characters, then the cause text; only the first
// that applies is returned.
QString DBFailureWords(const FbError &Error, const QStringList &Texts)
{
    if (Error.HasCode(isc_string_truncation))
        return QStringLiteral("Причина: текст длиннее, чем может сохранить база данных. Сократите его и повторите.");
    const QString refusal = DBRefusedCharactersText(Error, Texts);
    return refusal.isEmpty() ? FailureCauseText(Error.Cause()) : refusal;
}

void NoteDBFailure(const FbError &Error, const QStringList &Texts) { lastFailureWords = DBFailureWords(Error, Texts); }

// Reading the words clears them, so each failure is reported once.
QString TakeDBFailureWords() { return std::exchange(lastFailureWords, QString()); }

// Example: Generic "X" with noted words "Y" gives "X\r\nY"; with no words noted it gives just "X".
QString DBFailureText(const QString &Generic)
{
    const QString words = TakeDBFailureWords();
    return words.isEmpty() ? Generic : Generic + QStringLiteral("\r\n") + words;
}

// Null is accepted; only a non-null database is traced.
void SetDatabase(FbDatabase *Database)
{
    CurrentDatabase = Database;
    if (Database)
        DebugTrace(QStringLiteral("БД назначена. ") + Database->DatabaseName);
}

// Both option lists use read-committed with record versions and nowait, so a lock conflict fails
// at once instead of waiting; only the read list adds "read".
QStringList ReadTransactionParams()
{
    return {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait"),
            QStringLiteral("read")};
}

QStringList WriteTransactionParams()
{
    return {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};
}

// Re-read on every call, so a change to the setting applies to the next blob read or written.
QByteArray BlobKeyText()
{
    if (GlobalSettings) {
        const QString key = GlobalSettings->GetValue(QStringLiteral("BlobKey"));
        if (!key.isEmpty())
            return key.toLatin1();
    }
    return QByteArray(DefaultBlobKey);
}

// The pattern restricts the name to a plain identifier, because it is pasted into the SQL text
// with arg. GEN_ID(name, 1) advances the generator and returns the new value: a generator at 41
// yields 42. A value below 1 or above 0x7FFFFFFF gives -1, and is still used up, since the commit
// came first. Any failure rolls back (rollback errors are ignored), is noted for DBFailureText,
// and is logged.
int NextId(const QString &GeneratorName)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!CurrentDatabase || !plainName.match(GeneratorName).hasMatch())
        return -1;
    FbTransaction tr(CurrentDatabase);
    tr.Params = ReadTransactionParams();
    try {
        FbQuery q(CurrentDatabase, &tr);
        q.SetSQL(QStringLiteral("SELECT GEN_ID(%1, 1) AS id FROM rdb$database").arg(GeneratorName));
        tr.StartTransaction();
        q.Open();
        if (q.Eof())
            throw FbError(QStringLiteral("Нет строки"));
        const qint64 id = q.FieldByName(QStringLiteral("ID")).AsInt64();
        tr.Commit();
        if (id < 1 || id > 0x7FFFFFFF)
            throw FbError(QStringLiteral("Значение вне диапазона: ") + QString::number(id));
        return int(id);
    } catch (const FbError &e) {
        if (tr.InTransaction()) {
            try {
                tr.Rollback();
            } catch (const FbError &) {
            }
        }
        NoteDBFailure(e);
        logError(QStringLiteral("NextId ") + GeneratorName + QStringLiteral(": ") + e.Message());
        return -1;
    }
}

namespace {
// A generator with the table and key column whose values it issues.
struct GeneratorOfTable {
    const char *generator, *table, *key;
};
const GeneratorOfTable kGenerators[] = {
    {"GEN_THEME_PLAN_ID", "THEME_PLAN", "IDTP"},
    {"GEN_BODY_ID", "BODY", "IDB"},
    {"GEN_INFO_ID", "INFO", "IDI"},
    {"GEN_DIRECTORY_ID", "DIRECTORY", "IDD"},
};
} // namespace

// Each generator is checked in a write transaction of its own, so one failure is logged and the
// remaining generators are still checked; the result is false if any of them failed.
bool RepairGenerators()
{
    if (!CurrentDatabase)
        return false;
    bool ok = true;
    for (const GeneratorOfTable &g : kGenerators) {
        const QString name = QString::fromLatin1(g.generator);
        FbTransaction tr(CurrentDatabase);
        tr.Params = WriteTransactionParams();
        try {
            FbQuery q(CurrentDatabase, &tr);
            tr.StartTransaction();
            // Names come from the table above, never from outside.
            q.SetSQL(QStringLiteral("SELECT GEN_ID(%1, 0) AS current_value FROM rdb$database").arg(name));
            q.Open();
            const qint64 current = q.FieldByName(QStringLiteral("CURRENT_VALUE")).AsInt64();
            q.Close();
            // Only the keys above the generator, found through the primary key's index:
            // none in a sound database, and no walk over the whole table.
            q.SetSQL(QStringLiteral("SELECT MAX(%2) AS highest FROM %1 WHERE %2 > CAST(:current AS BIGINT)")
                         .arg(QLatin1String(g.table), QLatin1String(g.key)));
            q.ParamByName(QStringLiteral("CURRENT")).SetInteger(current);
            q.Open();
            // MAX over no rows is NULL, so a null HIGHEST means no key lies above the generator.
            const bool above = !q.FieldByName(QStringLiteral("HIGHEST")).IsNull();
            const qint64 highest = q.FieldByName(QStringLiteral("HIGHEST")).AsInt64();
            q.Close();
            if (above) {
                // Advances by exactly the gap: current 100 and highest 130 give a step of 30, so
                // the generator ends at 130 and NextId next returns 131.
                q.SetSQL(QStringLiteral("SELECT GEN_ID(%1, CAST(:step AS BIGINT)) FROM rdb$database").arg(name));
                q.ParamByName(QStringLiteral("STEP")).SetInteger(highest - current);
                q.Open();
                q.Close();
                DBLog(QStringLiteral("Генератор %1 отставал от ключей таблицы %2: %3 < %4; поднят до %4")
                          .arg(name, QLatin1String(g.table))
                          .arg(current)
                          .arg(highest),
                      6);
            }
            tr.Commit();
        } catch (const FbError &e) {
            logError(QStringLiteral("Проверка генератора ") + name + QStringLiteral(": ") + e.Message());
            ok = false;
        }
    }
    return ok;
}

// An inactive transaction counts as committed; a failed commit is noted for DBFailureText and
// logged.
bool CommitCommand(FbTransaction &Transaction, const QString &What)
{
    try {
        if (Transaction.InTransaction())
            Transaction.Commit();
        return true;
    } catch (const FbError &e) {
        NoteDBFailure(e);
        logError(QStringLiteral("Изменения не записаны (") + What + QStringLiteral("): ") + e.Message());
        return false;
    }
}

// With a lent transaction the caller keeps control of start and commit. An own transaction is
// started just before the open and committed after the close. Errors are logged but not noted for
// DBFailureText, and they read as "not found".
bool RecordExists(const QString &SQL, const TDBParamValues &Params, FbTransaction *Transaction)
{
    std::unique_ptr<FbTransaction> own;
    FbTransaction *tr = Transaction;
    if (!tr) {
        own = std::make_unique<FbTransaction>(CurrentDatabase);
        own->Params = ReadTransactionParams();
        tr = own.get();
    }
    try {
        FbQuery q(CurrentDatabase, tr);
        q.SetSQL(SQL);
        for (const auto &p : Params)
            q.ParamByName(p.first).SetValue(p.second);
        if (own)
            own->StartTransaction();
        q.Open();
        const bool found = !q.Eof();
        q.Close();
        if (own)
            own->Commit();
        return found;
    } catch (const FbError &e) {
        if (own && own->InTransaction()) {
            try {
                own->Rollback();
            } catch (const FbError &) {
            }
        }
        logError(QStringLiteral("RecordExists: ") + e.Message());
        return false;
    }
}

FbField &QueryFieldByName(FbQuery &Query, const QString &Name) { return Query.FieldByName(Name); }

// ---------------------------------------------------------------- TDBCmd

TDBCmd::TDBCmd(FbTransaction *Transaction_) : Transaction(Transaction_), OwnsTransaction(Transaction_ == nullptr)
{
    // OwnsTransaction is fixed in the initializer from a null argument; an owned transaction is
    // deleted in the destructor.
    if (OwnsTransaction)
        Transaction = new FbTransaction(CurrentDatabase);
    if (!CurrentDatabase)
        DebugError(QStringLiteral("БД не назначена или назначена неверно!"));
    Query = std::make_unique<FbQuery>(CurrentDatabase, Transaction);
    lastFailureWords.clear(); // a new command: an earlier failure is no longer the last one
}

TDBCmd::~TDBCmd()
{
    // The query is freed before the transaction it was built on.
    Query.reset();
    if (OwnsTransaction)
        delete Transaction;
}

void TDBCmd::SetSQL(const QString &Text) { Query->SetSQL(Text); }

bool TDBCmd::IsSelect() const { return Query->SQL().contains(QStringLiteral("SELECT")); }

// Throws when there is no database; inside Guarded that becomes a failure. The hook runs after the
// transaction starts and before the statement, so anything it throws fails that statement. A
// SELECT leaves its cursor open for the caller to read fields, and it must be closed before the
// command runs other SQL.
bool TDBCmd::Exec()
{
    if (!CurrentDatabase)
        throw FbError(QStringLiteral("нет соединения с базой данных"));
    if (!Transaction->InTransaction())
        Transaction->StartTransaction();
    if (statementHook())
        statementHook()(Query->SQL());
    if (IsSelect()) {
        Query->Open();
        return !Query->Eof();
    }
    Query->ExecSQL();
    return true;
}

bool TDBCmd::Finish()
{
    // A lent transaction is never committed here; its owner commits it, for example through
    // CommitCommand.
    if (OwnsTransaction && Transaction->InTransaction()) {
        try {
            Transaction->Commit();
        } catch (const FbError &e) {
            return Fail(e);
        } catch (const std::exception &e) {
            return Fail(QString::fromLocal8Bit(e.what()));
        }
    }
    return true;
}

QStringList TDBCmd::BoundTexts() const
{
    // Only parameters holding QString values are collected; Fail uses them to find characters the
    // engine refused.
    QStringList texts;
    for (int i = 0; Query && i < Query->ParamCount(); ++i)
        if (Query->Params(i).Value().typeId() == QMetaType::QString)
            texts << Query->Params(i).Value().toString();
    return texts;
}

bool TDBCmd::Fail(const FbError &Error)
{
    NoteDBFailure(Error, BoundTexts());
    return Fail(Error.Message());
}

bool TDBCmd::Fail(const QString &Reason)
{
    // Everything is swallowed, the rollback included, so Fail itself never throws and always
    // returns false.
    try {
        logError(QStringLiteral("Ошибка команды БД ") + ClassName() +
                 (Reason.isEmpty() ? QString() : QStringLiteral(": ") + Reason));
        if (OwnsTransaction && Transaction->InTransaction())
            Transaction->Rollback();
    } catch (...) {
    }
    return false;
}

FbField &TDBCmd::FieldByName(const QString &Name) { return Query->FieldByName(Name); }

FbParam &TDBCmd::ParamByName(const QString &Name) { return Query->ParamByName(Name); }

void TDBCmd::ReadBlob(const QString &FieldName, QByteArray &Stream)
{
    ReadBlob(FieldByName(FieldName), Stream);
}

void DecipherBlob(QByteArray &Bytes, const QString &FieldName)
{
    // Nothing empty is ever enciphered: a cipher that gives nothing back is damaged too.
    if (!Bytes.isEmpty() && (!XXTEADecryptStream(Bytes, BlobKeyText()) || Bytes.isEmpty()))
        throw FbError(QStringLiteral("Не удается расшифровать поле ") + FieldName);
}

void TDBCmd::ReadBlob(FbField &Field, QByteArray &Stream)
{
    // Cleared first, so a throw while deciphering leaves the caller with empty bytes rather than
    // stale ones.
    Stream.clear();
    QByteArray bytes = Field.AsBytes();
    if (CipherBlobs)
        DecipherBlob(bytes, Field.Name);
    Stream = bytes;
}

void TDBCmd::WriteBlob(const QString &ParamName, const QByteArray &Stream)
{
    QByteArray copy = Stream;
    // Empty bytes are bound unenciphered, which matches DecipherBlob leaving empty bytes alone.
    if (CipherBlobs && !copy.isEmpty() && !XXTEAEncryptStream(copy, BlobKeyText()))
        throw FbError(QStringLiteral("Не удается зашифровать параметр ") + ParamName);
    ParamByName(ParamName).SetBytes(copy);
}

QString TDBCmd::ClassName() const
{
    // Demangles the dynamic type through the Itanium ABI, so the log names the concrete command
    // class; on failure the mangled name is used. The buffer is malloc'ed by the demangler, hence
    // free, which also accepts null.
    const char *mangled = typeid(*this).name();
    int status = 0;
    char *name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 && name ? name : mangled);
    std::free(name);
    return result;
}

bool TDBCmd::Guarded(const std::function<void()> &Body)
{
    // Reset on each run, so only a NestedResult from this run counts. Finish is reached only when
    // Body returns normally; an FbError thrown by Body has its words noted, a std::exception
    // passes what(), and anything else fails with an empty reason.
    m_nestedFailed = false;
    try {
        Body();
    } catch (const FbError &e) {
        return Fail(e);
    } catch (const std::exception &e) {
        return Fail(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return Fail();
    }
    const bool finished = Finish();
    return finished && !m_nestedFailed;
}

void TDBCmd::NestedResult(bool Ok)
{
    // Only ever sets the flag; Guarded is the only place that clears it.
    if (!Ok)
        m_nestedFailed = true;
}

TDBReadCmd::TDBReadCmd(FbTransaction *Transaction_) : TDBCmd(Transaction_)
{
    // Options are set only on an owned transaction; a lent one keeps the settings its owner gave
    // it.
    if (OwnsTransaction)
        SetTransactionParams();
}

void TDBReadCmd::SetTransactionParams() { Transaction->Params = ReadTransactionParams(); }

TDBWriteCmd::TDBWriteCmd(FbTransaction *Transaction_) : TDBCmd(Transaction_)
{
    if (OwnsTransaction)
        SetTransactionParams();
}

void TDBWriteCmd::SetTransactionParams() { Transaction->Params = WriteTransactionParams(); }
