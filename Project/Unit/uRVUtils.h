#pragma once
// Small operations on rich-text documents shared by the generator and the
// template chooser.
#include "RichText/RichDocument.h"

#include <QByteArray>

// Clears the view and loads a document from Stream: the native stream, else RTF,
// else plain text. False when a native stream or RTF could not be read.
bool LoadStreamToView(RichDocument &View, const QByteArray &Stream, bool Format);
// Loads RTF into the document (its styles are merged into the document's own).
bool LoadRtf(RichDocument &View, const QByteArray &Bytes);

// Joins item Index (IndexIsFirst) or the item after it to the line before, then
// normalises Data. False, with Data unchanged, when no join is possible.
bool JoinParagraphAt(const RichData &Data, int Index, bool IndexIsFirst);

// Merges neighbouring text items of one paragraph with the same text style and
// tag, in Data and all its tables' cells.
void NormalizeRichData(const RichData &Data);

void MoveCaretToEnd(RichDocument &Editor);

// Searches What downward from document position From, ignoring letter case; the
// match must lie inside one text item (table cells included) and, when Within is
// a valid list, inside that list's range. Selects the match; False when none.
bool FindText(RichDocument &Doc, const QString &What, int From, const RichData &Within = RichData());
