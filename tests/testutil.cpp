#include "testutil.h"

#include "Text/Cp1251.h"
#include "uUnits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testutil {

QString dataPath(const QString &name) { return QStringLiteral(WP_TEST_DATA "/") + name; }

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

void writeAnsi(const QString &path, const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    writeFile(path, Cp1251::encode(t));
}

QString readAnsi(const QString &path) { return Cp1251::decode(readFile(path)); }

AppFolder::AppFolder(bool initUnits)
{
    if (initUnits)
        initialize();
}

AppFolder::~AppFolder() { finalize(); }

QString AppFolder::path() const { return m_dir.path() + QLatin1Char('/'); }
QString AppFolder::programFile() const { return path() + QStringLiteral("workprogram"); }

void AppFolder::initialize()
{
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
    m_previous = SetMessageBoxAnswerer([this](const MessageBoxRequest &req) {
        Requests.push_back(req);
        if (Answers.empty())
            return DefaultAnswer;
        const MessageBoxAnswer a = Answers.front();
        Answers.pop_front();
        return a;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxAnswerer(std::move(m_previous)); }

} // namespace testutil
