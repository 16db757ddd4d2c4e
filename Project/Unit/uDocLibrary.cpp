/*
 * Builds the library's folder and file names from page and plan element titles, checks them
 * against the path limits, and saves and loads pages as RTF files there, reporting each failure in
 * a message box. SaveToLibrary runs its steps in order: the folder path check, the full path
 * check, containment under the library root, folder creation, the overwrite question, then the
 * write. Showing a file or the library first tries a replaceable file-manager sender on the
 * session bus and falls back to a replaceable folder opener. Both live in function-local statics
 * that the Set functions swap and return.
 */
#include "uDocLibrary.h"

#include "Dialogs/MessageDialog.h"
#include "Files/DesktopOpening.h"
#include "Files/WholeFile.h"
#include "RichText/PageEditor.h"
#include "RichText/RichDocument.h"
#include "RichText/RichIO.h"
#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"
#include "uDocGeneration.h"
#include "uHelpStrings.h"
#include "uZvGlobals.h"
#include "uZvLogger.h"
#include "uZvRVUtils.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>

namespace {
// Limit of a whole library path, compared with the QString length, so a Cyrillic letter counts
// once here but twice against kMaxNameBytes.
constexpr int kMaxPath = 255;
constexpr int kMaxNameBytes = 255; // one file or folder name, in the file system's encoding
// collectTitle stops taking items once the title is over 50 characters, but one item can add a
// long text at once, so GetDocumentTitle still cuts the result to 100.
constexpr int kTitleEnough = 50;
constexpr int kTitleMax = 100;

// Appends item texts in order and descends into tables row by row, cell by cell, recursing for
// tables nested in cells. Every loop tests the length first, so once out holds more than 50
// characters no further item, row or cell is visited.
void collectTitle(const RichData &Data, QString &out)
{
    for (int i = 0; i < Data.count() && out.size() <= kTitleEnough; ++i) {
        if (Data.kind(i) != RichItemKind::Table) {
            out += Data.text(i); // a picture or a break has no name
            continue;
        }
        const RichTable t = Data.table(i);
        for (int r = 0; r < t.rows() && out.size() <= kTitleEnough; ++r)
            for (int c = 0; c < t.cols() && out.size() <= kTitleEnough; ++c) {
                const RichData cell = t.cell(r, c); // invalid where a merged cell covers it
                if (cell.isValid())
                    collectTitle(cell, out);
            }
    }
}

// Without a global logger the text is dropped.
void logFailure(const QString &Text)
{
    if (ZvLogger)
        ZvLogger->Write(Text, 7, lmTextFile);
}

// The trim test of SanitizeFileName: only the space and control characters, so other white space
// such as a non-breaking space stays at the ends.
bool isBlankOrControl(QChar c) { return c == QLatin1Char(' ') || c.category() == QChar::Other_Control; }

// The default sender blocks on the session bus for up to 5000 ms and counts only a normal reply as
// success. An error reply or a timeout therefore makes the caller fall back to opening the folder.
TFileManagerSender &fileManagerSender()
{
    static TFileManagerSender sender = [](const TFileManagerRequest &r) {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(FileManagerMessage(r), QDBus::Block, 5000);
        return reply.type() == QDBusMessage::ReplyMessage;
    };
    return sender;
}

// Every failure is logged, but the caller's Failed callback runs only for failures not marked
// Late, so a late failure reaches the log and not the user.
TFolderOpener &folderOpener()
{
    static TFolderOpener opener = [](const QString &folder, const std::function<void()> &failed) {
        OpenOnDesktop(QUrl::fromLocalFile(folder), [folder, failed](const TDesktopOpenFailure &f) {
            logFailure(QStringLiteral("Папка не открыта (%1): %2").arg(f.Detail, folder));
            if (failed && !f.Late)
                failed();
        });
    };
    return opener;
}

void reportFolderNotOpened(const QString &Folder)
{
    MessageDlg(QStringLiteral("Не удалось открыть папку библиотеки:\r\n") + Folder, mtError, mbOK);
}

// The folder opened, a failure reported.
void openFolder(const QString &Folder)
{
    // An opener set to empty through SetFolderOpener counts as a failure at once.
    if (!folderOpener()) {
        reportFolderNotOpened(Folder);
        return;
    }
    folderOpener()(Folder, [Folder] { reportFolderNotOpened(Folder); });
}
} // namespace

QString LibraryRoot() { return AppPath + QStringLiteral("Библиотека/"); }

QString GetDocumentTitle(const RichData &Data)
{
    QString title;
    collectTitle(Data, title);
    return title.left(kTitleMax);
}

