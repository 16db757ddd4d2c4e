/*
 * Holds the program's global paths and title, fills in settings defaults, and turns the stored "|"
 * into CR LF on load and back on save. It also opens help entries, tags product links and reads
 * numbered ini sections. GlobalsInitialize must run first: it sets the paths from AppPath, loads
 * the settings and creates the TabOptions reader, which GlobalsFinalize deletes before it converts
 * the settings back and clears the paths. Help goes either to a handler the help window registers
 * or to the desktop, and only for paths inside the program folder. ProgramFontSize caches its
 * parsed value until the settings change.
 */
#include "uGlobals.h"

#include "uZvGlobals.h"
#include "uZvKestrin.h"
#include "Dialogs/MessageDialog.h"
#include "ufZvRVHelp.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

QString ExePath;
QString IniFileName;
QString HelpIniFileName;
QString DBFileName;
QString HelpFolder;
QString AppTitle;
TRPTabOptions *TabOptions = nullptr;

const QStringList ProductLinkDomains = {QStringLiteral("uchplan.ru"), QStringLiteral("prosveta-izdat.ru"),
                                        QStringLiteral("shkolnaya-kniga.ru"), QStringLiteral("metodkabinet.ru")};
const QString TabSectionPrefix = QStringLiteral("Tab");
const QString ColumnSectionPrefix = QStringLiteral("Column");

namespace {
struct DefaultSetting {
    const char *key;
    QString value;
};

// Written into ProgramSettings only for keys it lacks, so stored values always win. The "|" in the
// hint texts become line breaks through the replacement that follows in LoadSettings.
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

// Rewrites in place every value of the bag that holds from; names are untouched. The contains test
// skips values that would not change.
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

// Defaults go in before the "|" conversion so that they get line breaks too. The title is read
// before GlobalSettings is converted, so its "|" become blanks instead of line breaks.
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
    SetApplicationTitle(ProgramCaption());
}

QString ProgramCaption() { return AppTitle.isEmpty() ? QStringLiteral("ТАВРЕЛ-ПРО") : AppTitle; }

// Reverses the line-break conversion of LoadSettings in both bags; the defaults added on load stay
// in them.
void SaveSettings()
{
    replaceInValues(ProgramSettings, CRLF, QStringLiteral("|"));
    replaceInValues(GlobalSettings, CRLF, QStringLiteral("|"));
}

// The paths are set before LoadSettings and before the TabOptions reader, which takes
// IniFileName's contents once at creation.
void GlobalsInitialize()
{
    ExePath = AppPath;
    IniFileName = AppIniFileName;
    HelpIniFileName = ExePath + QStringLiteral("Help.ini");
    DBFileName = ExePath + QStringLiteral("DB/DB.fdb");
    HelpFolder = ExePath + QStringLiteral("Help/");
    LoadSettings();
    TabOptions = new TRPTabOptions(IniFileName);
}

// TabOptions is deleted and nulled first, so no later reader gets a dangling pointer. The settings
// are converted back before the paths and title are cleared.
void GlobalsFinalize()
{
    delete TabOptions;
    TabOptions = nullptr;
    SaveSettings();
    ExePath.clear();
    IniFileName.clear();
    HelpIniFileName.clear();
    DBFileName.clear();
    HelpFolder.clear();
    AppTitle.clear();
    SetApplicationTitle(QString());
}

// ---------------------------------------------------------------- help

namespace {
THelpTopicHandler &helpTopicHandler()
{
    static THelpTopicHandler handler;
    return handler;
}

// Both sides are cleaned, so ".." segments are resolved before the prefix test. The added "/"
// stops a sibling folder such as "/opt/app2" from matching "/opt/app", and an empty ExePath admits
// nothing.
bool insideProgramFolder(const QString &path)
{
    const QString folder = QDir::cleanPath(ExePath);
    const QString clean = QDir::cleanPath(path);
    return !folder.isEmpty() && clean.startsWith(folder + QLatin1Char('/'));
}

// Without Help.ini no lookup is tried. With it, OpenHelp is always called with showErrors true, so
// its own errors show whatever the caller asked for.
bool showHelpFile(const QString &section, const QString &key, bool showErrors)
{
    if (QFileInfo(HelpIniFileName).isFile())
        return OpenHelp(section, key, HelpIniFileName, true);
    if (showErrors)
        ZvDialog()->Execute(QStringLiteral("Файл с настройками помощи не найден:") + CRLF + HelpIniFileName, mtError,
                            mbOK);
    return false;
}
} // namespace

