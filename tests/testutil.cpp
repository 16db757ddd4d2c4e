/*
 * Shared helpers for the tests: reading and writing files, CP1251 text, printing rich documents to
 * PDF, and a test database. Most types are scoped guards whose constructors change process-wide
 * state and save the old value, and whose destructors put it back. They cover units
 * initialization, the message-box answerer, the current database, the statement hook, the
 * file-size limit and a folder's permissions. Each guard restores what it saw when it was built,
 * so nested guards must end in reverse order.
 */
#include "testutil.h"

#include "Files/WholeFile.h"
#include "Firebird/FbScript.h"
#include "RichText/RichPages.h"
#include "Text/Cp1251.h"
#include "uUnits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <functional>

#include <ibase.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testutil {

// WP_TEST_DATA is a string literal joined to "/" at compile time, so the folder is fixed by the
// build.
QString dataPath(const QString &name) { return QStringLiteral(WP_TEST_DATA "/") + name; }

QByteArray readFile(const QString &path)
{
    QByteArray bytes;
    // The result is ignored: a missing, unreadable or over-limit file gives empty bytes, the same
    // as an empty file.
    ReadWholeFile(path, bytes);
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are created first; if the file still cannot be opened, nothing is
    // written and nothing is reported.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

void writeAnsi(const QString &path, const QString &text)
{
    QString t = text;
    // CRLF is first folded to LF so existing pairs do not become CR CR LF: "a\r\nb\nc" becomes
    // "a\nb\nc" and then "a\r\nb\r\nc".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    writeFile(path, Cp1251::encode(t));
}

QString readAnsi(const QString &path) { return Cp1251::decode(readFile(path)); }

AppFolder::AppFolder(bool initUnits)
{
    // With initUnits false the test calls initialize itself, at the moment it needs.
    if (initUnits)
        initialize();
}

void printToPdf(RichDocument &d, const QString &file)
{
    const RichPages pages(d, 72);
    QPdfWriter pdf(file);
    pdf.setPageSize(QPageSize(pages.paperSize(), QPageSize::Point));
    // With zero margins the full page rectangle is the drawing area, so each page is drawn onto
    // the whole sheet at the writer's resolution.
    pdf.setPageMargins(QMarginsF());
    QPainter p(&pdf);
    const QRectF sheet(QPointF(0, 0), pdf.pageLayout().fullRectPixels(pdf.resolution()).size());
    for (int n = 1; n <= pages.pageCount(); ++n) {
        // The painter already opened page 1, so a new page is only started before each later page.
        if (n > 1)
            pdf.newPage();
        pages.drawPage(&p, n, sheet);
    }
}

AppFolder::~AppFolder() { finalize(); }

QString AppFolder::path() const { return m_dir.path() + QLatin1Char('/'); }
QString AppFolder::programFile() const { return path() + QStringLiteral("workprogram"); }

void AppFolder::initialize()
{
    // m_inited makes initialize and finalize safe to call more than once, and lets the destructor
    // finalize only when initialization happened.
    if (!m_inited) {
        InitializeUnits(programFile());
        m_inited = true;
    }
}

void AppFolder::finalize()
{
    if (m_inited) {
        FinalizeUnits();
        m_inited = false;
    }
}

MessageBoxRecorder::MessageBoxRecorder()
{
    // Each request is recorded, then answered from the front of Answers in order; once that queue
    // is empty, every later request gets DefaultAnswer.
    m_previous = SetMessageBoxAnswerer([this](const MessageBoxRequest &req) {
        Requests.push_back(req);
        if (Answers.empty())
            return DefaultAnswer;
        const MessageBoxAnswer a = Answers.front();
        Answers.pop_front();
        return a;
    });
}

// The answerer that was in place before this recorder goes back.
MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxAnswerer(std::move(m_previous)); }

TempDatabase::TempDatabase(bool makeCurrent, const QString &charSet) : m_makeCurrent(makeCurrent)
{
    // The database lives in a DB subfolder of the temporary folder and is built from the schema
    // script with the given character set.
    m_file = m_dir.path() + QStringLiteral("/DB/DB.fdb");
    FbCreateDatabaseFromScript(m_file, QStringLiteral(WP_SCHEMA), charSet);
    connect();
}

TempDatabase::~TempDatabase() { disconnect(); }

void TempDatabase::disconnect()
{
    // The global pointer is cleared first so nothing keeps using this database after it
    // disconnects.
    if (CurrentDatabase == &m_db)
        SetDatabase(nullptr);
    m_db.Disconnect();
}

void TempDatabase::connect()
{
    // Uses the stored file name, so connect can run again after disconnect to reopen the same
    // database.
    m_db.DatabaseName = m_file;
    m_db.Connect();
    if (m_makeCurrent)
        SetDatabase(&m_db);
}

namespace {
// Runs one statement in a write transaction of its own; Read takes the rows.
void runStatement(FbDatabase &db, const QString &sql, const TDBParamValues &params,
                  const std::function<void(FbQuery &)> &read)
{
    FbTransaction tr(&db);
    tr.Params = WriteTransactionParams();
    tr.StartTransaction();
    FbQuery q(&db, &tr);
    q.SetSQL(sql);
    for (const auto &p : params)
        q.ParamByName(p.first).SetValue(p.second);
    // A read callback means the statement returns rows and is opened; otherwise it is just
    // executed. Either way the transaction is committed.
    if (read) {
        q.Open();
        read(q);
    } else {
        q.ExecSQL();
    }
    q.Close();
    tr.Commit();
}
} // namespace

