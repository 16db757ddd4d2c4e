/*
 * Wraps the embedded Firebird engine's object interface in three cooperating classes: FbDatabase
 * holds one attachment, FbTransaction one transaction on it, and FbQuery one prepared statement
 * with its cursor, its FbField columns and its FbParam parameters. A database records its active
 * transactions and a transaction records its queries, so Disconnect rolls back what is still open,
 * and ending a transaction closes its queries' cursors first. A query runs in this order: SetSQL,
 * then Open or ExecSQL (prepare, bind the current values, run), then Next while fields are read
 * from one shared output buffer. Every engine call reports into a Status whose failure becomes an
 * FbError carrying the engine codes and system error numbers, from which Cause derives a failure
 * kind. After ShutdownEngine, handles are only dropped and no longer passed to the engine.
 */
#include "FbClient.h"

#include "Text/Cp1251.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Firebird;

namespace {

// The engine's master interface is fetched on first use and kept for the whole process; every
// other interface here is reached through it.
IMaster *master()
{
    static IMaster *m = fb_get_master_interface();
    return m;
}

// Gives the parameter-block builders, status formatting and date and time decoding used below.
IUtil *util() { return master()->getUtilInterface(); }

// Set once the engine is shut down: handles are then only forgotten, never used.
bool engineDown = false;

// One status vector; check() turns a failure into an FbError.
class Status {
public:
    // Each Status owns a fresh status object from the master. The engine reports errors into the
    // wrapper instead of throwing, so callers test failed() or call check() after each call.
    Status() : m_raw(master()->getStatus()), m_wrapper(m_raw) {}
    // The wrapper only borrows the raw status, so the raw status is disposed here.
    ~Status() { m_raw->dispose(); }
    // A copy would dispose the same raw status a second time.
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;

    CheckStatusWrapper *operator->() { return &m_wrapper; }
    CheckStatusWrapper *get() { return &m_wrapper; }
    // Only the error bits count, so a status that holds only warnings is not failed.
    bool failed() const { return (m_wrapper.getState() & IStatus::STATE_ERRORS) != 0; }
    QString text()
    {
        char buf[2048];
        // formatStatus is given one byte less than the buffer, and its returned count is capped at
        // that size, so an over-long message is cut short instead of being read past the end.
        const unsigned n = util()->formatStatus(buf, sizeof buf - 1, &m_wrapper);
        return QString::fromLocal8Bit(buf, int(qMin<unsigned>(n, sizeof buf - 1))).trimmed();
    }
    // The failure as an error: the engine's codes and the system's error numbers
    // of the status vector, in order, and its text after what (when given).
    FbError error(const QString &what)
    {
        // The status vector is a run of kind and value pairs ending at isc_arg_end. Example:
        // {isc_arg_gds, c, isc_arg_unix, e, isc_arg_end} gives engine {c} and system {e}.
        std::vector<qint64> engine;
        std::vector<int> system;
        const intptr_t *v = m_wrapper.getErrors();
        while (v && *v != isc_arg_end) {
            const intptr_t kind = *v++;
            if (kind == isc_arg_gds)
                engine.push_back(qint64(*v));
            else if (kind == isc_arg_unix)
                system.push_back(int(*v));
            // An isc_arg_cstring entry carries a length and a pointer, so it takes two slots;
            // every other kind takes one.
            v += kind == isc_arg_cstring ? 2 : 1;
        }
        const QString msg = text();
        // With an empty what, the engine's text alone becomes the message, without a leading ": ".
        return FbError(what.isEmpty() ? msg : what + QStringLiteral(": ") + msg, std::move(engine), std::move(system));
    }
    [[noreturn]] void raise(const QString &what) { throw error(what); }
    void check(const QString &what)
    {
        if (failed())
            raise(what);
    }

private:
    IStatus *m_raw;
    CheckStatusWrapper m_wrapper;
};

// Builds the attachment parameter block. Create adds the database's default character set and
// forced writes. Inserts report into one status that is checked only after the builder is
// disposed, so the builder is released before any FbError leaves.
QByteArray buildDpb(const QString &userName, const QString &charSet, bool create)
{
    Status st;
    IXpbBuilder *dpb = util()->getXpbBuilder(st.get(), IXpbBuilder::DPB, nullptr, 0);
    st.check(QStringLiteral("DPB"));
    dpb->insertString(st.get(), isc_dpb_user_name, userName.toUtf8().constData());
    dpb->insertString(st.get(), isc_dpb_lc_ctype, charSet.toLatin1().constData());
    // Dialect 3 is fixed for the attachment; statements pass FbDatabase::SQLDialect themselves.
    dpb->insertInt(st.get(), isc_dpb_sql_dialect, 3);
    // Only the embedded engine: the file is opened in this process, never through a server.
    dpb->insertString(st.get(), isc_dpb_config, "Providers=Engine12");
    // Declares the path as UTF-8, which matches the toUtf8 encoding of the path in Connect and
    // CreateDatabase.
    dpb->insertTag(st.get(), isc_dpb_utf8_filename);
    if (create) {
        dpb->insertString(st.get(), isc_dpb_set_db_charset, charSet.toLatin1().constData());
        dpb->insertInt(st.get(), isc_dpb_force_write, 1);
    }
    QByteArray bytes;
    // The buffer is copied out only when no insert failed; otherwise the check below throws after
    // the dispose.
    if (!st.failed())
        bytes = QByteArray(reinterpret_cast<const char *>(dpb->getBuffer(st.get())), int(dpb->getBufferLength(st.get())));
    dpb->dispose();
    st.check(QStringLiteral("DPB"));
    return bytes;
}

// Maps a transaction word, as written in FbTransaction::Params, to its TPB tag.
struct TpbTag {
    const char *name;
    unsigned char tag;
};
// The only accepted words. They are compared after trimming and lower-casing, so "NoWait" matches
// "nowait".
const TpbTag kTpbTags[] = {
    {"read_committed", isc_tpb_read_committed}, {"rec_version", isc_tpb_rec_version},
    {"no_rec_version", isc_tpb_no_rec_version}, {"nowait", isc_tpb_nowait},
    {"wait", isc_tpb_wait},                     {"read", isc_tpb_read},
    {"write", isc_tpb_write},                   {"concurrency", isc_tpb_concurrency},
    {"consistency", isc_tpb_consistency},
};

// Turns the words into tags in the order given and skips empty entries. Example: {"Write", "
// nowait ", ""} gives isc_tpb_write, then isc_tpb_nowait. An unknown word stops the loop. It is
// reported as written, untrimmed, and only after the builder is disposed; a builder failure is
// reported ahead of it.
QByteArray buildTpb(const QStringList &params)
{
    Status st;
    IXpbBuilder *tpb = util()->getXpbBuilder(st.get(), IXpbBuilder::TPB, nullptr, 0);
    st.check(QStringLiteral("TPB"));
    QString unknown;
    for (const QString &p : params) {
        const QString w = p.trimmed().toLower();
        if (w.isEmpty())
            continue;
        const auto found = std::find_if(std::begin(kTpbTags), std::end(kTpbTags),
                                        [&](const TpbTag &t) { return w == QLatin1String(t.name); });
        if (found == std::end(kTpbTags)) {
            unknown = p;
            break;
        }
        tpb->insertTag(st.get(), found->tag);
    }
    QByteArray bytes;
    if (!st.failed())
        bytes = QByteArray(reinterpret_cast<const char *>(tpb->getBuffer(st.get())), int(tpb->getBufferLength(st.get())));
    tpb->dispose();
    st.check(QStringLiteral("TPB"));
    if (!unknown.isEmpty())
        throw FbError(QStringLiteral("Неизвестный параметр транзакции: ") + unknown);
    return bytes;
}

// A parameter name after ':' must start with a letter or '_'. So ':1' or ':=' stays in the SQL as
// it is.
bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// WIN1251, in any letter case, selects the CP1251 codec; every other character set is read and
// written as UTF-8.
bool isWin1251(const QString &charSet) { return charSet.compare(QLatin1String("WIN1251"), Qt::CaseInsensitive) == 0; }

// Divides by 10 once for each step of a negative scale, truncating toward zero: 12345 at scale -2
// gives 123. A zero or positive scale leaves v unchanged.
qint64 scaleDown(qint64 v, int scale)
{
    for (int i = 0; i < -scale; ++i)
        v /= 10;
    return v;
}

} // namespace