int ProgramFontSize()
{
    constexpr int kDefault = 10;
    if (!ProgramSettings)
        return kDefault;
    // Painting asks for every cell: the setting is read again only after a change.
    static const TZvObject *readFrom = nullptr;
    static quint64 readAt = 0;
    static int size = kDefault;
    // The cache is keyed on both the settings object and the global change counter, so a replaced
    // object or any edit forces a re-read. For example, "25" gives 20, "4" gives 6, and "abc" or
    // an empty value gives 10.
    if (readFrom != ProgramSettings || readAt != TZvStrings::ChangeCount()) {
        const QString text = ProgramSettings->GetValue(QStringLiteral("FontSize")).trimmed();
        bool ok = false;
        const int n = text.size() <= 9 ? text.toInt(&ok) : 0; // a sane number has few digits
        size = ok ? std::clamp(n, 6, 20) : kDefault;
        readFrom = ProgramSettings;
        readAt = TZvStrings::ChangeCount();
    }
    return size;
}

// Moves the old handler out before assigning the new one; an empty handler makes every help-window
// topic report as not found.
THelpTopicHandler SetHelpTopicHandler(THelpTopicHandler handler)
{
    THelpTopicHandler previous = std::move(helpTopicHandler());
    helpTopicHandler() = std::move(handler);
    return previous;
}

bool OpenHelp(const QString &section, const QString &key, const QString &iniFile, bool showErrors)
{
    // The value defaults to the user manual index and becomes a path under ExePath after
    // backslashes turn into slashes. A path outside the program folder is refused before any file
    // is touched.
    QString value = ReadIniString(iniFile, section, key, QStringLiteral("Help/UserManual/Index.htm"));
    value.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString path = ExePath + value;
    auto notFound = [&] {
        if (showErrors)
            ZvDialog()->Execute(QStringLiteral("Файл раздела помощи не найден:") + CRLF + path, mtError, mbOK);
        return false;
    };
    if (!insideProgramFolder(path))
        return notFound();
    // A value that names an .rvf or .rtf file followed by ";" goes to the help window, which needs
    // a numeric topic code. The code is Key itself when Key is a number.
    if (path.contains(QLatin1String(".rvf;"), Qt::CaseInsensitive) ||
        path.contains(QLatin1String(".rtf;"), Qt::CaseInsensitive)) {
        bool isNumber = false;
        int code = key.trimmed().toInt(&isNumber);
        if (!isNumber) // a topic named under another key: shown by its code in the contents
            for (const auto &[k, v] : IniFile(HelpIniFileName).sectionValues(QStringLiteral("HelpContent")))
                if (ExePath + QString(v).replace(QLatin1Char('\\'), QLatin1Char('/')) == path) {
                    // The first HelpContent entry whose path matches gives the code. If that
                    // entry's name is not a number, isNumber stays false and the topic is not
                    // found.
                    code = k.trimmed().toInt(&isNumber);
                    break;
                }
        const THelpTopicHandler &show = helpTopicHandler();
        if (!isNumber || !show)
            return notFound();
        THelpTopicRequest request;
        request.ContentsIniFile = HelpIniFileName;
        request.ContentsSection = QStringLiteral("HelpContent");
        request.Folder = ExePath;
        request.TopicCode = code;
        request.StayOnTop = false;
        request.LinkConverter = HelpLinkConverter;
        show(request);
        return true;
    }
    // Any other value is opened by the desktop only when OpenableDocument returns a non-empty
    // document, and openUrl's result is returned.
    const QString document = TfZvRVHelp::OpenableDocument(path, ExePath);
    if (!document.isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(document));
    return notFound();
}

bool ShowHelpTopic(int topicCode, bool showErrors)
{
    return showHelpFile(QStringLiteral("HelpContent"), QString::number(topicCode), showErrors);
}

bool ShowHelpByName(const QString &key, bool showErrors) { return showHelpFile(QStringLiteral("Help"), key, showErrors); }

