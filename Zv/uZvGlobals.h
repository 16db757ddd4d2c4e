#pragma once
// Foundation: program paths, the settings bag, ini access and the text,
// number, file and window helpers shared by the whole program.
#include "Dialogs/MessageDialog.h"

#include <QHash>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QWidget;

// Root of the objects that lists and bags may own.
class TObject {
public:
    virtual ~TObject() = default;
};

// Owning object list: frees its items when they are removed or when it is freed.
class TZvObjectList : public TObject {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TObject *Items(int i) const { return m_items[static_cast<size_t>(i)].get(); }
    int Add(TObject *item);
    void Insert(int index, TObject *item);
    void Delete(int index);
    TObject *Extract(int index); // removes without freeing
    int IndexOf(const TObject *item) const;
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TObject>> m_items;
};

// Ordered name=value lines, each able to carry one object; names are looked up
// through a hash index without regard to case.
class TZvStrings {
public:
    // Changes made to any list so far: something worked out from lists is still
    // current while this stays the same.
    static quint64 ChangeCount();
    int Count() const { return static_cast<int>(m_lines.size()); }
    QString Strings(int i) const { return m_lines[static_cast<size_t>(i)].text; }
    QString Names(int i) const;
    QString ValueFromIndex(int i) const;
    void SetValueFromIndex(int i, const QString &value);
    TObject *Objects(int i) const { return m_lines[static_cast<size_t>(i)].object; }
    void SetObject(int i, TObject *o) { m_lines[static_cast<size_t>(i)].object = o; }
    int IndexOfName(const QString &name) const; // -1 when no line has that name
    int Add(const QString &line, TObject *object = nullptr);
    void Delete(int i);
    void Clear();

private:
    struct Line {
        QString text;
        TObject *object = nullptr;
    };
    void rebuildIndex();
    static QString nameOf(const QString &line);
    std::vector<Line> m_lines;
    QHash<QString, int> m_index; // lower-cased name -> first line of it
};

// The settings bag: name=value pairs read whole from one ini section and written back whole.
class TZvObject : public TObject {
public:
    TZvObject() = default;
    ~TZvObject() override;
    TZvObject(const TZvObject &) = delete;
    TZvObject &operator=(const TZvObject &) = delete;

    bool OwnsObjects = true;

    void Clear();
    QString GetValue(const QString &name) const;
    int GetInt(const QString &name) const;
    bool GetBool(const QString &name) const;
    TZvStrings &Params() { return m_params; }
    const TZvStrings &Params() const { return m_params; }
    bool LoadFromIni(const QString &fileName, const QString &section);
    // Throws std::runtime_error when the file cannot be written.
    bool SaveToIni(const QString &fileName, const QString &section) const;
    void SetValue(const QString &name, const QString &value);
    void SetInt(const QString &name, int value);
    void SetBool(const QString &name, bool value);

private:
    TZvStrings m_params;
};

// Program paths, computed once from the program file before any window exists.
extern QString AppPath;              // program folder with a trailing "/"
extern QString AppIniFileName;       // AppPath + program name + ".ini"
extern QString AppGlobalIniFileName; // AppPath + "Global.ini"
extern QString LogsFolder;           // AppPath + "Logs/"
extern const QString CRLF;
extern const QString CRLF2;

void ZvGlobalsInitialize(const QString &programFile);
// Clears the paths and frees the message box.
void ZvGlobalsFinalize();

// The setting's text, cut as SettingText does.
QString ReadIniString(const QString &fileName, const QString &section, const QString &key,
                      const QString &def);
// The longest text taken from settings, in UTF-16 units.
constexpr int MaxSettingLength = 4000;
// A text read from settings, cut to MaxSettingLength (never inside a surrogate
// pair); a cut leaves a run-log warning naming the key, the file and the length.
QString SettingText(const QString &value, const QString &key, const QString &fileName);