// ---------------------------------------------------------------- FbError

FbError::FbError(const QString &message, std::vector<qint64> codes, std::vector<int> systemErrors)
    : std::runtime_error(message.toStdString()), m_message(message), m_codes(std::move(codes)),
      m_systemErrors(std::move(systemErrors))
{
}

// Linear search over the codes in the order the status vector listed them.
bool FbError::HasCode(qint64 code) const { return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end(); }

bool FbError::IsTransliterationFailure() const { return HasCode(isc_transliteration_failed); }

// Checks in a fixed order: the system's error numbers first, then the engine's codes. A status
// that carries both is classified by the system number.
TFailureCause FbError::Cause() const
{
    // The system's own number says most (an I/O error: ENOSPC, EROFS, EACCES ...).
    for (const int e : m_systemErrors)
        if (const TFailureCause c = FailureCauseOfErrno(e); c != TFailureCause::Unknown)
            return c;
    // isc_already_opened maps to Locked ahead of the read-only codes.
    if (HasCode(isc_already_opened)) // the file is open in another process's engine
        return TFailureCause::Locked;
    // The file's rights refuse writing ("no permission for read-write access to
    // database"), the database is read-only, or its lock folder is out of reach.
    if (HasCode(isc_no_priv) || HasCode(isc_read_only_database) || HasCode(isc_lock_dir_access))
        return TFailureCause::ReadOnly;
    // Unknown when nothing matched, including an error built without codes.
    return TFailureCause::Unknown;
}

// ---------------------------------------------------------------- FbDatabase

FbDatabase::FbDatabase() = default;

// Disconnect rolls back any transaction still registered before it detaches.
FbDatabase::~FbDatabase() { Disconnect(); }

// A second call while attached does nothing. After ShutdownEngine, no new attachment is made.
void FbDatabase::Connect()
{
    if (m_attachment)
        return;
    if (engineDown)
        throw FbError(QStringLiteral("Работа с базой данных завершена"));
    const QByteArray dpb = buildDpb(UserName, CharSet, false);
    const QByteArray path = QDir::toNativeSeparators(DatabaseName).toUtf8();
    Status st;
    // The dispatcher is released right after the attach returns; the attachment does not depend on
    // it.
    IProvider *prov = master()->getDispatcher();
    IAttachment *att = prov->attachDatabase(st.get(), path.constData(), unsigned(dpb.size()),
                                            reinterpret_cast<const unsigned char *>(dpb.constData()));
    prov->release();
    // Checked after the provider is released, so a throw here leaves the provider released.
    st.check(QString());
    m_attachment = att;
}

