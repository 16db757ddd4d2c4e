#pragma once
// Shared test helpers: temporary program folders and Windows-1251 files.
#include "Dialogs/MessageDialog.h"
#include "uDB.h"

#include <QByteArray>
#include <QEvent>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <deque>
#include <memory>
#include <vector>

class RichDocument;

namespace testutil {

QString dataPath(const QString &name); // a fixture under tests/data
QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// Writes text in Windows-1251 with CR LF line ends.
void writeAnsi(const QString &path, const QString &text);
QString readAnsi(const QString &path);
// The document's pages drawn into a PDF file at the writer's own resolution.
void printToPdf(RichDocument &d, const QString &file);

// A temporary program folder: the units are initialised as if the program
// file lay in it, and finalised (settings written back) when it goes.
class AppFolder {
public:
    explicit AppFolder(bool initUnits = true);
    ~AppFolder();
    QString path() const;           // with a trailing "/"
    QString programFile() const;    // <path>workprogram
    void finalize();                // finalise the units now
    void initialize();              // initialise them again

private:
    QTemporaryDir m_dir;
    bool m_inited = false;
};

// While it lives, every message box of the program is answered instead of shown:
// each request is recorded, and the queued answers are given in order, then
// DefaultAnswer (OK).
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder &) = delete;
    MessageBoxRecorder &operator=(const MessageBoxRecorder &) = delete;

    std::vector<MessageBoxRequest> Requests;
    std::deque<MessageBoxAnswer> Answers;
    MessageBoxAnswer DefaultAnswer;

private:
    MessageBoxAnswerer m_previous;
};

// A database file made from DB/schema.sql (by the build's own routine) in a
// temporary folder, connected, and the current database of all commands while
// the object lives.
class TempDatabase {
public:
    // charSet: the file's default character set ("WIN1251" makes a file as
    // older installations have it).
    explicit TempDatabase(bool makeCurrent = true, const QString &charSet = QStringLiteral("UTF8"));
    ~TempDatabase();
    TempDatabase(const TempDatabase &) = delete;
    TempDatabase &operator=(const TempDatabase &) = delete;

    QString fileName() const { return m_file; }
    FbDatabase &db() { return m_db; }
    void disconnect(); // closes the file (the current database is cleared)
    void connect();    // opens it again and makes it current

    // Runs one statement in a write transaction of its own and commits it.
    void exec(const QString &sql, const TDBParamValues &params = {});
    // The first column of the first row as an integer (0 without a row).
    qint64 scalar(const QString &sql, const TDBParamValues &params = {});
    // The first column of every row, as text.
    QStringList column(const QString &sql, const TDBParamValues &params = {});

private:
    QTemporaryDir m_dir;
    QString m_file;
    FbDatabase m_db;
    bool m_makeCurrent;
};

// A write transaction of another user that has run one statement (and so holds
// the rows it changed) until the object goes; then it is rolled back.
class HeldTransaction {
public:
    HeldTransaction(TempDatabase &db, const QString &sql, const TDBParamValues &params = {});
    ~HeldTransaction();

private:
    FbTransaction m_tr;
};

// The engine's failure when the disk of the database is full, as its status
// vector has it: an I/O error of "write" with the system's ENOSPC.
FbError NoSpaceError(const QString &DatabaseFile);
// While it lives, every statement of the command layer that changes data fails
// as on a full disk (reads still work); Failures counts them. A stand-in for the
// engine's ENOSPC, which no test can make without filling a file system; the
// engine's real failures come with FileSizeLimit.
class FullDisk {
public:
    explicit FullDisk(const QString &DatabaseFile);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;
    int Failures = 0;

private:
    TDBStatementHook m_previous;
};

// While it lives, no file of this process may grow past Bytes (RLIMIT_FSIZE, with
// SIGXFSZ ignored): such a write fails with EFBIG, the embedded engine's too, as
// it writes from this process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 Bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool Works() const { return m_works; }

private:
    unsigned long long m_previous = 0; // the soft limit before
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
    bool m_works = false;
};

// A file or folder nothing may be written into while the object lives, even by
// root: its write permissions taken away and, where the file system allows it,
// marked immutable. Works() is false when neither holds for the running user.
class Unwritable {
public:
    explicit Unwritable(const QString &path);
    ~Unwritable();
    Unwritable(const Unwritable &) = delete;
    Unwritable &operator=(const Unwritable &) = delete;
    bool Works() const { return m_works; }

private:
    QString m_path;
    int m_mode = 0;
    bool m_immutable = false;
    bool m_works = false;
};

// Counts the paint events of a widget while it lives.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget *w) : widget(w) { w->installEventFilter(this); }
    ~PaintCounter() override
    {
        if (widget)
            widget->removeEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        paints += e->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    QPointer<QWidget> widget;
    int paints = 0;
};

} // namespace testutil
