#pragma once
// What may be handed to the desktop to open: documents only, never a program.
#include <QString>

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