// After shutdown, the transactions and the attachment are only forgotten; the engine is not
// called.
void FbDatabase::Disconnect()
{
    if (engineDown) {
        m_transactions.clear();
        m_attachment = nullptr;
        return;
    }
    // Rollback erases the transaction from m_transactions through detachFromDatabase, so the loop
    // walks a copy of the set.
    const std::set<FbTransaction *> trs = m_transactions;
    for (FbTransaction *t : trs) {
        // A failing rollback stops neither the other rollbacks nor the detach.
        try {
            t->Rollback();
        } catch (const FbError &) {
        }
    }
    m_transactions.clear();
    if (m_attachment) {
        Status st;
        m_attachment->detach(st.get());
        // When detach fails, the handle is released instead. Either way the database ends up
        // disconnected.
        if (st.failed())
            m_attachment->release();
        m_attachment = nullptr;
    }
}

namespace {
// Returns nonzero, which refuses the shutdown, only when the engine starts the shutdown for a
// signal; it agrees to every other reason.
int refuseSignalShutdown(const int reason, const int, void *) { return reason == fb_shutrsn_signal ? 1 : 0; }
} // namespace

void FbDatabase::KeepConnectionsOnSignal()
{
    // The static lambda runs only on the first call, so the callback is registered once per
    // process. status[1] equal to 0 means the registration succeeded.
    static const bool registered = [] {
        ISC_STATUS_ARRAY status = {};
        fb_shutdown_callback(status, refuseSignalShutdown, fb_shut_confirmation, nullptr);
        return status[1] == 0;
    }();
    (void)registered;
}

// Shuts the whole engine down once. Afterwards Connect refuses, and the release paths here drop
// handles without calling the engine.
void FbDatabase::ShutdownEngine()
{
    if (engineDown)
        return;
    // The reason given is an application stop, which refuseSignalShutdown agrees to.
    fb_shutdown(10000, fb_shutrsn_app_stopped);
    engineDown = true;
}

// Runs one statement inside the given active transaction without a prepared FbQuery, passing no
// input or output message.
void FbDatabase::ExecuteImmediate(FbTransaction &transaction, const QString &sql)
{
    if (!m_attachment)
        throw FbError(QStringLiteral("Нет соединения с базой данных"));
    if (!transaction.InTransaction())
        throw FbError(QStringLiteral("Транзакция не активна"));
    // The text is encoded in the attachment's character set, like the text of prepared statements.
    const QByteArray text = EncodeText(sql);
    Status st;
    m_attachment->execute(st.get(), transaction.Handle(), unsigned(text.size()), text.constData(),
                          unsigned(SQLDialect), nullptr, nullptr, nullptr, nullptr);
    st.check(QString());
}

QByteArray FbDatabase::EncodeText(const QString &text) const
{
    return isWin1251(CharSet) ? Cp1251::encode(text) : text.toUtf8();
}

QString FbDatabase::DecodeText(const QByteArray &bytes) const { return DecodeText(bytes.constData(), bytes.size()); }

QString FbDatabase::DecodeText(const char *data, qsizetype size) const
{
    return isWin1251(CharSet) ? Cp1251::decode(data, size) : QString::fromUtf8(data, size);
}

// Creates the database file and detaches right away; a later Connect opens it. A path that already
// exists is refused before the engine is called.
void FbDatabase::CreateDatabase(const QString &fileName, const QString &userName, const QString &charSet)
{
    if (QFileInfo::exists(fileName))
        throw FbError(QStringLiteral("Файл уже существует: ") + fileName);
    const QByteArray dpb = buildDpb(userName, charSet, true);
    const QByteArray path = QDir::toNativeSeparators(fileName).toUtf8();
    Status st;
    IProvider *prov = master()->getDispatcher();
    IAttachment *att = prov->createDatabase(st.get(), path.constData(), unsigned(dpb.size()),
                                            reinterpret_cast<const unsigned char *>(dpb.constData()));
    prov->release();
    st.check(QString());
    // A separate status keeps the detach's result apart from the create's.
    Status st2;
    att->detach(st2.get());
    if (st2.failed())
        att->release();
    st2.check(QString());
}

// ---------------------------------------------------------------- FbTransaction

FbTransaction::FbTransaction(FbDatabase *database) : m_database(database) {}

// Rolls back an active transaction and ignores its errors. Then it closes the cursor of each
// registered query and unlinks the query, so no query keeps pointing at the destroyed transaction.
FbTransaction::~FbTransaction()
{
    if (m_handle) {
        try {
            Rollback();
        } catch (const FbError &) {
        }
    }
    for (FbQuery *q : m_queries) {
        q->releaseCursor();
        q->m_transaction = nullptr;
    }
    m_queries.clear();
}

void FbTransaction::SetDefaultDatabase(FbDatabase *database)
{
    // The database can change only while the transaction is not active, because the handle belongs
    // to the old attachment.
    if (m_handle)
        throw FbError(QStringLiteral("Транзакция активна"));
    m_database = database;
}

