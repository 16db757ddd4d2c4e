#pragma once
// Editing aids of the document pages: typographic characters on keys, web
// addresses turned into links as they are typed, and the hyperlink look.
#include <QChar>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QUrl>

#include <functional>

class PageEditor;
class QKeyEvent;
class QWidget;
class RichDocument;

namespace RvEditingAids {

// The character a typographic key gives at the caret of doc, or a null QChar:
// Ctrl+2 an opening guillemet at the start of a text item or after a blank or a
// no-break space, else a closing one; Ctrl with the keypad minus an en dash;
// Ctrl+Shift+Space a no-break space.
QChar TypographicChar(RichDocument &doc, int key, Qt::KeyboardModifiers mods);

// Sends text to the editor as typed keys: it takes the caret's style and undoes
// as typing does.
void TypeText(QWidget *editor, const QString &text);

// Keys that end an address: Enter, TAB, blank, "," and ";".
bool EndsAddress(const QKeyEvent *e);

// The target of an address as typed ("www.x.ru" -> "http://www.x.ru"); empty
// when the text is no web address.
QString AddressTarget(const QString &text);

// The look of a hyperlink on top of a run's format.
QTextCharFormat HyperlinkFormat(const QTextCharFormat &base, const QString &target);

// The whole link that ends or starts at pos, or holds it (runs of one target in
// its paragraph), selected; a null cursor when none touches pos.
QTextCursor LinkAt(QTextDocument *doc, int pos);

// Turns the address just typed before the caret into a hyperlink and ends the
// hyperlink at the caret, so that what follows is plain. True when one was made.
bool DetectHyperlink(PageEditor *editor);

// How a link's target is opened.
struct TLinkOpening {
    enum TKind {
        Open,   // a web or mail address: at once
        Ask,    // a file on this computer: only after a question naming it
        Refuse, // anything else: a warning naming the target
    } Kind = Refuse;
    QUrl Url;     // what the desktop is given (Open and Ask)
    QString Shown; // the file's real path in the question
};
// http, https and ftp with a host and mailto with an address (not asking for an
// attachment) open; file: URLs and absolute or relative paths naming a document
// (OpenableDocumentPath) are asked about by the document's real path; programs,
// scripts, other files, drive and share paths, other schemes, addresses without
// host and "#bookmark" are refused.
TLinkOpening LinkOpeningOf(const QString &target);

// Gives a URL to the desktop; true when it took it. Tests set their own;
// returns the one set before.
using TUrlOpener = std::function<bool(const QUrl &)>;
TUrlOpener SetUrlOpener(TUrlOpener opener);
// Opens a link's target by its kind: asks (Enter answers «Нет»), warns or
// reports a desktop that could not open it. True when the desktop took it.
bool OpenLink(const QString &target);

// Puts text at the caret as typed text, in a selection's place (a cell's caret
// types into that cell).
void InsertTyped(PageEditor *editor, const QString &text);

} // namespace RvEditingAids
