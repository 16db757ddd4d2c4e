#pragma once
// Shared test helpers: temporary program folders and Windows-1251 files.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testutil {

QString dataPath(const QString &name); // a fixture under tests/data
QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// Writes text in Windows-1251 with CR LF line ends.
void writeAnsi(const QString &path, const QString &text);
QString readAnsi(const QString &path);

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

} // namespace testutil