// Params are read only here, so a change to them takes effect at the next start. On success the
// transaction registers with the database so that Disconnect can roll it back.
void FbTransaction::StartTransaction()
{
    if (m_handle)
        throw FbError(QStringLiteral("Транзакция уже активна"));
    if (!m_database || !m_database->Connected())
        throw FbError(QStringLiteral("Нет соединения с базой данных"));
    // buildTpb can throw before any handle exists, which leaves the transaction inactive.
    const QByteArray tpb = buildTpb(Params);
    Status st;
    ITransaction *t = m_database->m_attachment->startTransaction(
        st.get(), unsigned(tpb.size()), reinterpret_cast<const unsigned char *>(tpb.constData()));
    st.check(QString());
    m_handle = t;
    m_database->m_transactions.insert(this);
}

// Closes the cursors of this transaction's queries before the transaction ends. Their prepared
// statements stay.
void FbTransaction::endQueries()
{
    for (FbQuery *q : m_queries)
        q->releaseCursor();
}

void FbTransaction::detachFromDatabase()
{
    if (m_database)
        m_database->m_transactions.erase(this);
}

// If the commit fails, the transaction is rolled back, or its handle released, and unregistered,
// and then the commit's error is thrown. So the transaction is inactive however Commit ends.
void FbTransaction::Commit()
{
    if (!m_handle)
        throw FbError(QStringLiteral("Транзакция не активна"));
    // After shutdown, the handle is forgotten and the commit is reported as not done.
    if (engineDown) {
        m_handle = nullptr;
        throw FbError(QStringLiteral("Работа с базой данных завершена"));
    }
    endQueries();
    Status st;
    m_handle->commit(st.get());
    if (st.failed()) {
        // Captured before the rollback, so the error thrown is the commit's and not the
        // rollback's.
        FbError failure = st.error({});
        Status st2;
        m_handle->rollback(st2.get());
        if (st2.failed())
            m_handle->release();
        m_handle = nullptr;
        detachFromDatabase();
        throw failure;
    }
    m_handle = nullptr;
    detachFromDatabase();
}

// After shutdown, the handle is only forgotten. A failed rollback releases the handle and still
// unregisters before it throws the engine's text, so the transaction is inactive either way.
void FbTransaction::Rollback()
{
    if (!m_handle)
        throw FbError(QStringLiteral("Транзакция не активна"));
    if (engineDown) {
        m_handle = nullptr;
        return;
    }
    endQueries();
    Status st;
    m_handle->rollback(st.get());
    QString msg;
    if (st.failed()) {
        msg = st.text();
        m_handle->release();
    }
    m_handle = nullptr;
    detachFromDatabase();
    if (!msg.isEmpty())
        throw FbError(msg);
}

// ---------------------------------------------------------------- FbField

bool FbField::IsNull() const
{
    // Valid only while the query holds a fetched row. The indicator is a short at the column's
    // null offset in the output message; nonzero means NULL.
    if (!m_query->m_hasRow)
        throw FbError(QStringLiteral("Нет текущей строки: ") + Name);
    return *reinterpret_cast<const short *>(&m_query->m_outBuffer[m_nullOffset]) != 0;
}

// Points into the query's shared output buffer, so the next fetch overwrites what it points to.
const unsigned char *FbField::data() const { return &m_query->m_outBuffer[m_offset]; }

namespace {
// The unscaled value of an integer column; false for other types.
bool rawInteger(unsigned type, const unsigned char *p, int64_t &v)
{
    // memcpy reads each value from the message without needing aligned access. A boolean is one
    // byte, and any nonzero byte counts as true.
    switch (type) {
    case SQL_SHORT: {
        int16_t x;
        std::memcpy(&x, p, sizeof x);
        v = x;
        return true;
    }
    case SQL_LONG: {
        int32_t x;
        std::memcpy(&x, p, sizeof x);
        v = x;
        return true;
    }
    case SQL_INT64:
        std::memcpy(&v, p, sizeof v);
        return true;
    case SQL_BOOLEAN:
        v = *p ? 1 : 0;
        return true;
    default:
        return false;
    }
}
} // namespace

// NULL reads as 0. Scaled integers are truncated: NUMERIC stored as 12399 at scale -2 gives 123.
// Floating columns round to the nearest value, halves away from zero, so 2.5 gives 3. Other types
// go through their text, which must parse as a whole number after trimming, so "12.5" throws.
qint64 FbField::AsInt64() const
{
    if (IsNull())
        return 0;
    int64_t v = 0;
    if (rawInteger(m_type, data(), v))
        return scaleDown(v, m_scale);
    if (m_type == SQL_FLOAT || m_type == SQL_DOUBLE || m_type == SQL_D_FLOAT)
        return qint64(std::llround(AsFloat()));
    bool ok = false;
    v = AsString().trimmed().toLongLong(&ok);
    if (!ok)
        throw FbError(QStringLiteral("Значение поля не является целым числом: ") + Name);
    return v;
}

// A plain narrowing; a value outside int's range does not throw.
int FbField::AsInteger() const { return int(AsInt64()); }

double FbField::AsFloat() const
{
    if (IsNull())
        return 0;
    const unsigned char *p = data();
    int64_t v = 0;
    if (rawInteger(m_type, p, v))
        return double(v) * std::pow(10.0, m_scale);
    if (m_type == SQL_FLOAT) {
        float f;
        std::memcpy(&f, p, sizeof f);
        return f;
    }
    if (m_type == SQL_DOUBLE || m_type == SQL_D_FLOAT) {
        double d;
        std::memcpy(&d, p, sizeof d);
        return d;
    }
    return AsString().trimmed().toDouble();
}

