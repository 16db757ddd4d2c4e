/*
 * Shared helpers for the rest of the program. TZvObjectList owns its objects; TZvStrings keeps
 * name=value lines with a case-insensitive index of each name's first line, and TZvObject stores
 * its parameters in one, reading and writing them through ini files whose values SettingText cuts
 * to MaxSettingLength. ZvGlobalsInitialize derives the program's paths. The rest are text,
 * time-span, file-search, desktop and window helpers, and TZvDialog, a message box that a
 * registered answerer can reply to without a window.
 */
#include "uZvGlobals.h"

#include "Files/DesktopOpening.h"
#include "Ini/IniFile.h"
#include "Text/TextFormat.h"
#include "uZvLogger.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <stdexcept>

// ---------------------------------------------------------------- TZvObjectList

int TZvObjectList::Add(TObject *item)
{
    // The list takes ownership of item; the returned index is that of the new last entry.
    m_items.emplace_back(item);
    return Count() - 1;
}

void TZvObjectList::Insert(int index, TObject *item)
{
    m_items.emplace(m_items.begin() + index, item);
}

void TZvObjectList::Delete(int index) { m_items.erase(m_items.begin() + index); }

TObject *TZvObjectList::Extract(int index)
{
    // Ownership is released before the erase, so the entry is removed without deleting the object,
    // which the caller then owns.
    TObject *o = m_items[static_cast<size_t>(index)].release();
    m_items.erase(m_items.begin() + index);
    return o;
}

