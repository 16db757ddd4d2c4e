#pragma once
// RTF reader: what word processors write, into the document model.
//
// The text goes through the font's character set (\fcharset) or the document's
// code page (\ansicpg), \uN with \ucN; character and paragraph properties become
// text and paragraph styles, added to the document's styles only when no style of
// the same look exists. Tables (rows with their own \cellx sets, merges both ways,
// nested tables), PNG and JPEG pictures (other pictures become empty placeholders),
// HYPERLINK fields (links: the item's tag is the target), lists and the page set-up
// are kept; unknown {\* ...} destinations, headers, footers and notes are skipped.
//
// Damaged input (truncated, unbalanced braces, huge \binN, deep nesting) gives the
// best-effort document; only input that is not RTF at all fails.
#include <QByteArray>
#include <QString>

class RichDocument;

namespace RtfReader {

bool isRtf(const QByteArray &bytes);
// Replaces the document's content; on failure the document stays as it was.
bool read(const QByteArray &bytes, RichDocument &doc, QString *error = nullptr);

}