void TempDatabase::exec(const QString &sql, const TDBParamValues &params) { runStatement(m_db, sql, params, {}); }

qint64 TempDatabase::scalar(const QString &sql, const TDBParamValues &params)
{
    const QStringList c = column(sql, params);
    // Takes the first column of the first row; no rows gives 0, and so does text that is not a
    // number.
    return c.isEmpty() ? 0 : c.first().toLongLong();
}

QStringList TempDatabase::column(const QString &sql, const TDBParamValues &params)
{
    QStringList out;
    runStatement(m_db, sql, params, [&](FbQuery &q) {
        for (; !q.Eof(); q.Next())
            out << q.Fields(0).AsString();
    });
    return out;
}

// The statement runs in a write transaction that stays open for the object's life, so its changes
// and locks are held until destruction.
HeldTransaction::HeldTransaction(TempDatabase &db, const QString &sql, const TDBParamValues &params) : m_tr(&db.db())
{
    m_tr.Params = WriteTransactionParams();
    m_tr.StartTransaction();
    FbQuery q(&db.db(), &m_tr);
    q.SetSQL(sql);
    for (const auto &p : params)
        q.ParamByName(p.first).SetValue(p.second);
    q.ExecSQL();
}

HeldTransaction::~HeldTransaction()
{
    // The held changes are rolled back, never committed; a database error during rollback is
    // swallowed so the destructor does not throw.
    try {
        if (m_tr.InTransaction())
            m_tr.Rollback();
    } catch (const FbError &) {
    }
}

FbError NoSpaceError(const QString &DatabaseFile)
{
    // Carries the I/O status codes and ENOSPC alongside the text, so code that classifies failures
    // by number sees a full disk.
    return FbError(QStringLiteral("I/O error during \"write\" operation for file \"%1\"\n"
                                  "-Error while trying to write to file\n-No space left on device")
                       .arg(DatabaseFile),
                   {isc_io_error, isc_io_write_err}, {ENOSPC});
}

FullDisk::FullDisk(const QString &DatabaseFile)
{
    // Statements starting with SELECT, ignoring leading spaces and case, run normally; every other
    // statement is counted in Failures and fails as if the disk were full.
    m_previous = SetDBStatementHook([this, DatabaseFile](const QString &SQL) {
        if (SQL.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
            return;
        ++Failures;
        throw NoSpaceError(DatabaseFile);
    });
}

FullDisk::~FullDisk() { SetDBStatementHook(m_previous); }

FileSizeLimit::FileSizeLimit(qint64 Bytes)
{
    rlimit lim{};
    // The soft limit cannot exceed a finite hard limit: with a hard limit of 1000 and a request of
    // 2000 nothing changes, so the guard neither works nor restores anything.
    if (::getrlimit(RLIMIT_FSIZE, &lim) != 0 || (lim.rlim_max != RLIM_INFINITY && rlim_t(Bytes) > lim.rlim_max))
        return;
    m_previous = lim.rlim_cur;
    // SIGXFSZ is ignored so that writing past the limit makes the write fail instead of ending the
    // process.
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    m_set = true;
    lim.rlim_cur = rlim_t(Bytes);
    // m_set is already true here, so even a refused setrlimit still gets the signal handler
    // restored.
    m_works = ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (!m_set)
        return;
    rlimit lim{};
    ::getrlimit(RLIMIT_FSIZE, &lim);
    // Only the soft limit is put back; the hard limit is read again and left as it is.
    lim.rlim_cur = rlim_t(m_previous);
    ::setrlimit(RLIMIT_FSIZE, &lim);
    std::signal(SIGXFSZ, m_handler);
}

namespace {
// Sets or clears the immutable attribute; false when the file system refuses.
bool setImmutable(const QString &path, bool on)
{
    // The descriptor is used only for the flag ioctls; O_NONBLOCK keeps the open from waiting on a
    // FIFO or device.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Only the immutable bit changes; all other attribute flags are written back as read.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
} // namespace

Unwritable::Unwritable(const QString &path) : m_path(path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return;
    // The permission bits are saved, then write permission is removed for everyone: 0755 becomes
    // 0555.
    m_mode = int(st.st_mode & 07777);
    ::chmod(QFile::encodeName(path).constData(), mode_t(m_mode & ~0222));
    // Root writes whatever the permissions say; only the immutable mark stops it.
    if (::geteuid() == 0)
        m_works = m_immutable = setImmutable(path, true);
    else
        m_works = true;
}

Unwritable::~Unwritable()
{
    // The immutable mark is cleared first, because while it is set the chmod that restores the
    // mode would be refused.
    if (m_immutable)
        setImmutable(m_path, false);
    // A zero saved mode, as left when stat failed, skips the restore.
    if (m_mode)
        ::chmod(QFile::encodeName(m_path).constData(), mode_t(m_mode));
}

} // namespace testutil