int TZvObjectList::IndexOf(const TObject *item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- TZvStrings

QString TZvStrings::nameOf(const QString &line)
{
    // The text before the first '='; empty when there is none or the line starts with it.
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

QString TZvStrings::Names(int i) const { return nameOf(Strings(i)); }

QString TZvStrings::ValueFromIndex(int i) const
{
    // The text after the first '=', so "a=b=c" gives "b=c".
    const QString &s = m_lines[static_cast<size_t>(i)].text;
    const int eq = s.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : s.mid(eq + 1);
}

namespace {
// One counter for all TZvStrings: each add, delete, clear or value change on any list raises it,
// so ChangeCount tells whether some list changed between two reads.
quint64 stringListChanges = 0;
} // namespace

quint64 TZvStrings::ChangeCount() { return stringListChanges; }

void TZvStrings::SetValueFromIndex(int i, const QString &value)
{
    ++stringListChanges;
    Line &l = m_lines[static_cast<size_t>(i)];
    l.text = nameOf(l.text) + QLatin1Char('=') + value;
}

int TZvStrings::IndexOfName(const QString &name) const
{
    // An empty name is never found, even for lines that start with '='.
    if (name.isEmpty())
        return -1;
    // Keys are lowercased, so "Name" and "NAME" find the same line, the first added with that
    // name.
    return m_index.value(name.toLower(), -1);
}

int TZvStrings::Add(const QString &line, TObject *object)
{
    ++stringListChanges;
    m_lines.push_back(Line{line, object});
    const QString key = nameOf(line).toLower();
    const int index = Count() - 1;
    // Only a line with '=' and a name not yet indexed goes in: after "a=1" then "A=2",
    // IndexOfName("a") gives the first.
    if (line.contains(QLatin1Char('=')) && !key.isEmpty() && !m_index.contains(key))
        m_index.insert(key, index);
    return index;
}

void TZvStrings::Delete(int i)
{
    ++stringListChanges;
    m_lines.erase(m_lines.begin() + i);
    rebuildIndex();
}

void TZvStrings::Clear()
{
    ++stringListChanges;
    m_lines.clear();
    m_index.clear();
}

void TZvStrings::rebuildIndex()
{
    m_index.clear();
    for (int i = 0; i < Count(); ++i) {
        const QString key = Names(i).toLower();
        if (!key.isEmpty() && !m_index.contains(key))
            m_index.insert(key, i);
    }
}

// ---------------------------------------------------------------- TZvObject

TZvObject::~TZvObject() { Clear(); }

void TZvObject::Clear()
{
    // Each owned object is deleted and its slot cleared before the lines go.
    if (OwnsObjects)
        for (int i = 0; i < m_params.Count(); ++i) {
            delete m_params.Objects(i);
            m_params.SetObject(i, nullptr);
        }
    m_params.Clear();
}

QString TZvObject::GetValue(const QString &name) const
{
    const int i = m_params.IndexOfName(name);
    return i < 0 ? QString() : m_params.ValueFromIndex(i);
}

int TZvObject::GetInt(const QString &name) const
{
    bool ok = false;
    // Missing or non-numeric values give 0; " 12 " gives 12.
    const int n = GetValue(name).trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool TZvObject::GetBool(const QString &name) const
{
    const QString v = GetValue(name).trimmed();
    bool ok = false;
    // A number is true when nonzero, so "0.0" is false and "2" true; other text is true only for
    // "true" in any case.
    const double n = v.toDouble(&ok);
    if (ok)
        return n != 0;
    return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

bool TZvObject::LoadFromIni(const QString &fileName, const QString &section)
{
    // A missing file returns false and keeps the current values.
    if (!QFileInfo(fileName).isFile())
        return false;
    IniFile ini(fileName);
    // Cleared only once the file is known to exist. A key repeated in the section keeps its first
    // value, and every value goes through SettingText.
    Clear();
    for (const auto &[key, value] : ini.sectionValues(section))
        if (m_params.IndexOfName(key) < 0)
            m_params.Add(key + QLatin1Char('=') + SettingText(value, key, fileName));
    return true;
}

bool TZvObject::SaveToIni(const QString &fileName, const QString &section) const
{
    IniFile ini(fileName);
    for (int i = 0; i < m_params.Count(); ++i) {
        const QString name = m_params.Names(i);
        if (!name.isEmpty())
            ini.writeString(section, name, m_params.ValueFromIndex(i));
    }
    // A failed save throws IniWriteError, so the method returns true whenever it returns.
    if (!ini.save(fileName))
        throw IniWriteError(fileName, ini.errorString(), ini.failureCause());
    return true;
}

void TZvObject::SetValue(const QString &name, const QString &value)
{
    const int i = m_params.IndexOfName(name);
    // An empty value removes the entry, with its object when owned; an empty value is never
    // stored.
    if (value.isEmpty()) {
        if (i >= 0) {
            if (OwnsObjects)
                delete m_params.Objects(i);
            m_params.Delete(i);
        }
        return;
    }
    if (i >= 0)
        m_params.SetValueFromIndex(i, value);
    else
        m_params.Add(name + QLatin1Char('=') + value);
}

void TZvObject::SetInt(const QString &name, int value) { SetValue(name, QString::number(value)); }

void TZvObject::SetBool(const QString &name, bool value) { SetValue(name, BoolToText(value, false)); }

// ---------------------------------------------------------------- paths

QString AppPath;
QString AppIniFileName;
QString AppGlobalIniFileName;
QString LogsFolder;
const QString CRLF = QStringLiteral("\r\n");
const QString CRLF2 = QStringLiteral("\r\n\r\n");

// For "/opt/app/tool.bin": AppPath "/opt/app/", AppIniFileName "/opt/app/tool.ini", then
// "/opt/app/Global.ini" and "/opt/app/Logs/".
void ZvGlobalsInitialize(const QString &programFile)
{
    const QFileInfo fi(programFile);
    AppPath = AddTrailingPathDelimiter(fi.absolutePath());
    AppIniFileName = AppPath + fi.completeBaseName() + QStringLiteral(".ini");
    AppGlobalIniFileName = AppPath + QStringLiteral("Global.ini");
    LogsFolder = AppPath + QStringLiteral("Logs/");
}

namespace {
TZvDialog *zvDialog = nullptr;
}

void ZvGlobalsFinalize()
{
    delete zvDialog;
    zvDialog = nullptr;
    AppPath.clear();
    AppIniFileName.clear();
    AppGlobalIniFileName.clear();
    LogsFolder.clear();
}

QString ReadIniString(const QString &fileName, const QString &section, const QString &key, const QString &def)
{
    return SettingText(IniFile(fileName).readString(section, key, def), key, fileName);
}

QString SettingText(const QString &value, const QString &key, const QString &fileName)
{
    // Values up to MaxSettingLength characters pass unchanged.
    if (value.size() <= MaxSettingLength)
        return value;
    // When the last kept character would be the first half of a surrogate pair, one character
    // fewer is kept so no half pair remains.
    const int length = value.at(MaxSettingLength - 1).isHighSurrogate() ? MaxSettingLength - 1 : MaxSettingLength;
    if (ZvLogger)
        ZvLogger->Write(QStringLiteral("Настройка %1 из файла %2 обрезана до %3 символов (было %4)")
                            .arg(key, fileName)
                            .arg(length)
                            .arg(value.size()),
                        6, lmTextFile);
    return value.left(length);
}

// ---------------------------------------------------------------- text helpers

QString AddTrailingPathDelimiter(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString TruncateWithSuffix(const QString &s, int maxLen, const QString &suffix)
{
    // For "abcdef", 4 and "…": "abc…". When maxLen is below the suffix's length, the suffix alone
    // comes back.
    if (s.size() <= maxLen)
        return s;
    if (maxLen < suffix.size())
        return suffix;
    return s.left(maxLen - suffix.size()) + suffix;
}

QString InputExcerpt(const QString &s) { return TruncateWithSuffix(s, 100, QStringLiteral("…")); }

// A 1-based position; 0 when not found, since indexOf's -1 becomes 0, and also for an empty
// subStr.
int PosCI(const QString &subStr, const QString &s, bool ignoreCase)
{
    if (subStr.isEmpty())
        return 0;
    return static_cast<int>(s.indexOf(subStr, 0, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive)) + 1;
}

QStringList SplitString(const QString &delim, const QString &text, int maxParts)
{
    QStringList result;
    if (maxParts < 1)
        return result;
    // An empty delimiter gives the whole text as one part.
    if (delim.isEmpty())
        return {text};
    qsizetype from = 0;
    // The appended delimiter closes the last part: "a,,b" with "," gives "a", "", "b", and empty
    // text gives one empty part. Parts beyond maxParts are dropped, not joined into the last.
    const QString work = text + delim;
    while (from < work.size() && result.size() < maxParts) {
        const qsizetype at = work.indexOf(delim, from);
        if (at < 0) { // the text ended inside a delimiter: the rest is the last part
            result << work.mid(from);
            break;
        }
        result << work.mid(from, at - from);
        from = at + delim.size();
    }
    return result;
}

QString JoinStrings(const QString &sep, const QStringList &items) { return items.join(sep); }

// '*' matches any run of characters, '?' exactly one, others themselves, case-sensitive, and the
// whole text from the 1-based start must be matched. An empty pattern, a start below 1 or past the
// end, and so empty text, give false even for "*".
bool WildcardMatch(const QString &pattern, const QString &text, int start)
{
    if (pattern.isEmpty() || start < 1 || text.size() < start)
        return false;
    if (pattern == QLatin1String("*"))
        return true;
    const qsizetype pn = pattern.size(), tn = text.size();
    // p and t walk pattern and text; s is the pattern index after the latest '*', r the text index
    // just past the literal last found after it, where a failed match resumes.
    qsizetype p = 0, t = start - 1, s = -1, r = -1;
    bool star = false;
    for (;;) {
        if (!star) {
            if (p >= pn) {
                if (t >= tn)
                    return true;
                // Pattern used up with text left: back to the latest star, retrying from r.
                if (s >= 0 && r >= 0) {
                    t = r;
                    p = s;
                    star = true;
                    continue;
                }
                return false;
            }
            const QChar pc = pattern[p];
            if (pc == QLatin1Char('*')) {
                s = ++p;
                star = true;
            } else if (pc == QLatin1Char('?')) {
                if (t >= tn)
                    return false;
                ++t;
                ++p;
            } else {
                if (t >= tn)
                    return false;
                if (text[t] == pc) {
                    ++t;
                    ++p;
                } else if (s >= 0 && r >= 0) {
                    t = r;
                    p = s;
                    star = true;
                } else {
                    return false;
                }
            }
        } else {
            if (p >= pn)
                return true;
            const QChar pc = pattern[p];
            if (pc == QLatin1Char('*')) {
                s = ++p;
            } else if (pc == QLatin1Char('?')) {
                if (t >= tn)
                    return false;
                ++t;
                ++p;
            } else {
                // The next literal after a star is taken at its first occurrence from t. For "*b"
                // on "abab": 'b' at 1 leaves "ab" unmatched, so the search resumes from r = 2,
                // finds 'b' at 3 and returns true.
                const qsizetype at = text.indexOf(pc, t);
                if (at < 0)
                    return false;
                t = at + 1;
                r = t;
                ++p;
                star = false;
            }
        }
    }
}

QString MultiReplace(const QStringList &patterns, const QStringList &replacements, const QString &text,
                     bool ignoreCase, const QString &def)
{
    // Patterns apply in turn to the result so far, so a later pattern sees earlier replacements:
    // patterns "a", "b", replacement "b" only and def "" turn "ab" into "bb" and then "". Empty
    // patterns are skipped.
    QString result = text;
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        const QString &pat = patterns[i];
        if (pat.isEmpty())
            continue;
        const QString &rep = i < replacements.size() ? replacements[i] : def;
        qsizetype at = result.indexOf(pat, 0, cs);
        while (at >= 0) {
            result.replace(at, pat.size(), rep);
            at = result.indexOf(pat, at + rep.size(), cs);
        }
    }
    return result;
}

QString ReplaceWithCRLF(const QString &text, const QString &pattern)
{
    // Every case-insensitive match of pattern becomes CRLF.
    return MultiReplace({pattern}, {CRLF}, text, true, CRLF);
}

QString BoolToText(bool value, bool asWords)
{
    if (asWords)
        return value ? QStringLiteral("True") : QStringLiteral("False");
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

bool IsBetween(double value, double min, double max) { return min <= value && value <= max; }

// Each larger unit is split off only once the smaller one is full, a year counted as 365 days:
// 90061001 ms gives 1 day, 1 h, 1 min, 1 s and 1 ms.
TTimeSpanParts SplitTimeSpan(int64_t ms)
{
    TTimeSpanParts r;
    r.Seconds = ms / 1000;
    r.Millis = ms % 1000;
    if (r.Seconds < 60)
        return r;
    r.Minutes = r.Seconds / 60;
    r.Seconds %= 60;
    if (r.Minutes < 60)
        return r;
    r.Hours = r.Minutes / 60;
    r.Minutes %= 60;
    if (r.Hours < 24)
        return r;
    r.Days = r.Hours / 24;
    r.Hours %= 24;
    if (r.Days < 365)
        return r;
    r.Years = r.Days / 365;
    r.Days %= 365;
    return r;
}

QString TimeSpanToStr(int64_t ms)
{
    const TTimeSpanParts p = SplitTimeSpan(ms);
    auto n = [](int64_t v) { return QString::number(v); };
    // Seconds and milliseconds always appear; larger units start from the largest nonzero one,
    // each smaller one shown even at 0.
    const QString sec = n(p.Seconds) + QLatin1Char(',') + n(p.Millis) + QStringLiteral(" сек.");
    if (p.Years > 0)
        return QStringLiteral("%1 лет %2 дн. %3 ч. %4 мин. ").arg(n(p.Years), n(p.Days), n(p.Hours), n(p.Minutes)) + sec;
    if (p.Days > 0)
        return QStringLiteral("%1 дн. %2 ч. %3 мин. ").arg(n(p.Days), n(p.Hours), n(p.Minutes)) + sec;
    if (p.Hours > 0)
        return QStringLiteral("%1 ч. %2 мин. ").arg(n(p.Hours), n(p.Minutes)) + sec;
    if (p.Minutes > 0)
        return QStringLiteral("%1 мин. ").arg(n(p.Minutes)) + sec;
    return sec;
}

// ---------------------------------------------------------------- file search

namespace {
// Directories get faDirectory, everything else faArchive; a dot name other than "." and ".." is
// hidden, and an unwritable entry read-only. faSysFile and faVolumeID are never set.
int attributesOf(const QFileInfo &fi)
{
    int a = 0;
    if (fi.isDir())
        a |= faDirectory;
    else
        a |= faArchive;
    const QString name = fi.fileName();
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String(".."))
        a |= faHidden;
    if (!fi.isWritable())
        a |= faReadOnly;
    return a;
}

// One folder searched the way the system's search does: "." and ".." included,
// entries with a hidden, system, volume or directory attribute only when asked for.
std::vector<TSearchRec> searchFolder(const QString &folder, const QString &namePattern, int attrSet)
{
    std::vector<TSearchRec> out;
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!dir.exists())
        return out;
    dir.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System);
    dir.setNameFilters({namePattern});
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    const QFileInfoList entries = dir.entryInfoList();
    for (const QFileInfo &fi : entries) {
        const int a = attributesOf(fi);
        // Each special attribute an entry has must be in attrSet: with attrSet faDirectory, a
        // hidden folder is skipped.
        const int special = a & (faHidden | faSysFile | faVolumeID | faDirectory);
        if ((special & attrSet) != special)
            continue;
        out.push_back(TSearchRec{fi.fileName(), a, fi.isDir() ? 0 : fi.size()});
    }
    return out;
}
} // namespace

bool FindFiles(const QString &mask, int attr, QStringList *list, uint8_t attrMode, int options,
               const QString &folderPattern, const TFindFilesFilter &filter)
{
    Q_ASSERT(list);
    if (!list)
        return true;
    const qsizetype cut = mask.lastIndexOf(QLatin1Char('/'));
    const QString folderPart = mask.left(cut + 1);
    const QString namePart = mask.mid(cut + 1);
    QStringList folders{folderPart};
    // Modes 1 and 3 let special entries through only when attr has their attributes; the other
    // modes pass every entry on to the test below.
    const int attrSet = (attrMode == 1 || attrMode == 3) ? attr : faAnyFile;
    // folders grows while it is walked, so each subfolder found is searched in turn, breadth
    // first.
    if (options & ffSubFolders)
        for (qsizetype i = 0; i < folders.size(); ++i)
            for (const TSearchRec &rec : searchFolder(folders[i], QStringLiteral("*"), faAnyFile))
                if ((rec.Attr & faDirectory) && rec.Name != QLatin1String(".") && rec.Name != QLatin1String("..") &&
                    !QFileInfo(folders[i] + rec.Name).isSymLink()) // a link may lead back up: a loop
                    folders << folders[i] + rec.Name + QLatin1Char('/');
    for (const QString &f : std::as_const(folders)) {
        if ((options & ffFolderPattern) && !WildcardMatch(folderPattern, f, 1))
            continue;
        for (const TSearchRec &rec : searchFolder(f, namePart, attrSet)) {
            bool take = false;
            // 0 takes all; 1 exactly attr; 2 entries having all of attr's bits; 3 entries with no
            // bit outside attr; 4 what the filter accepts, none without one; any other mode
            // nothing.
            switch (attrMode) {
            case 0: take = true; break;
            case 1: take = rec.Attr == attr; break;
            case 2: take = (rec.Attr & attr) == attr; break;
            case 3: take = (rec.Attr & ~attr) == 0; break;
            case 4: take = filter && filter(attr, rec); break;
            default: break;
            }
            if (take)
                list->append((options & ffFullPath) ? f + rec.Name : rec.Name);
        }
    }
    return true;
}

void ShellRun(QWidget *, const QString &, const QString &fileName, const QString &, int)
{
    // A bare path is taken as a local file relative to the current directory. Local files open
    // only when OpenableDocumentPath names one; web links open, mail links unless
    // MailAsksForAttachment; other schemes do nothing.
    const QUrl url = QUrl::fromUserInput(fileName, QDir::currentPath(), QUrl::AssumeLocalFile);
    const QString scheme = url.scheme().toLower();
    if (url.isLocalFile()) {
        const QString document = OpenableDocumentPath(url.toLocalFile());
        if (!document.isEmpty())
            OpenLinkOnDesktop(QUrl::fromLocalFile(document));
    } else if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
               (scheme == QLatin1String("mailto") && !MailAsksForAttachment(fileName))) {
        OpenLinkOnDesktop(url);
    }
}

// ---------------------------------------------------------------- window helpers

bool IsWow64() { return false; }

void SetStayOnTop(QWidget *wnd, bool onTop)
{
    if (!wnd)
        return;
    Qt::WindowFlags flags = wnd->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (flags == wnd->windowFlags())
        return;
    if (QWindow *native = wnd->windowHandle()) {
        // Told to the window system in place: re-creating the window would take the
        // activation and the keyboard focus away from it.
        wnd->overrideWindowFlags(flags);
        native->setFlags(flags);
        return;
    }
    wnd->setWindowFlags(flags);
}

void BringAppToFront()
{
    // The window to raise: the active modal one, then the active one, then the first top-level
    // window that is visible or minimized.
    QWidget *w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    if (!w) {
        const auto tops = QApplication::topLevelWidgets();
        for (QWidget *t : tops)
            if (t->isVisible() || t->isMinimized()) {
                w = t;
                break;
            }
    }
    if (!w)
        return;
    if (w->isMinimized())
        w->showNormal();
    w->raise();
    w->activateWindow();
}

// The desktops of this system have no application window whose style could change.
void SetAppToolWindow() {}
void ToggleAppToolWindow() {}

void CenterInRect(QWidget *control, const QRect &rect)
{
    // Only rect's size counts, not its position: for a 200 by 100 rect and a 50 by 20 control, the
    // control moves to (75, 40).
    control->move((RectWidth(rect) - control->width()) / 2, (RectHeight(rect) - control->height()) / 2);
}

int RectWidth(const QRect &rect) { return qAbs(rect.width()); }
int RectHeight(const QRect &rect) { return qAbs(rect.height()); }

void EnableAction(QAction *action, bool value, bool alsoVisible)
{
    action->setEnabled(value);
    if (alsoVisible)
        action->setVisible(value);
}

// ---------------------------------------------------------------- message box

TZvDialog *ZvDialog()
{
    if (!zvDialog)
        zvDialog = new TZvDialog;
    return zvDialog;
}

QString TZvDialog::Caption(TMsgDlgType dlgType)
{
    switch (dlgType) {
    case mtWarning: return QStringLiteral("Внимание");
    case mtError: return QStringLiteral("Ошибка");
    case mtInformation: return QStringLiteral("Информация");
    case mtConfirmation: return QStringLiteral("Подтверждение");
    case mtCustom: break;
    }
    return MsgDlgCaption(mtCustom);
}

QPoint TZvDialog::MousePlacement(const QPoint &pointer, const QSize &window, const QSize &workArea)
{
    // Centres the window on the pointer along one axis, kept inside 0 to area: pointer 100 and
    // width 400 in 1920 give 0; pointer 1900 gives 1700, pushed back to 1520.
    auto place = [](int p, int size, int area) {
        const int x = p - size / 2;
        if (x + size > area)
            return area - size;
        return x < 0 ? 0 : x;
    };
    return {place(pointer.x(), window.width(), workArea.width()),
            place(pointer.y(), window.height(), workArea.height())};
}

int TZvDialog::Execute(const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, const QString &checkCaption,
                       bool initiallyChecked, int autoCloseSeconds, bool centerOnMouse)
{
    CheckResult = false;
    // When an answerer is registered no window is shown: the answer gives the result, and
    // CheckResult is taken from it only when a check box was asked for.
    if (const MessageBoxAnswerer &answer = CurrentMessageBoxAnswerer()) {
        const MessageBoxAnswer a = answer({.Caption = Caption(dlgType),
                                           .Text = msg,
                                           .Type = dlgType,
                                           .Buttons = buttons,
                                           .CheckCaption = checkCaption,
                                           .Checked = initiallyChecked,
                                           .AutoCloseSeconds = autoCloseSeconds,
                                           .Default = DefaultButtonOf(buttons)});
        CheckResult = !checkCaption.isEmpty() && a.Checked;
        return a.Result;
    }

    // A box opened while another is open (from a timer, say) keeps the outer box's state.
    struct State {
        MessageDialogWindow *window;
        QCheckBox *checkBox;
        int countdown;
        QString checkCaption, windowCaption;
    };
    // Saved here and put back by Restore's destructor on every way out of the method, exceptions
    // included, so the outer box's Tick again finds its own window and count.
    const State outer{m_window, m_checkBox, m_countdown, m_checkCaption, m_windowCaption};
    std::unique_ptr<MessageDialogWindow> window(CreateMessageDialog(msg, dlgType, buttons));
    m_window = window.get();
    m_checkBox = nullptr;
    m_countdown = 0;
    struct Restore {
        TZvDialog *self;
        const State &s;
        ~Restore()
        {
            self->m_window = s.window;
            self->m_checkBox = s.checkBox;
            self->m_countdown = s.countdown;
            self->m_checkCaption = s.checkCaption;
            self->m_windowCaption = s.windowCaption;
        }
    } restore{this, outer};

    window->setWindowTitle(Caption(dlgType));
    m_windowCaption = window->windowTitle();
    m_checkCaption.clear();
    if (!checkCaption.isEmpty()) {
        m_checkBox = new QCheckBox(checkCaption);
        m_checkBox->setObjectName(QStringLiteral("CheckBox"));
        m_checkBox->setChecked(initiallyChecked);
        window->AddBottomWidget(m_checkBox);
        m_checkCaption = checkCaption;
    }
    if (autoCloseSeconds > 0) {
        // Tick runs at once to show the full count, then every second from the timer, which the
        // window owns and destroys with itself.
        m_countdown = autoCloseSeconds;
        auto *timer = new QTimer(window.get());
        timer->setObjectName(QStringLiteral("CountdownTimer"));
        timer->setInterval(1000);
        QObject::connect(timer, &QTimer::timeout, window.get(), [this] { Tick(); });
        Tick();
        timer->start();
    }
    if (centerOnMouse) {
        window->adjustSize();
        const QPoint pointer = QCursor::pos();
        QScreen *screen = QGuiApplication::screenAt(pointer);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            window->move(MousePlacement(pointer, window->size(), screen->availableGeometry().size()));
    }
    const int result = window->exec();
    if (m_checkBox)
        CheckResult = m_checkBox->isChecked();
    return result;
}

int TZvDialog::ShowMessage(const QString &msg) { return Execute(msg, mtCustom, mbOK); }

void TZvDialog::ShowFmt(const QString &fmt, const QVariantList &args) { ShowMessage(TextFormat::format(fmt, args)); }

void TZvDialog::Tick()
{
    if (!m_window)
        return;
    // With 3 seconds the count shows 3 on opening, then 2 and 1 a second apart; the fourth tick,
    // at 3 seconds, closes the box with mrCancel.
    if (m_countdown <= 0) {
        m_window->done(mrCancel);
        return;
    }
    // The count goes into the check box's caption when there is one, otherwise into the window
    // title.
    if (m_checkBox)
        m_checkBox->setText(TextFormat::format(QStringLiteral("%s (%d)"), {m_checkCaption, m_countdown}));
    else
        m_window->setWindowTitle(TextFormat::format(QStringLiteral("%s (%d)"), {m_windowCaption, m_countdown}));
    --m_countdown;
}
