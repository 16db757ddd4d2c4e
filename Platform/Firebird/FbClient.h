#pragma once
// Our layer over the Firebird client's object API: a connection to a database
// file through the embedded engine, transactions, statements with :NAME
// parameters and fields read by name, blobs. Text crosses the boundary in the
// connection's character set (UTF-8 unless told otherwise); the engine refuses
// text that a column's own character set cannot hold. Blobs are bytes.
// Every failure is an FbError.
#include "Files/FailureCause.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

class FbError : public std::runtime_error {
public:
    explicit FbError(const QString &message, std::vector<qint64> codes = {}, std::vector<int> systemErrors = {});
    QString Message() const { return m_message; }
    // The engine's error codes, the main one first; empty for this layer's own errors.
    const std::vector<qint64> &Codes() const { return m_codes; }
    // The system's error numbers (errno) the engine reported with them, e.g. ENOSPC.
    const std::vector<int> &SystemErrors() const { return m_systemErrors; }
    bool HasCode(qint64 code) const;
    // The engine could not put text into a column's character set.
    bool IsTransliterationFailure() const;
    // What the user can do something about: the disk full, the file read-only
    // or without rights, the file held by another program; else Unknown.
    TFailureCause Cause() const;

private:
    QString m_message;
    std::vector<qint64> m_codes;
    std::vector<int> m_systemErrors;
};

class FbTransaction;
class FbQuery;

// One connection. The file is opened by the embedded engine in this process
// (no server); the user name is sent without a password.
class FbDatabase {
public:
    FbDatabase();
    ~FbDatabase();
    FbDatabase(const FbDatabase &) = delete;
    FbDatabase &operator=(const FbDatabase &) = delete;

    QString DatabaseName; // a local file path
    QString UserName = QStringLiteral("SYSDBA");
    QString CharSet = QStringLiteral("UTF8");
    int SQLDialect = 3;

    void Connect();    // throws FbError
    void Disconnect(); // rolls back transactions still active; never throws
    bool Connected() const { return m_attachment != nullptr; }
    // Runs a statement text as it stands, without parameters (data definition).
    void ExecuteImmediate(FbTransaction &transaction, const QString &sql);
    Firebird::IAttachment *Attachment() const { return m_attachment; }
    // Text in the connection's character set and back.
    QByteArray EncodeText(const QString &text) const;
    QString DecodeText(const QByteArray &bytes) const;
    QString DecodeText(const char *data, qsizetype size) const;

    // The client library ends every connection of the process when it gets
    // SIGTERM or SIGINT, behind the program's back. A program that ends itself
    // in order on these signals calls this once, before connecting.
    static void KeepConnectionsOnSignal();
    // Ends every connection of the process and stops the engine; called once,
    // at the very end of the run. Objects still holding handles only forget them.
    static void ShutdownEngine();

    // Creates a new, empty database file (dialect 3, the given default character
    // set, synchronous writes) and leaves it closed. Throws FbError, also when
    // the file exists.
    static void CreateDatabase(const QString &fileName, const QString &userName = QStringLiteral("SYSDBA"),
                               const QString &charSet = QStringLiteral("UTF8"));

private:
    friend class FbTransaction;
    Firebird::IAttachment *m_attachment = nullptr;
    std::set<FbTransaction *> m_transactions;
};

// A transaction. Params are the option words "read_committed", "rec_version",
// "nowait", "wait", "read", "write", "concurrency", "consistency".
class FbTransaction {
public:
    explicit FbTransaction(FbDatabase *database = nullptr);
    ~FbTransaction(); // rolls back when still active
    FbTransaction(const FbTransaction &) = delete;
    FbTransaction &operator=(const FbTransaction &) = delete;

    void SetDefaultDatabase(FbDatabase *database);
    FbDatabase *DefaultDatabase() const { return m_database; }
    QStringList Params;

    void StartTransaction(); // throws FbError
    void Commit();           // throws FbError; the transaction has ended either way
    void Rollback();         // throws FbError; the transaction has ended either way
    bool InTransaction() const { return m_handle != nullptr; }
    Firebird::ITransaction *Handle() const { return m_handle; }

private:
    friend class FbQuery;
    friend class FbDatabase;
    void endQueries();
    void detachFromDatabase();
    FbDatabase *m_database = nullptr;
    Firebird::ITransaction *m_handle = nullptr;
    std::set<FbQuery *> m_queries;
};