// Returns the raw bytes without decoding. CHAR gives its full byte width including padding, and
// VARCHAR the count in its 2-byte length prefix. A blob is read in segments inside the query's
// transaction, which must still be active. Other types are formatted by AsString and then encoded.
QByteArray FbField::AsBytes() const
{
    if (IsNull())
        return {};
    FbQuery *q = m_query;
    const unsigned char *p = data();
    switch (m_type) {
    case SQL_TEXT:
        return QByteArray(reinterpret_cast<const char *>(p), int(m_length));
    case SQL_VARYING: {
        uint16_t len;
        std::memcpy(&len, p, sizeof len);
        return QByteArray(reinterpret_cast<const char *>(p + 2), int(len));
    }
    case SQL_BLOB: {
        if (!q->m_transaction || !q->m_transaction->InTransaction())
            throw FbError(QStringLiteral("Транзакция не активна"));
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        Status st;
        IBlob *blob = q->attachment()->openBlob(st.get(), q->m_transaction->Handle(), &id, 0, nullptr);
        st.check(QStringLiteral("BLOB ") + Name);
        QByteArray out;
        char buf[32768];
        for (;;) {
            unsigned got = 0;
            // A partial segment and the end of the blob can both come with bytes, so the bytes are
            // appended before the end is tested.
            const int rc = blob->getSegment(st.get(), sizeof buf, buf, &got);
            if (st.failed())
                break;
            if (got)
                out.append(buf, int(got));
            if (rc == IStatus::RESULT_NO_DATA)
                break;
        }
        // The message is taken before the release, since it comes from the status and not from the
        // blob.
        if (st.failed()) {
            const QString msg = st.text();
            blob->release();
            throw FbError(QStringLiteral("BLOB ") + Name + QStringLiteral(": ") + msg);
        }
        blob->close(st.get());
        // If close fails, the blob is released instead, and the bytes read are still returned.
        if (st.failed())
            blob->release();
        return out;
    }
    default:
        return q->m_database ? q->m_database->EncodeText(AsString()) : AsString().toUtf8();
    }
}