// Text, number and file helpers. Positions count characters from 1.
QString AddTrailingPathDelimiter(const QString &path);
QString TruncateWithSuffix(const QString &s, int maxLen, const QString &suffix);
// Input quoted in a message: at most 100 characters, ended with "…" when cut.
QString InputExcerpt(const QString &s);
int PosCI(const QString &subStr, const QString &s, bool ignoreCase);
QStringList SplitString(const QString &delim, const QString &text, int maxParts);
QString JoinStrings(const QString &sep, const QStringList &items);
bool WildcardMatch(const QString &pattern, const QString &text, int start);
QString MultiReplace(const QStringList &patterns, const QStringList &replacements, const QString &text,
                     bool ignoreCase, const QString &def);
QString ReplaceWithCRLF(const QString &text, const QString &pattern);
QString BoolToText(bool value, bool asWords);
bool IsBetween(double value, double min, double max);

struct TTimeSpanParts {
    int64_t Years = 0, Days = 0, Hours = 0, Minutes = 0, Seconds = 0, Millis = 0;
};
TTimeSpanParts SplitTimeSpan(int64_t ms);
QString TimeSpanToStr(int64_t ms);

// File attributes as the search reports them.
enum : int {
    faReadOnly = 1, faHidden = 2, faSysFile = 4, faVolumeID = 8, faDirectory = 16, faArchive = 32,
    faAnyFile = 63
};
enum : int { ffFullPath = 1, ffSubFolders = 2, ffFolderPattern = 4 };
struct TSearchRec {
    QString Name;
    int Attr = 0;
    qint64 Size = 0;
};
using TFindFilesFilter = std::function<bool(int attr, const TSearchRec &rec)>;
// Appends what it finds to list; always true. Folders are written with "/".
bool FindFiles(const QString &mask, int attr, QStringList *list, uint8_t attrMode, int options,
               const QString &folderPattern = {}, const TFindFilesFilter &filter = {});
// Opens a web or mail address, or a document (OpenableDocumentPath), with the
// desktop's default application; anything else (a program, say) is not opened.
void ShellRun(QWidget *wnd, const QString &operation, const QString &fileName,
              const QString &parameters = {}, int showCmd = 1);

// Window helpers.
bool IsWow64();
void SetStayOnTop(QWidget *wnd, bool onTop);
void BringAppToFront();
void SetAppToolWindow();
void ToggleAppToolWindow();
void CenterInRect(QWidget *control, const QRect &rect);
int RectWidth(const QRect &rect);
int RectHeight(const QRect &rect);

// Sets the action's Enabled to value, and its Visible as well when alsoVisible.
void EnableAction(QAction *action, bool value, bool alsoVisible);

// The program's message box: the standard box with a Russian caption by type
// ("Внимание", "Ошибка", "Информация", "Подтверждение"; a custom box keeps the
// application's title), an optional check box, an optional countdown that closes
// the box with the Cancel result, and an optional placement at the mouse pointer.
// In tests it is answered through SetMessageBoxAnswerer (Dialogs/MessageDialog.h).
class TZvDialog : public TObject {
public:
    int Execute(const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, const QString &checkCaption = {},
                bool initiallyChecked = false, int autoCloseSeconds = 0, bool centerOnMouse = false);
    // A custom box with the OK button alone.
    int ShowMessage(const QString &msg);
    // ShowMessage of fmt formatted with args ("%s", "%d", ...).
    void ShowFmt(const QString &fmt, const QVariantList &args);
    // One step of the countdown: shows the remaining seconds, closes the box at 0.
    void Tick();

    // The state of the check box when the last box closed; false when it had none.
    bool CheckResult = false;

    // The box while it is open, and its check box.
    MessageDialogWindow *Window() const { return m_window; }
    QCheckBox *CheckBox() const { return m_checkBox; }

    // The caption of the program's box of a type.
    static QString Caption(TMsgDlgType dlgType);
    // Top-left corner of a window of the given size centred on the pointer and
    // kept within a work area of the given size (the area's position is not added).
    static QPoint MousePlacement(const QPoint &pointer, const QSize &window, const QSize &workArea);

private:
    MessageDialogWindow *m_window = nullptr;
    QCheckBox *m_checkBox = nullptr;
    int m_countdown = 0;
    QString m_checkCaption;
    QString m_windowCaption;
};

// The one message box, created at the first call.
TZvDialog *ZvDialog();