// The title is sanitised here only to test for emptiness. SafeFileName repeats the sanitising,
// which leaves an already sanitised name unchanged, and turns a dots-only title such as "..." into
// "_", giving "_.rtf".
QString ProposedDocumentName(RichDocument &Doc)
{
    const QString name = SanitizeFileName(GetDocumentTitle(Doc.root()));
    return name.isEmpty() ? QStringLiteral("Документ1.rtf") : SafeFileName(name) + QStringLiteral(".rtf");
}

// Each forbidden or control character is replaced with a space in place, then the ends are trimmed
// by index. For example, " a:b\t" becomes " a b " and then "a b"; inner spaces stay.
QString SanitizeFileName(const QString &Text)
{
    QString s = Text;
    for (QChar &c : s)
        if (QStringLiteral("\\/:*?\"><|").contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    int from = 0, to = int(s.size());
    while (from < to && isBlankOrControl(s[from]))
        ++from;
    while (to > from && isBlankOrControl(s[to - 1]))
        --to;
    return s.mid(from, to - from);
}

// Any character other than a dot keeps the name as it is. Only an empty result, or one made of
// dots alone (which would name the folder itself or its parent), becomes "_".
QString SafeFileName(const QString &Text)
{
    const QString s = SanitizeFileName(Text);
    for (QChar c : s)
        if (c != QLatin1Char('.'))
            return s;
    return QStringLiteral("_"); // empty, "." or ".."
}

// The test finds ".rtf" anywhere and case-sensitively, so "a.rtf.old" stays as it is and "a.RTF"
// becomes "a.RTF.rtf".
QString LibraryFileName(const QString &Name)
{
    QString file = SafeFileName(Name);
    if (!file.contains(QLatin1String(".rtf")))
        file += QStringLiteral(".rtf");
    return file;
}

// Every title and the tab caption pass through SafeFileName, so none holds a slash or is "..".
// Titles {"A","B"} with tab "T" give root + "A/B/T/Документы/".
QString TLibraryTarget::Folder() const
{
    QString folder = LibraryRoot();
    for (const QString &t : ElementTitles)
        folder += SafeFileName(t) + QLatin1Char('/');
    return folder + SafeFileName(TabCaption) + QStringLiteral("/Документы/");
}

// Checks the character count first, then each name between slashes in order, measured in
// QFile::encodeName bytes, and reports the first name that is too long. A trailing slash leaves an
// empty last name, so a folder path never reports IsFileName.
TLibraryPathLimit LibraryPathLimit(const QString &Path)
{
    if (Path.size() > kMaxPath)
        return {TLibraryPathLimit::Characters, {}, false};
    const QStringList names = Path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < names.size(); ++i)
        if (QFile::encodeName(names[i]).size() > kMaxNameBytes)
            return {TLibraryPathLimit::NameBytes, names[i], i == names.size() - 1};
    return {};
}

bool LibraryPathFits(const QString &Path) { return LibraryPathLimit(Path).Kind == TLibraryPathLimit::None; }

bool CheckLibraryPathLength(const QString &Path, const QString &HelpText)
{
    if (LibraryPathFits(Path))
        return true;
    MessageDlg(HelpText, mtConfirmation, mbOK);
    return false;
}

// Seven values are always passed. The over-long name and its file-or-folder flag are appended only
// when CheckedPath fails on a name's bytes. For the folder check, FullPath is the folder plus the
// proposed name, not the path being checked.
QString LibraryPathHelp(const TLibraryTarget &Target, const QString &FullPath, const QString &FileName,
                        const QString &CheckedPath)
{
    QVariantList values{FullPath, AppPath, Target.Level1Title, Target.Level2Title, Target.Level3Title,
                        Target.TabCaption, FileName};
    if (const TLibraryPathLimit limit = LibraryPathLimit(CheckedPath); limit.Kind == TLibraryPathLimit::NameBytes)
        values << limit.Name << limit.IsFileName;
    return TPathLengthHelpStr(values).GetHelpText();
}