QString FbField::AsString() const
{
    if (IsNull())
        return {};
    const unsigned type = m_type;
    switch (type) {
    case SQL_TEXT:
        if (m_charChars) {
            // The engine pads a CHAR of n characters to its byte width: n characters are the value.
            QString s = m_query->m_database ? m_query->m_database->DecodeText(AsBytes()) : QString::fromUtf8(AsBytes());
            qsizetype at = 0;
            // Counts characters and takes a surrogate pair as one. With m_charChars 2, "a😀"
            // followed by spaces keeps "a😀", which is three UTF-16 units.
            for (unsigned n = 0; n < m_charChars && at < s.size(); ++n)
                at += s[at].isHighSurrogate() && at + 1 < s.size() ? 2 : 1;
            s.truncate(at);
            return s;
        }
        [[fallthrough]];
    case SQL_VARYING: {
        // Straight from the row: no copy of the bytes on the way.
        uint16_t len;
        std::memcpy(&len, data(), sizeof len);
        const char *text = reinterpret_cast<const char *>(data() + 2);
        return m_query->m_database ? m_query->m_database->DecodeText(text, len) : QString::fromUtf8(text, len);
    }
    case SQL_BLOB: {
        const QByteArray bytes = AsBytes();
        return m_query->m_database ? m_query->m_database->DecodeText(bytes) : QString::fromUtf8(bytes);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // With scale 0 the value prints exactly as an integer. Otherwise it goes through AsFloat,
        // so 12399 at scale -2 prints as "123.99".
        if (m_scale == 0)
            return QString::number(AsInt64());
        return QString::number(AsFloat());
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QString::number(AsFloat());
    case SQL_BOOLEAN:
        // Any nonzero value prints as "True".
        return AsInt64() ? QStringLiteral("True") : QStringLiteral("False");
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP: {
        const unsigned char *p = data();
        unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, frac = 0;
        if (type == SQL_TYPE_DATE) {
            ISC_DATE v;
            std::memcpy(&v, p, sizeof v);
            util()->decodeDate(v, &y, &mo, &d);
            // Day and month are padded to two digits, and the year is printed as decoded.
            return QStringLiteral("%1.%2.%3").arg(d, 2, 10, QLatin1Char('0')).arg(mo, 2, 10, QLatin1Char('0')).arg(y);
        }
        if (type == SQL_TYPE_TIME) {
            ISC_TIME v;
            std::memcpy(&v, p, sizeof v);
            // The fraction of a second is decoded but not printed.
            util()->decodeTime(v, &h, &mi, &s, &frac);
            return QStringLiteral("%1:%2:%3").arg(h, 2, 10, QLatin1Char('0')).arg(mi, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
        }
        ISC_TIMESTAMP v;
        std::memcpy(&v, p, sizeof v);
        util()->decodeDate(v.timestamp_date, &y, &mo, &d);
        util()->decodeTime(v.timestamp_time, &h, &mi, &s, &frac);
        return QStringLiteral("%1.%2.%3 %4:%5:%6")
            .arg(d, 2, 10, QLatin1Char('0')).arg(mo, 2, 10, QLatin1Char('0')).arg(y)
            .arg(h, 2, 10, QLatin1Char('0')).arg(mi, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    }
    default:
        throw FbError(QStringLiteral("Неподдерживаемый тип поля: ") + Name);
    }
}

// ---------------------------------------------------------------- FbQuery

FbQuery::FbQuery(FbDatabase *database, FbTransaction *transaction) : m_database(database)
{
    // Registers the query with the transaction so that ending the transaction closes this query's
    // cursor.
    SetTransaction(transaction);
}

FbQuery::~FbQuery()
{
    // The cursor is closed before the statement is released, and the query unregisters last.
    Close();
    releaseStatement();
    if (m_transaction)
        m_transaction->m_queries.erase(this);
}

// A statement belongs to one attachment, so changing the database drops the prepared statement;
// the next Open prepares it again.
void FbQuery::SetDatabase(FbDatabase *database)
{
    Close();
    releaseStatement();
    m_database = database;
}

// Keeps the prepared statement and closes only the cursor, then moves the query from the old
// transaction's set to the new one's.
void FbQuery::SetTransaction(FbTransaction *transaction)
{
    Close();
    if (m_transaction)
        m_transaction->m_queries.erase(this);
    m_transaction = transaction;
    if (m_transaction)
        m_transaction->m_queries.insert(this);
}

IAttachment *FbQuery::attachment() const
{
    if (!m_database || !m_database->Connected())
        throw FbError(QStringLiteral("Нет соединения с базой данных"));
    return m_database->Attachment();
}

// The SQL is parsed here, not at prepare. Every occurrence of a parameter adds a position, while
// each distinct upper-cased name gets one FbParam. So "a = :x OR b = :X" has one parameter and two
// positions and becomes "a = ? OR b = ?". Setting new SQL drops the statement, the parameters and
// their values.
void FbQuery::SetSQL(const QString &sql)
{
    Close();
    releaseStatement();
    m_sql = sql;
    m_params.clear();
    m_positions.clear();
    m_paramIndex.clear();

    // The names after ":" become "?" markers; literals, quoted names and comments stay as they are.
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        // A quoted part runs to the next quote of the same kind. A doubled quote is read as two
        // adjacent quoted parts, which copies it through unchanged, and an unclosed quote runs to
        // the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n && sql[j] != c)
                ++j;
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int j = i;
            while (j < n && sql[j] != QLatin1Char('\n'))
                ++j;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = sql.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed block comment runs to the end of the text.
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            // An unseen name finds nullptr here, so it gets a new FbParam.
            FbParam *p = m_paramIndex.value(name);
            if (!p) {
                m_params.push_back(std::make_unique<FbParam>());
                p = m_params.back().get();
                p->Name = name;
                m_paramIndex.insert(name, p);
            }
            m_positions.push_back(p);
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    m_preparedSql = out;
}

// Case-insensitive. Only names found by the last SetSQL exist.
FbParam &FbQuery::ParamByName(const QString &name)
{
    FbParam *p = m_paramIndex.value(name.toUpper());
    if (!p)
        throw FbError(QStringLiteral("Параметр не найден: ") + name);
    return *p;
}

void FbQuery::requireTransaction() const
{
    if (!m_transaction)
        throw FbError(QStringLiteral("Запросу не назначена транзакция"));
    if (!m_transaction->InTransaction())
        throw FbError(QStringLiteral("Транзакция не активна"));
}

void FbQuery::prepare()
{
    // Prepared once for each SQL text. Later runs reuse the statement until SetSQL, SetDatabase or
    // the destructor drops it.
    if (m_statement)
        return;
    IAttachment *att = attachment();
    requireTransaction();
    const QByteArray text = m_database->EncodeText(m_preparedSql);
    Status st;
    IStatement *stmt = att->prepare(st.get(), m_transaction->Handle(), unsigned(text.size()), text.constData(), unsigned(m_database->SQLDialect),
                                    IStatement::PREPARE_PREFETCH_METADATA);
    st.check(QString());
    m_statement = stmt;
    // The output is described at prepare time, so the fields exist as soon as the first Open or
    // ExecSQL has run.
    describeOutput();
}

// The status is checked once at the end, after all the metadata calls. A field is named by its
// alias, or by its column name when there is no alias. When two fields share an upper-cased name,
// a lookup by name finds the first.
void FbQuery::describeOutput()
{
    Status st;
    m_outMeta = m_statement->getOutputMetadata(st.get());
    st.check(QString());
    const unsigned count = m_outMeta->getCount(st.get());
    // The output buffer is sized to the whole message and zeroed; every field reads from it at its
    // own offsets.
    m_outBuffer.assign(m_outMeta->getMessageLength(st.get()), 0);
    m_fields.clear();
    m_fieldIndex.clear();
    for (unsigned i = 0; i < count; ++i) {
        auto f = std::make_unique<FbField>();
        const char *alias = m_outMeta->getAlias(st.get(), i);
        const char *field = m_outMeta->getField(st.get(), i);
        f->Name = QString::fromUtf8(alias && *alias ? alias : field);
        f->m_query = this;
        f->m_index = i;
        // The low bit of a Firebird type marks a nullable column; clearing it leaves the base
        // type.
        f->m_type = m_outMeta->getType(st.get(), i) & ~1u;
        f->m_scale = m_outMeta->getScale(st.get(), i);
        f->m_length = m_outMeta->getLength(st.get(), i);
        if (f->m_type == SQL_TEXT) {
            // Bytes per character of the multi-byte sets: UNICODE_FSS (3), UTF8 (4).
            const unsigned cs = m_outMeta->getCharSet(st.get(), i) & 0xFF;
            const unsigned width = cs == 3 ? 3 : cs == 4 ? 4 : 1;
            // m_length counts bytes, so a UTF8 CHAR(10) has m_length 40 and m_charChars 10.
            // Single-byte sets keep 0, and AsString then does no trimming.
            f->m_charChars = width > 1 ? f->m_length / width : 0;
        }
        f->m_offset = m_outMeta->getOffset(st.get(), i);
        f->m_nullOffset = m_outMeta->getNullOffset(st.get(), i);
        const QString key = f->Name.toUpper();
        if (!m_fieldIndex.contains(key))
            m_fieldIndex.insert(key, int(i));
        m_fields.push_back(std::move(f));
    }
    st.check(QString());
}

// Runs on every execution with the current parameter values, so values can change between runs
// without preparing again. The statement's own input metadata supplies only the count and which
// slots are blobs; the builder retypes each slot whose value is not null. A null value keeps the
// statement's type and gets indicator -1.
void FbQuery::bindInput()
{
    Status st;
    IMessageMetadata *meta = m_statement->getInputMetadata(st.get());
    st.check(QString());
    const unsigned count = meta->getCount(st.get());
    // The markers found by SetSQL must match the statement's own markers one for one; otherwise
    // the positions would not line up with the slots.
    if (count != m_positions.size()) {
        meta->release();
        throw FbError(QStringLiteral("Число параметров запроса не совпадает с текстом запроса"));
    }
    if (m_inMeta) {
        m_inMeta->release();
        m_inMeta = nullptr;
    }
    // With no parameters the input buffer stays empty, and the runs pass nullptr for the message.
    if (count == 0) {
        m_inMeta = meta;
        m_inBuffer.clear();
        return;
    }

    // The message is described by the values bound: integers as BIGINT, text as
    // VARCHAR of its own length; blob parameters keep their type.
    std::vector<QByteArray> bytes(count);
    IMetadataBuilder *b = meta->getBuilder(st.get());
    st.check(QString());
    for (unsigned i = 0; i < count && !st.failed(); ++i) {
        const QVariant &v = m_positions[i]->Value();
        const unsigned type = meta->getType(st.get(), i) & ~1u;
        if (!v.isValid() || v.isNull())
            continue;
        const int vt = v.typeId();
        const bool isText = vt == QMetaType::QString || vt == QMetaType::QByteArray;
        if (type == SQL_BLOB) {
            bytes[i] = vt == QMetaType::QByteArray ? v.toByteArray() : m_database->EncodeText(v.toString());
        } else if (isText) {
            bytes[i] = vt == QMetaType::QByteArray ? v.toByteArray() : m_database->EncodeText(v.toString());
            if (bytes[i].size() > 32765)
                throw FbError(QStringLiteral("Слишком длинный текст параметра ") + m_positions[i]->Name,
                              {isc_arith_except, isc_string_truncation}); // as the engine's own refusal
            const bool wasText = type == SQL_TEXT || type == SQL_VARYING;
            b->setType(st.get(), i, SQL_VARYING);
            // The length is at least 1, so empty text still gets a described slot; its length
            // prefix stays 0.
            b->setLength(st.get(), i, unsigned(qMax<qsizetype>(1, bytes[i].size())));
            // A slot that was not text in the statement gets character set NONE; text slots keep
            // the statement's own set.
            if (!wasText)
                b->setCharSet(st.get(), i, 0); // NONE
        } else if (vt == QMetaType::Double || vt == QMetaType::Float) {
            b->setType(st.get(), i, SQL_DOUBLE);
            b->setLength(st.get(), i, sizeof(double));
            b->setScale(st.get(), i, 0);
        } else {
            // Any other value type goes as BIGINT through toLongLong; a bool gives 0 or 1.
            b->setType(st.get(), i, SQL_INT64);
            b->setLength(st.get(), i, sizeof(int64_t));
            b->setScale(st.get(), i, 0);
        }
    }
    // If retyping failed, no metadata is built, and the check below throws once the builder and
    // the original metadata are released.
    IMessageMetadata *built = st.failed() ? nullptr : b->getMetadata(st.get());
    b->release();
    meta->release();
    st.check(QString());
    m_inMeta = built;
    // Offsets come from the built metadata, so each value is written where the retyped layout
    // places it.
    m_inBuffer.assign(m_inMeta->getMessageLength(st.get()), 0);
    for (unsigned i = 0; i < count; ++i) {
        const QVariant &v = m_positions[i]->Value();
        short *nullFlag = reinterpret_cast<short *>(&m_inBuffer[m_inMeta->getNullOffset(st.get(), i)]);
        unsigned char *p = &m_inBuffer[m_inMeta->getOffset(st.get(), i)];
        if (!v.isValid() || v.isNull()) {
            *nullFlag = -1;
            continue;
        }
        *nullFlag = 0;
        const unsigned type = m_inMeta->getType(st.get(), i) & ~1u;
        if (type == SQL_BLOB) {
            ISC_QUAD id;
            // The blob is created inside the query's transaction and written in 32768-byte
            // segments. On a failed write it is cancelled, or released, before the error is
            // thrown. Its id then goes into the message.
            IBlob *blob = attachment()->createBlob(st.get(), m_transaction->Handle(), &id, 0, nullptr);
            st.check(QStringLiteral("BLOB ") + m_positions[i]->Name);
            const QByteArray &data = bytes[i];
            for (qsizetype off = 0; off < data.size() && !st.failed(); off += 32768) {
                const qsizetype len = qMin<qsizetype>(32768, data.size() - off);
                blob->putSegment(st.get(), unsigned(len), data.constData() + off);
            }
            if (st.failed()) {
                FbError failure = st.error(QStringLiteral("BLOB ") + m_positions[i]->Name);
                Status st2;
                blob->cancel(st2.get());
                if (st2.failed())
                    blob->release();
                throw failure;
            }
            blob->close(st.get());
            st.check(QStringLiteral("BLOB ") + m_positions[i]->Name);
            std::memcpy(p, &id, sizeof id);
        } else if (type == SQL_VARYING) {
            // The length check above keeps the size within the 16-bit prefix.
            const uint16_t len = uint16_t(bytes[i].size());
            std::memcpy(p, &len, sizeof len);
            std::memcpy(p + 2, bytes[i].constData(), len);
        } else if (type == SQL_DOUBLE) {
            const double d = v.toDouble();
            std::memcpy(p, &d, sizeof d);
        } else {
            const int64_t x = v.toLongLong();
            std::memcpy(p, &x, sizeof x);
        }
    }
    st.check(QString());
}

// Closes any open cursor, prepares if needed, binds the current values, opens a cursor and fetches
// the first row, so the end of the rows is known right after Open. The row counts start again from
// 0.
void FbQuery::Open()
{
    Close();
    prepare();
    bindInput();
    Status st;
    m_cursor = m_statement->openCursor(st.get(), m_transaction->Handle(), m_inMeta,
                                       m_inBuffer.empty() ? nullptr : m_inBuffer.data(), m_outMeta, 0);
    st.check(QString());
    m_active = true;
    m_eof = false;
    m_rowsFetched = 0;
    m_rowsAffected = 0;
    Next();
}

void FbQuery::Next()
{
    // Does nothing once the rows have ended or when no result is active.
    if (!m_active || m_eof)
        return;
    if (!m_cursor) {
        // the single row of an executed statement
        m_eof = true;
        m_hasRow = false;
        return;
    }
    // One status for every row of the thread: fetching is the hot path.
    static thread_local Status st;
    // The thread's status is reused for every fetch, so its previous state is cleared first.
    st->init();
    const int rc = m_cursor->fetchNext(st.get(), m_outBuffer.data());
    st.check(QString());
    if (rc == IStatus::RESULT_OK) {
        m_hasRow = true;
        ++m_rowsFetched;
    } else {
        m_hasRow = false;
        m_eof = true;
    }
}

// A select opens a cursor like Open does but does not fetch the first row. Any other statement
// runs once; if it has output columns, the output fills the buffer as one row that is already
// current, and the next Next ends the rows.
void FbQuery::ExecSQL()
{
    Close();
    prepare();
    bindInput();
    Status st;
    const unsigned type = m_statement->getType(st.get());
    st.check(QString());
    if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
        // A cursor is opened; rows come with Next.
        m_cursor = m_statement->openCursor(st.get(), m_transaction->Handle(), m_inMeta,
                                           m_inBuffer.empty() ? nullptr : m_inBuffer.data(), m_outMeta, 0);
        st.check(QString());
        m_active = true;
        m_eof = false;
        m_rowsFetched = 0;
        m_rowsAffected = 0;
        return;
    }
    Status cst;
    const bool hasOutput = m_outMeta->getCount(cst.get()) > 0;
    m_statement->execute(st.get(), m_transaction->Handle(), m_inMeta,
                         m_inBuffer.empty() ? nullptr : m_inBuffer.data(), hasOutput ? m_outMeta : nullptr,
                         hasOutput ? m_outBuffer.data() : nullptr);
    st.check(QString());
    // Counted for statements without a cursor; the select path leaves it at 0.
    m_rowsAffected = int(m_statement->getAffectedRecords(st.get()));
    if (hasOutput) {
        m_active = true;
        m_eof = false;
        m_hasRow = true;
        m_rowsFetched = 1;
    }
}

// Also resets the row state, so after it returns the query has no current row and no remaining
// rows. After shutdown the cursor is only forgotten.
void FbQuery::releaseCursor()
{
    if (engineDown)
        m_cursor = nullptr;
    if (m_cursor) {
        Status st;
        m_cursor->close(st.get());
        if (st.failed())
            m_cursor->release();
        m_cursor = nullptr;
    }
    m_active = false;
    m_eof = true;
    m_hasRow = false;
}

void FbQuery::Close() { releaseCursor(); }

void FbQuery::releaseStatement()
{
    // After shutdown, the metadata and statement handles are only forgotten and not released.
    if (engineDown) {
        m_inMeta = nullptr;
        m_outMeta = nullptr;
        m_statement = nullptr;
    }
    if (m_inMeta) {
        m_inMeta->release();
        m_inMeta = nullptr;
    }
    if (m_outMeta) {
        m_outMeta->release();
        m_outMeta = nullptr;
    }
    if (m_statement) {
        m_statement->release();
        m_statement = nullptr;
    }
    // Fields and buffers go with the statement; the parameters from SetSQL stay.
    m_fields.clear();
    m_fieldIndex.clear();
    m_outBuffer.clear();
    m_inBuffer.clear();
}

// Case-insensitive. Returns nullptr when no field has that name, including before the first
// prepare.
FbField *FbQuery::FindField(const QString &name)
{
    const auto it = m_fieldIndex.constFind(name.toUpper());
    return it == m_fieldIndex.constEnd() ? nullptr : m_fields[size_t(*it)].get();
}

FbField &FbQuery::FieldByName(const QString &name)
{
    FbField *f = FindField(name);
    if (!f)
        throw FbError(QStringLiteral("Поле не найдено: ") + name);
    return *f;
}