void HelpLinkConverter(const QString &link, QString &newLink)
{
    // Each link is passed to TagUrl with "product" and the upper-cased ID; TagUrl decides what
    // changes.
    newLink = TagUrl(link, QStringLiteral("product"), GlobalSettings->GetValue(QStringLiteral("ID")).toUpper(), QString());
}

void AddProductLinkParams(const QString &url, QString &result)
{
    result = url;
    // The domain test is a case-sensitive substring test anywhere in the URL, not only in its
    // host.
    const bool ours = std::any_of(ProductLinkDomains.begin(), ProductLinkDomains.end(),
                                  [&](const QString &d) { return url.contains(d, Qt::CaseSensitive); });
    if (!ours || url.trimmed().isEmpty())
        return;
    QString rest = url;
    QString fragment;
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    // The fragment is cut off, the parameters are added to the rest, and the fragment is put back.
    // For example, a domain link ending "/p?a=1#top" with ID "ABC" becomes
    // "/p?a=1&r1=product&r2=abc#top".
    if (hash >= 0) {
        fragment = rest.mid(hash);
        rest.truncate(hash);
    }
    // The separator is chosen after the fragment is cut, so a "?" inside it does not count.
    const QString sep = rest.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
    // A link already holding "r1=" anywhere or "&r2=" is left unchanged, so running this twice
    // adds nothing.
    if (!rest.contains(QLatin1String("r1=")) && !rest.contains(QLatin1String("&r2=")))
        rest += sep + QStringLiteral("r1=product&r2=") + GlobalSettings->GetValue(QStringLiteral("ID")).toLower();
    result = rest + fragment;
}

// ---------------------------------------------------------------- numbered option sections

TRPTabOptions::TRPTabOptions(const QString &fileName) : m_iniFile(fileName) {}

// "Tab" and 3 give "Tab3".
QString TRPTabOptions::SectionName(const QString &prefix, int index) { return prefix + QString::number(index); }

int TRPTabOptions::readInt(const QString &prefix, int index, const char *key, int def) const
{
    return m_iniFile.readInteger(SectionName(prefix, index), QLatin1String(key), def);
}

bool TRPTabOptions::Visible(const QString &prefix, int index) const { return readInt(prefix, index, "Visible", 1) != 0; }

QString TRPTabOptions::readText(const QString &prefix, int index, const char *key) const
{
    const QString section = SectionName(prefix, index);
    // The raw string passes through SettingText together with its "section/key" label and the ini
    // file's name.
    return SettingText(m_iniFile.readString(section, QLatin1String(key)),
                       section + QLatin1Char('/') + QLatin1String(key), m_iniFile.fileName());
}

QString TRPTabOptions::Caption(const QString &prefix, int index) const
{
    return readText(prefix, index, "Caption").replace(QLatin1Char('|'), CRLF);
}

int TRPTabOptions::Position(const QString &prefix, int index) const { return readInt(prefix, index, "Position", -1); }
int TRPTabOptions::MinWidth(const QString &prefix, int index) const { return readInt(prefix, index, "MinWidth", 0); }
int TRPTabOptions::MaxWidth(const QString &prefix, int index) const { return readInt(prefix, index, "MaxWidth", 2000); }
int TRPTabOptions::Width(const QString &prefix, int index) const { return readInt(prefix, index, "Width", 0); }

bool TRPTabOptions::UseDefaultTemplateOnly(const QString &prefix, int index) const
{
    return readInt(prefix, index, "UseDefaultTemplateOnly", 1) != 0;
}

QString TRPTabOptions::DefaultTemplate(const QString &prefix, int index) const
{
    return readText(prefix, index, "DefaultTemplate");
}

int TRPTabOptions::GeneratorKind(const QString &prefix, int index) const
{
    return readInt(prefix, index, "GeneratorKind", 0);
}

int TRPTabOptions::GeneratorShowTreeLevel(const QString &prefix, int index) const
{
    return readInt(prefix, index, "GeneratorShowTreeLevel", 0);
}

int TRPTabOptions::PrinterOrientation(const QString &prefix, int index) const
{
    return readInt(prefix, index, "PrinterOrientation", 0);
}
