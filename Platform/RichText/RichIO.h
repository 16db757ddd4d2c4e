#pragma once
// Loading and saving whole documents: the general loader (native stream, then
// RTF, then plain text), plain text in and out, and HTML export.
#include "Files/FailureCause.h"

#include <QByteArray>
#include <QString>

class RichDocument;

namespace RichIO {

enum class Format { Native, Rtf, Text };

// Replaces the document's content: the native stream when the bytes carry its
// header, RTF when they start as RTF, else plain text. A native stream or RTF
// that cannot be read fails and leaves the document as it was.
bool load(const QByteArray &bytes, RichDocument &doc, Format *format = nullptr, QString *error = nullptr);
bool loadFile(const QString &path, RichDocument &doc, QString *error = nullptr);

// Plain text: UTF-16 with or without byte-order mark, UTF-8, else Windows-1251.
QString decodeText(const QByteArray &bytes);
// One paragraph of text style 0 and paragraph style 0 per line.
void setPlainText(RichDocument &doc, const QString &text);
// Paragraphs end with CR LF; table cells are separated by TAB, rows are lines.
QString plainText(RichDocument &doc);
QByteArray saveText(RichDocument &doc);        // Windows-1251
bool saveTextFile(const QString &path, RichDocument &doc, QString *error = nullptr, TFailureCause *cause = nullptr);

// HTML (UTF-8) with its pictures written beside it, in the folder "<name>_files".
QString toHtml(RichDocument &doc, const QString &pictureFolder, QList<QPair<QString, QByteArray>> *pictures);
bool exportHtml(const QString &path, RichDocument &doc, QString *error = nullptr, TFailureCause *cause = nullptr);

}
