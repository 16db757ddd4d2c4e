#include "uZvKestrin.h"

#include <QFileInfo>

#include <climits>
#include <cstdio>
#include <exception>

TZvObject *ProgramSettings = nullptr;
TZvObject *GlobalSettings = nullptr;

const QString MakerSites = QStringLiteral("uchplan.ru");
const QString PartnerId = QStringLiteral("45");

void ZvKestrinInitialize()
{
    ProgramSettings = new TZvObject;
    GlobalSettings = new TZvObject;
    ProgramSettings->LoadFromIni(AppIniFileName, QStringLiteral("Main"));
    if (!QFileInfo(AppGlobalIniFileName).isFile())
        AppGlobalIniFileName = AppPath + QStringLiteral("Project/Global.ini");
    GlobalSettings->LoadFromIni(AppGlobalIniFileName, QStringLiteral("Main"));
}

namespace {
void saveBag(TZvObject *bag, const QString &fileName)
{
    if (!bag)
        return;
    // An untouched empty bag of a missing file writes nothing.
    if (bag->Params().Count() == 0 && !QFileInfo(fileName).isFile())
        return;
    try {
        bag->SaveToIni(fileName, QStringLiteral("Main"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}
} // namespace

void ZvKestrinFinalize()
{
    saveBag(ProgramSettings, AppIniFileName);
    saveBag(GlobalSettings, AppGlobalIniFileName);
    delete ProgramSettings;
    delete GlobalSettings;
    ProgramSettings = nullptr;
    GlobalSettings = nullptr;
}

QString TagUrl(const QString &url, const QString &r1, const QString &r2, const QString &r3)
{
    bool matches = false;
    for (const QString &host : SplitString(QStringLiteral(","), MakerSites, INT_MAX))
        if (!host.isEmpty() && PosCI(host, url, true) > 0)
            matches = true;
    if (url.trimmed().isEmpty() || !matches)
        return url;

    QString result = url;
    QString fragment;
    const qsizetype hash = result.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        fragment = result.mid(hash, 99999);
        result.truncate(hash);
    }
    // The separator is chosen after the fragment is cut, so a "?" inside it does not count.
    QString sep = result.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
    auto addUrlParam = [&](const QString &name, const QString &value) {
        if (name.isEmpty() || value.isEmpty())
            return;
        if (result.contains(name + QLatin1Char('='), Qt::CaseSensitive))
            return;
        result += sep + name + QLatin1Char('=') + value.toLower();
        sep = QStringLiteral("&");
    };
    addUrlParam(QStringLiteral("r1"), r1);
    addUrlParam(QStringLiteral("r2"), r2);
    addUrlParam(QStringLiteral("r3"), r3);
    addUrlParam(QStringLiteral("partner"), PartnerId);
    return result + fragment;
}