QString SaveToLibrary(RichDocument &Doc, const TLibraryTarget &Target, const QString &ConfirmedName)
{
    // The folder is checked with the proposed name before ConfirmedName is used, so a folder path
    // that is already too long is reported whatever name the user confirmed.
    const QString folder = Target.Folder();
    const QString proposed = ProposedDocumentName(Doc);
    if (!CheckLibraryPathLength(folder, LibraryPathHelp(Target, folder + proposed, proposed, folder)))
        return QString();
    const QString file = LibraryFileName(ConfirmedName);
    const QString path = folder + file;
    if (!CheckLibraryPathLength(path, LibraryPathHelp(Target, path, file, path)))
        return QString();
    // Every name is one safe component: the file lies inside the library.
    const QString root = QDir::cleanPath(LibraryRoot()) + QLatin1Char('/');
    if (!QDir::cleanPath(path).startsWith(root)) {
        MessageDlg(QStringLiteral("Не удалось сохранить документ в библиотеку"), mtError, mbOK);
        return QString();
    }
    // errno is cleared before mkpath and copied right after it, before another call can change it.
    // The copy feeds both the log line and the failure cause.
    errno = 0;
    if (!QDir().mkpath(folder)) {
        const int failure = errno;
        logFailure(QStringLiteral("Не удалось создать папку ") + folder + QStringLiteral(": ") +
                   QString::fromLocal8Bit(std::strerror(failure)));
        MessageDlg(FailureText(QStringLiteral("Не удалось создать структуру каталогов для библиотеки"),
                               FailureCauseOfErrno(failure)),
                   mtError, mbOK);
        return QString();
    }
    // Any answer other than Yes, including closing the box, keeps the existing file and saves
    // nothing.
    if (QFileInfo::exists(path) &&
        MessageDlg(QStringLiteral("Документ с данным именем уже существует в библиотеке. Хотите его заменить?"),
                   mtConfirmation, mbYes | mbCancel) != mrYes)
        return QString();
    QString error;
    TFailureCause cause = TFailureCause::Unknown;
    // The whole RTF is produced in memory first. The write returns both a text for the log and a
    // cause for the message.
    if (!WriteWholeFile(path, RtfWriter::write(Doc), &error, &cause)) {
        logFailure(error);
        MessageDlg(FailureText(QStringLiteral("Не удалось сохранить документ в библиотеку"), cause), mtError, mbOK);
        return QString();
    }
    return path;
}

bool LoadFromLibrary(PageEditor *Page, const QString &FileName)
{
    // Reading into a scratch document leaves the page untouched on any failure. Only a complete
    // read is copied in, replacing all of the page's text.
    RichDocument scratch;
    SetupRVReadModes(scratch);
    QByteArray bytes;
    QString error;
    // The error text is added only when the file read supplied one, so an RTF parse failure shows
    // the file name alone.
    if (!ReadWholeFile(FileName, bytes, &error) || !RtfReader::read(bytes, scratch)) {
        MessageDlg(QStringLiteral("Не удалось загрузить документ из библиотеки:\r\n") + FileName +
                       (error.isEmpty() ? QString() : QStringLiteral("\r\n") + error),
                   mtError, mbOK);
        return false;
    }
    CopyDocument(scratch, Page, true);
    Page->setModified(true);
    return true;
}

// ---------------------------------------------------------------- file manager

QDBusMessage FileManagerMessage(const TFileManagerRequest &Request)
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), Request.Method);
    // The FileManager1 methods take a URI list and a start-up id; an empty id is sent.
    m << Request.Uris << QString(); // the start-up id
    return m;
}

TFileManagerSender SetFileManagerSender(TFileManagerSender Sender)
{
    // The old sender is moved out before the new one is assigned, so it can be returned. An empty
    // sender makes every show request fall back to the folder opener.
    TFileManagerSender previous = std::move(fileManagerSender());
    fileManagerSender() = std::move(Sender);
    return previous;
}

TFolderOpener SetFolderOpener(TFolderOpener Opener)
{
    // Same swap as SetFileManagerSender; an empty opener makes openFolder report a failure at
    // once.
    TFolderOpener previous = std::move(folderOpener());
    folderOpener() = std::move(Opener);
    return previous;
}

int RunningFolderOpeners() { return RunningDesktopOpeners(); }

void ShowInFileManager(const QString &FileName)
{
    // The file URL is fully encoded, so spaces and non-Latin names survive in the bus message. If
    // the request fails, the file's folder is opened instead, without selecting the file.
    const TFileManagerRequest r{QStringLiteral("ShowItems"), {QUrl::fromLocalFile(FileName).toString(QUrl::FullyEncoded)}};
    if (!fileManagerSender() || !fileManagerSender()(r))
        openFolder(QFileInfo(FileName).absolutePath());
}

void ShowLibrary()
{
    // cleanPath drops the trailing slash. The folder is created first so that there is always one
    // to show or open.
    const QString folder = QDir::cleanPath(LibraryRoot());
    if (!QDir().mkpath(folder)) {
        MessageDlg(QStringLiteral("Не удалось создать папку библиотеки:\r\n") + folder, mtError, mbOK);
        return;
    }
    const TFileManagerRequest r{QStringLiteral("ShowFolders"), {QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)}};
    if (!fileManagerSender() || !fileManagerSender()(r))
        openFolder(folder);
}
