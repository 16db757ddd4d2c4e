#pragma once
// What may be handed to the desktop to open: documents only, never a program.
#include <QString>
#include <QUrl>

#include <functional>

// A name of a document kind: pdf, rtf, txt, htm, office files, pictures.
bool IsDocumentName(const QString &Name);
// The real path of a document that may be handed to the desktop: a regular, not
// executable file, its name as asked for and its real name (symbolic links
// followed) both of a document kind; empty otherwise.
QString OpenableDocumentPath(const QString &Path);
// A mail address that asks the mail program to attach a file, however it is
// written: "attach…" as a parameter name, in any case, percent-encoded, after
// "?", "&" or ";".
bool MailAsksForAttachment(const QString &Mailto);

// Why the desktop did not open a target.
struct TDesktopOpenFailure {
    QString Detail;         // the opener program and what became of it, for the run log
    bool NoProgram = false; // no opener, or no program on the computer takes such a target
    bool Late = false;      // after a minute: the end of the program it started rather than the target's
};
// Hands Target to the desktop's opener program as one argument, never a command
// line, and returns at once. Its exit status decides: Failed is called when the
// opener cannot be started, is killed or ends with an error.
void OpenOnDesktop(const QUrl &Target, std::function<void(const TDesktopOpenFailure &)> Failed);
// Openers started and not yet ended.
int RunningDesktopOpeners();
// Opens a web or file link; one that nothing opens is told in an error box:
// "Не удалось открыть ссылку:", the link, and the cause on the next line.
void OpenLinkOnDesktop(const QUrl &Link);
