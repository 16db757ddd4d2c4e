#pragma once
// Paths of the program's files, the window title, the settings defaults and
// the line-break rule of settings values, help opening, product links, and the
// reader of the numbered option sections of the program's ini file.
#include "Ini/IniFile.h"
#include "uZvGlobals.h"

#include <QString>

#include <functional>

extern QString ExePath;         // program folder with a trailing "/"
extern QString IniFileName;     // the program's own ini file
extern QString HelpIniFileName; // ExePath + "Help.ini"
extern QString DBFileName;      // ExePath + "DB/DB.fdb"
extern QString HelpFolder;      // ExePath + "Help/"
extern QString AppTitle;        // "Title" of Global.ini, "|" shown as a blank

// The program's caption: AppTitle, or "ТАВРЕЛ-ПРО" when it is empty. Message
// boxes without a caption of their own carry it.
QString ProgramCaption();

// Writes missing defaults into ProgramSettings, turns "|" into CR LF in the
// values of both bags and takes the window title.
void LoadSettings();
// Turns CR LF back into "|" in the values of both bags.
void SaveSettings();

// "FontSize" of the program's settings for painting and sizing, held within 6 to
// 20 (the stored value stays as it is); 10 without settings.
int ProgramFontSize();

// ---------------------------------------------------------------- help

// What the help window needs to show one topic of the help contents.
struct THelpTopicRequest {
    QString ContentsIniFile; // Help.ini
    QString ContentsSection; // "HelpContent"
    QString Folder;          // the folder the topic files are relative to
    int TopicCode = 0;
    bool StayOnTop = false;
    std::function<void(const QString &link, QString &newLink)> LinkConverter;
};
using THelpTopicHandler = std::function<void(const THelpTopicRequest &)>;
// The help window registers itself here; until it does, help topics are reported
// as not found. Returns the handler set before.
THelpTopicHandler SetHelpTopicHandler(THelpTopicHandler handler);

// Opens the help entry Key of Section of IniFile: a help-window topic (a value
// holding ".rvf;", shown by its number Key) or a file opened by the desktop. A
// missing file, a key that is no number and a path that leads out of the program
// folder give "Файл раздела помощи не найден:" (when showErrors) and false.
bool OpenHelp(const QString &section, const QString &key, const QString &iniFile, bool showErrors);
// Topic topicCode of section "HelpContent" of Help.ini.
bool ShowHelpTopic(int topicCode, bool showErrors);
// Entry key of section "Help" of Help.ini.
bool ShowHelpByName(const QString &key, bool showErrors);
// The link to open instead of a link clicked in help: tagged for the maker's sites.
void HelpLinkConverter(const QString &link, QString &newLink);

// The web domains whose links get the product parameters.
extern const QStringList ProductLinkDomains;
// The link with "r1=product&r2=<id>" added when it leads to one of ProductLinkDomains.
void AddProductLinkParams(const QString &url, QString &result);

// ---------------------------------------------------------------- numbered option sections

extern const QString TabSectionPrefix;    // "Tab": the document pages 1 to 5
extern const QString ColumnSectionPrefix; // "Column": the main table's columns 0 to 6

// Reads the sections named by a prefix and a number ("Tab3", "Column0") of the
// program's ini file, as it stood when the reader was created. Every reader
// names its prefix; a missing or malformed key gives the key's default.
class TRPTabOptions : public TObject {
public:
    explicit TRPTabOptions(const QString &fileName);

    static QString SectionName(const QString &prefix, int index);
    bool Visible(const QString &prefix, int index) const;             // default true
    QString Caption(const QString &prefix, int index) const;          // "|" as CR LF; default empty
    int Position(const QString &prefix, int index) const;             // default -1
    int MinWidth(const QString &prefix, int index) const;             // default 0
    int MaxWidth(const QString &prefix, int index) const;             // default 2000
    int Width(const QString &prefix, int index) const;                // default 0
    bool UseDefaultTemplateOnly(const QString &prefix, int index) const; // default true
    QString DefaultTemplate(const QString &prefix, int index) const;  // default empty
    int GeneratorKind(const QString &prefix, int index) const;        // default 0
    int GeneratorShowTreeLevel(const QString &prefix, int index) const; // default 0
    int PrinterOrientation(const QString &prefix, int index) const;   // 0 portrait, 1 landscape; default 0

    const IniFile &Ini() const { return m_iniFile; }

private:
    int readInt(const QString &prefix, int index, const char *key, int def) const;
    IniFile m_iniFile;
    QString readText(const QString &prefix, int index, const char *key) const; // cut as settings are
};
extern TRPTabOptions *TabOptions;

void GlobalsInitialize();
void GlobalsFinalize();