// A value bound to one :NAME parameter. Text goes in the connection's character
// set; bytes go into a blob (or a text parameter as they stand).
class FbParam {
public:
    QString Name;
    void SetInteger(qint64 value) { m_value = QVariant(value); }
    void SetString(const QString &value) { m_value = QVariant(value); }
    void SetBytes(const QByteArray &value) { m_value = QVariant(value); }
    void SetValue(const QVariant &value) { m_value = value; }
    void Clear() { m_value = QVariant(); } // NULL
    const QVariant &Value() const { return m_value; }

private:
    QVariant m_value;
};

// One column of the current row.
class FbField {
public:
    QString Name;
    bool IsNull() const;
    qint64 AsInt64() const; // NULL reads as 0
    int AsInteger() const;
    double AsFloat() const;
    QString AsString() const;  // NULL reads as empty
    QByteArray AsBytes() const; // a blob's or a text's bytes as stored

private:
    friend class FbQuery;
    const unsigned char *data() const;
    FbQuery *m_query = nullptr;
    unsigned m_index = 0;
    // The column's place in the row buffer, taken once from the metadata.
    unsigned m_type = 0;
    int m_scale = 0;
    unsigned m_length = 0;
    unsigned m_charChars = 0; // a CHAR column of a multi-byte set: its width in characters, else 0
    unsigned m_offset = 0;
    unsigned m_nullOffset = 0;
};

class FbQuery {
public:
    explicit FbQuery(FbDatabase *database = nullptr, FbTransaction *transaction = nullptr);
    ~FbQuery();
    FbQuery(const FbQuery &) = delete;
    FbQuery &operator=(const FbQuery &) = delete;

    FbDatabase *Database() const { return m_database; }
    FbTransaction *Transaction() const { return m_transaction; }
    void SetDatabase(FbDatabase *database);
    void SetTransaction(FbTransaction *transaction);

    // Closes the query and forgets the prepared statement and the bound values.
    void SetSQL(const QString &sql);
    const QString &SQL() const { return m_sql; }

    FbParam &ParamByName(const QString &name); // throws FbError when the text has no such parameter
    int ParamCount() const { return static_cast<int>(m_params.size()); }
    const FbParam &Params(int index) const { return *m_params[static_cast<size_t>(index)]; }

    void Open();    // runs a statement that returns rows and moves to the first one
    // Runs a statement. A SELECT gets its cursor opened without a row fetched
    // (Next fetches); the one output row of any other statement becomes current.
    void ExecSQL();
    void Close();
    bool Active() const { return m_active; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return m_active && m_eof && m_rowsFetched == 0; }
    void Next();
    int RowsAffected() const { return m_rowsAffected; }

    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    FbField &Fields(int index) { return *m_fields[static_cast<size_t>(index)]; }
    FbField &FieldByName(const QString &name); // throws FbError when the row has no such column
    FbField *FindField(const QString &name);

private:
    friend class FbField;
    friend class FbTransaction;
    void prepare();
    void bindInput();
    void describeOutput();
    void releaseStatement();
    void releaseCursor();
    void requireTransaction() const;
    Firebird::IAttachment *attachment() const;

    FbDatabase *m_database = nullptr;
    FbTransaction *m_transaction = nullptr;
    QString m_sql;
    QString m_preparedSql; // the text with "?" in place of the names
    std::vector<std::unique_ptr<FbParam>> m_params;
    std::vector<FbParam *> m_positions; // the parameter of each "?" in order
    QHash<QString, FbParam *> m_paramIndex;

    Firebird::IStatement *m_statement = nullptr;
    Firebird::IResultSet *m_cursor = nullptr;
    Firebird::IMessageMetadata *m_inMeta = nullptr;
    Firebird::IMessageMetadata *m_outMeta = nullptr;
    std::vector<unsigned char> m_inBuffer;
    std::vector<unsigned char> m_outBuffer;
    std::vector<std::unique_ptr<FbField>> m_fields;
    QHash<QString, int> m_fieldIndex;
    bool m_active = false;
    bool m_eof = true;
    bool m_hasRow = false;
    int m_rowsFetched = 0;
    int m_rowsAffected = 0;
};
