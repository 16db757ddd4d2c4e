#pragma once
// The document library: RTF files under the program folder's "Библиотека/", in
// folders named after the work programme (or the chosen plan elements) and the
// page's tab. Names, checks and file operations; the window adds the dialogs.
#include <QString>
#include <QStringList>

#include <functional>

class PageEditor;
class QDBusMessage;
class RichData;
class RichDocument;

// The library root: AppPath + "Библиотека/".
QString LibraryRoot();

// The proposed name's text: the items in order, table cells row by row, until
// more than 50 characters are collected; at most 100 characters.
QString GetDocumentTitle(const RichData &Data);
// The proposed file name of a page: its title, made safe, with ".rtf";
// "Документ1.rtf" when the page has no text.
QString ProposedDocumentName(RichDocument &Doc);

// A title made fit for a file name: the characters \ / : * ? " > < | and control
// characters become blanks, leading and trailing blanks go.
QString SanitizeFileName(const QString &Text);
// One safe file or folder name: sanitised, and "_" for an empty name or one of
// dots only, so that no name leaves its folder.
QString SafeFileName(const QString &Text);
// The confirmed name made safe, with ".rtf" appended unless it holds ".rtf".
QString LibraryFileName(const QString &Name);

// What a library save needs to know of the page.
struct TLibraryTarget {
    QStringList ElementTitles; // one folder per title, in order
    QString TabCaption;
    QString Level1Title, Level2Title, Level3Title; // for the long-path explanation
    // Root + element folders + tab folder + "Документы/".
    QString Folder() const;
};

// At most 255 characters, and no name in it longer than 255 bytes in the file
// system's encoding (a Cyrillic letter takes two).
bool LibraryPathFits(const QString &Path);
// Which limit a library path meets first: its 255 characters, or the 255 bytes
// of one name in it (a path ending in "/" holds folder names only, else its
// last name is the file's).
struct TLibraryPathLimit {
    enum TKind { None, Characters, NameBytes } Kind = None;
    QString Name;            // the name over 255 bytes
    bool IsFileName = false; // it is the file's name, not a folder's
};
TLibraryPathLimit LibraryPathLimit(const QString &Path);
// A path that fits passes; another shows Help and fails.
bool CheckLibraryPathLength(const QString &Path, const QString &HelpText);
// The long-path explanation for the document's full path and file name, naming
// the limit that CheckedPath meets.
QString LibraryPathHelp(const TLibraryTarget &Target, const QString &FullPath, const QString &FileName,
                        const QString &CheckedPath);

// Saves the document as RTF under Target with the confirmed name: both length
// checks, the folder, the overwrite question, the file. Reports each failure;
// returns the saved file's path, empty when nothing was saved.
QString SaveToLibrary(RichDocument &Doc, const TLibraryTarget &Target, const QString &ConfirmedName);

// Reads an RTF file into a scratch document and, only when that succeeds,
// replaces the page's text with it as one undoable edit (the page is then
// modified). Reports a failure; the page is then as it was.
bool LoadFromLibrary(PageEditor *Page, const QString &FileName);

// ---------------------------------------------------------------- file manager

// One request to the desktop's file manager (org.freedesktop.FileManager1).
struct TFileManagerRequest {
    QString Method;   // "ShowItems" or "ShowFolders"
    QStringList Uris; // file URLs
};
// Sends a request; true when the file manager took it. The default one calls
// the session bus; tests set their own. Returns the one set before.
using TFileManagerSender = std::function<bool(const TFileManagerRequest &)>;
// The session-bus call of a request.
QDBusMessage FileManagerMessage(const TFileManagerRequest &Request);
TFileManagerSender SetFileManagerSender(TFileManagerSender Sender);
// Opens a folder in the desktop's file manager; Failed runs when that cannot be
// done, at once or later. The default one runs "xdg-open" with the folder's URL
// without waiting for it: Failed runs when it cannot start or, within a minute,
// ends with an error (without a file manager it says so only on its error
// stream). Tests set their own. Returns the one set before.
using TFolderOpener = std::function<void(const QString &Folder, const std::function<void()> &Failed)>;
TFolderOpener SetFolderOpener(TFolderOpener Opener);
// Opener programs started and not ended yet.
int RunningFolderOpeners();

// The file selected in its folder, else the folder opened; a failure is reported.
void ShowInFileManager(const QString &FileName);
// The library folder, created first when missing; a failure is reported.
void ShowLibrary();
