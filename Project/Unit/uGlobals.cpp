#include "uGlobals.h"

#include "uZvGlobals.h"
#include "uZvKestrin.h"

#include <QFileInfo>

QString ExePath;
QString IniFileName;
QString HelpIniFileName;
QString DBFileName;
QString HelpFolder;
QString AppTitle;

namespace {
struct DefaultSetting {
    const char *key;
    QString value;
};

const DefaultSetting kDefaults[] = {
    {"FontSize", QStringLiteral("10")},
    {"IsFirstStart", QStringLiteral("1")},
    {"DirectoryWordWrap", QStringLiteral("1")},
    {"ShowButtonCaptions", QStringLiteral("1")},
    {"PageMarginMode", QStringLiteral("0")},
    {"actDocsCaption", QStringLiteral("Страницы РП")},
    {"actDocsHint", QStringLiteral("Генерация и редактирование страниц рабочей программы:|- титульный лист,|"
                                   "- пояснительная записка,|- учебно-тематический план,|"
                                   "- календарно-тематический план,|- комментарии.")},
    {"actUserParamsCaption", QStringLiteral("Карточка РП")},
    {"actUserParamsHint", QStringLiteral("Открыть карточку рабочей программы")},
};

void replaceInValues(TZvObject *bag, const QString &from, const QString &to)
{
    TZvStrings &p = bag->Params();
    for (int i = 0; i < p.Count(); ++i) {
        const QString v = p.ValueFromIndex(i);
        if (!v.isEmpty() && v.contains(from))
            p.SetValueFromIndex(i, QString(v).replace(from, to));
    }
}
} // namespace

void LoadSettings()
{
    for (const DefaultSetting &d : kDefaults) {
        const QString key = QString::fromLatin1(d.key);
        if (ProgramSettings->Params().IndexOfName(key) < 0)
            ProgramSettings->SetValue(key, d.value);
    }
    replaceInValues(ProgramSettings, QStringLiteral("|"), CRLF);
    AppTitle = GlobalSettings->GetValue(QStringLiteral("Title")).replace(QLatin1Char('|'), QLatin1Char(' '));
    replaceInValues(GlobalSettings, QStringLiteral("|"), CRLF);
}

void SaveSettings()
{
    replaceInValues(ProgramSettings, CRLF, QStringLiteral("|"));
    replaceInValues(GlobalSettings, CRLF, QStringLiteral("|"));
}

void GlobalsInitialize()
{
    ExePath = AppPath;
    IniFileName = AppIniFileName;
    HelpIniFileName = ExePath + QStringLiteral("Help.ini");
    DBFileName = ExePath + QStringLiteral("DB/DB.fdb");
    HelpFolder = ExePath + QStringLiteral("Help/");
    LoadSettings();
}

void GlobalsFinalize()
{
    SaveSettings();
    ExePath.clear();
    IniFileName.clear();
    HelpIniFileName.clear();
    DBFileName.clear();
    HelpFolder.clear();
    AppTitle.clear();
}
