#pragma once
// Editors that accept no more text than a database column holds.
#include <QMetaObject>
#include <QString>

class QPlainTextEdit;

// Characters a text takes when stored: a line break is stored as CR LF (two),
// a character beyond the 16-bit range as one.
int StoredLength(const QString &text);

// From now on the editor keeps its text within maxStored stored characters:
// of what is typed or pasted, the part beyond the limit is dropped. A text
// already longer stays whole; it may shrink but not grow. Disconnecting the
// returned connection lifts the limit (to load a text, say).
QMetaObject::Connection LimitStoredLength(QPlainTextEdit *edit, int maxStored);
