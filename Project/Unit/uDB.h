#pragma once
// The current database and the command framework: one small command class per
// statement, run in its own transaction or in one the caller lends, with every
// failure turned into a false result and every blob enciphered.
#include "Firebird/FbClient.h"
#include "uZvGlobals.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// The connection every command uses; not owned. Null until start-up sets it.
extern FbDatabase *CurrentDatabase;

void SetDatabase(FbDatabase *Database);

// Values for the :NAME parameters of a statement, bound in this order.
using TDBParamValues = QList<QPair<QString, QVariant>>;

// The generator's next value, in a short read transaction of its own; -1 on any
// failure. Only a plain generator name is accepted.
int NextId(const QString &GeneratorName);
// Raises every generator that lags behind the highest key of its table to that
// key, with a run-log line for each; false when a check or a repair failed.
bool RepairGenerators();
// Commits a transaction that several commands of one user command shared;
// false (logged, rolled back) when it fails.
bool CommitCommand(FbTransaction &Transaction, const QString &What);
// True when the SELECT returns a row; false when it returns none or fails. Runs
// in a read transaction of its own unless one is lent.
bool RecordExists(const QString &SQL, const TDBParamValues &Params = {}, FbTransaction *Transaction = nullptr);
FbField &QueryFieldByName(FbQuery &Query, const QString &Name);

// The characters of Texts that Windows-1251 lacks, each once in order, separated
// by spaces; invisible ones as U+XXXX.
QString Win1251MissingCharacters(const QStringList &Texts);
// The user's words for the engine refusing characters of Texts that the file's
// Windows-1251 text cannot hold; empty for any other failure.
QString DBRefusedCharactersText(const FbError &Error, const QStringList &Texts);
// The user's words for an engine failure: the characters refused (from Texts),
// or the cause the user can act on (no space, read-only or no rights, the file
// held by another program); empty for other failures, whose engine text only
// the run log holds.
QString DBFailureWords(const FbError &Error, const QStringList &Texts = {});
// Keeps the words of a failure for the message that reports it.
void NoteDBFailure(const FbError &Error, const QStringList &Texts = {});
// The words of the last failure noted, once; empty when it had none.
QString TakeDBFailureWords();
// Generic, followed on a new line by the words of the last failure noted, when
// it had any; the record of that failure is cleared.
QString DBFailureText(const QString &Generic);

// Test hook: runs before every statement a command executes; what it throws is
// that statement's failure (a full disk, say). Returns the one set before.
using TDBStatementHook = std::function<void(const QString &SQL)>;
TDBStatementHook SetDBStatementHook(TDBStatementHook Hook);

// Writes a line of the database layer to the run log (6 warning, 7 error).
void DBLog(const QString &Text, int Kind);

// The key text of stored blobs: "BlobKey" of Global.ini, or the built-in one.
QByteArray BlobKeyText();
// Deciphers a stored blob's bytes in place; throws FbError naming the field when
// they cannot be deciphered.
void DecipherBlob(QByteArray &Bytes, const QString &FieldName);
extern const char *const DefaultBlobKey;

// The transaction options of read and write commands.
QStringList ReadTransactionParams();
QStringList WriteTransactionParams();

class TDBCmd : public TObject {
public:
    explicit TDBCmd(FbTransaction *Transaction);
    ~TDBCmd() override;
    TDBCmd(const TDBCmd &) = delete;
    TDBCmd &operator=(const TDBCmd &) = delete;

    std::unique_ptr<FbQuery> Query;
    FbTransaction *Transaction = nullptr;
    bool OwnsTransaction = false;
    const bool CipherBlobs = true;

    virtual void SetTransactionParams() = 0;
    virtual bool Execute() = 0;

    void SetSQL(const QString &Text);
    bool IsSelect() const; // "SELECT" in upper case anywhere in the text
    // Starts the transaction when it is not active; runs the statement. True when
    // a SELECT returned a row or another statement ran.
    bool Exec();
    // Commits an owned transaction. False (after a rollback) when the commit fails.
    bool Finish();
    // Records the failure in the run log, rolls back an owned transaction; false.
    bool Fail(const QString &Reason = {});
    // The same for an engine error; its words (refused characters of the bound
    // texts, or its cause) are noted for DBFailureText.
    bool Fail(const FbError &Error);
    // The text values bound to the statement's parameters.
    QStringList BoundTexts() const;
    FbField &FieldByName(const QString &Name);
    FbParam &ParamByName(const QString &Name);
    // The blob's bytes, deciphered. Throws when they cannot be deciphered, so the
    // command fails instead of handing out an empty page for damaged data.
    void ReadBlob(const QString &FieldName, QByteArray &Stream);
    void ReadBlob(FbField &Field, QByteArray &Stream);
    // Binds an enciphered copy of the bytes; the caller's bytes stay plain.
    void WriteBlob(const QString &ParamName, const QByteArray &Stream);

    QString ClassName() const;

protected:
    // Runs Body; ends with Finish, or with Fail when Body throws. A nested run
    // that reported failure (NestedResult) makes the result false too.
    bool Guarded(const std::function<void()> &Body);
    void NestedResult(bool Ok);

private:
    bool m_nestedFailed = false;
};

class TDBReadCmd : public TDBCmd {
public:
    explicit TDBReadCmd(FbTransaction *Transaction);
    void SetTransactionParams() override;
};

class TDBWriteCmd : public TDBCmd {
public:
    explicit TDBWriteCmd(FbTransaction *Transaction);
    void SetTransactionParams() override;
};

// Creates a command, lets Setup fill its inputs, runs it and frees it.
template <class Cmd, class Setup>
bool RunDBCmd(FbTransaction *Transaction, Setup &&setup)
{
    Cmd cmd(Transaction);
    setup(cmd);
    return cmd.Execute();
}
