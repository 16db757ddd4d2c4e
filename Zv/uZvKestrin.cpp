/*
 * Creates the two settings bags at start-up, each loaded from the section "Main" of its ini file,
 * and writes both back at shutdown, gathering any write failures into one message.
 * ZvKestrinInitialize needs the paths set by ZvGlobalsInitialize. ZvKestrinFinalize frees the bags
 * and nulls both pointers, so nothing may use them afterwards. TagUrl adds the r1, r2, r3 and
 * partner query parameters to a link that mentions one of the MakerSites hosts, and keeps any
 * fragment at the end.
 */
#include "uZvKestrin.h"

#include "Ini/IniFile.h"
#include "uZvLogger.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <climits>
#include <cstdio>

TZvObject *ProgramSettings = nullptr;
TZvObject *GlobalSettings = nullptr;

const QString MakerSites = QStringLiteral("uchplan.ru");
const QString PartnerId = QStringLiteral("45");

void ZvKestrinInitialize()
{
    ProgramSettings = new TZvObject;
    GlobalSettings = new TZvObject;
    ProgramSettings->LoadFromIni(AppIniFileName, QStringLiteral("Main"));
    // When Global.ini is not beside the program, the copy under Project/ is used. The changed
    // AppGlobalIniFileName is also where ZvKestrinFinalize writes the bag back.
    if (!QFileInfo(AppGlobalIniFileName).isFile())
        AppGlobalIniFileName = AppPath + QStringLiteral("Project/Global.ini");
    GlobalSettings->LoadFromIni(AppGlobalIniFileName, QStringLiteral("Main"));
}

namespace {
// Writes the bag back; the failure's text for the user, empty when it was written.
QString saveBag(TZvObject *bag, const QString &fileName)
{
    // A bag that was never created, or is already freed, counts as written.
    if (!bag)
        return {};
    // An untouched empty bag of a missing file writes nothing.
    if (bag->Params().Count() == 0 && !QFileInfo(fileName).isFile())
        return {};
    try {
        QDir().mkpath(QFileInfo(fileName).absolutePath()); // the fallback file's folder may be missing
        bag->SaveToIni(fileName, QStringLiteral("Main"));
    } catch (const IniWriteError &e) {
        // The failure goes to the run log only while ZvLogger exists. Kind 7 marks it as an error.
        if (ZvLogger)
            ZvLogger->Write(e.Message, 7, lmTextFile);
        return FailureText(QStringLiteral("Не удалось сохранить настройки программы в файл \"%1\".")
                               .arg(QDir::toNativeSeparators(fileName)),
                           e.Cause, e.Message);
    }
    return {};
}
} // namespace

void ZvKestrinFinalize()
{
    // Both are written whatever happens to the other; the user hears of the failures once.
    QStringList failures;
    // Both saves run while the list is built, before the loop, so the second bag is written even
    // when the first fails.
    for (const QString &failure :
         {saveBag(ProgramSettings, AppIniFileName), saveBag(GlobalSettings, AppGlobalIniFileName)})
        if (!failure.isEmpty())
            failures << failure;
    if (!failures.isEmpty()) {
        const QString text = failures.join(QStringLiteral("\r\n\r\n"));
        // A box is shown only when a test answerer is set or a GUI application is running. A
        // console application, or no application at all, gets the text on stderr.
        if (CurrentMessageBoxAnswerer() || qobject_cast<QApplication *>(QCoreApplication::instance()))
            MessageDlg(text, mtError, mbOK);
        else
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    delete ProgramSettings;
    delete GlobalSettings;
    ProgramSettings = nullptr;
    GlobalSettings = nullptr;
}

QString TagUrl(const QString &url, const QString &r1, const QString &r2, const QString &r3)
{
    bool matches = false;
    // With INT_MAX, SplitString splits at every comma. PosCI returns a position counted from 1, so
    // > 0 means the host occurs anywhere in the url, case ignored.
    for (const QString &host : SplitString(QStringLiteral(","), MakerSites, INT_MAX))
        if (!host.isEmpty() && PosCI(host, url, true) > 0)
            matches = true;
    if (url.trimmed().isEmpty() || !matches)
        return url;

    QString result = url;
    QString fragment;
    const qsizetype hash = result.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        // The fragment, from '#' on, is set aside and added back after the new parameters.
        // Example: ".../page?a=1#top" with r1 "Menu" gives ".../page?a=1&r1=menu&partner=" +
        // PartnerId + "#top".
        fragment = result.mid(hash, 99999);
        result.truncate(hash);
    }
    // The separator is chosen after the fragment is cut, so a "?" inside it does not count.
    QString sep = result.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
    auto addUrlParam = [&](const QString &name, const QString &value) {
        if (name.isEmpty() || value.isEmpty())
            return;
        // Empty names or values add nothing. A name already followed by '=' anywhere in the url
        // (case-sensitive) is not added again.
        if (result.contains(name + QLatin1Char('='), Qt::CaseSensitive))
            return;
        // Values are lower-cased. Only the first parameter added uses the separator chosen above;
        // every later one uses '&'.
        result += sep + name + QLatin1Char('=') + value.toLower();
        sep = QStringLiteral("&");
    };
    addUrlParam(QStringLiteral("r1"), r1);
    addUrlParam(QStringLiteral("r2"), r2);
    addUrlParam(QStringLiteral("r3"), r3);
    addUrlParam(QStringLiteral("partner"), PartnerId);
    return result + fragment;
}
