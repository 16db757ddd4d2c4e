/*
 * Counts the characters a text takes once stored and caps a plain-text editor by that count.
 * LimitStoredLength watches the document's contentsChange signal. When an insertion pushes the
 * stored count over the limit, it removes the tail of the inserted range. A flag shared with the
 * handler stops the removal's own change signal from being handled again.
 */
#include "TextLimit.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

namespace {
bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}
} // namespace

int StoredLength(const QString &text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Example: "a\r\nb" counts 4: the CR is skipped and the LF counts 2.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            continue; // CR LF: counted with its LF
        if (c.isLowSurrogate())
            continue; // counted with its high half
        n += isLineBreak(c) ? 2 : 1;
    }
    return n;
}

QMetaObject::Connection LimitStoredLength(QPlainTextEdit *edit, int maxStored)
{
    QTextDocument *doc = edit->document();
    auto trimming = std::make_shared<bool>(false);
    return QObject::connect(doc, &QTextDocument::contentsChange, edit,
                     [doc, maxStored, trimming](int position, int, int added) {
                         if (*trimming || added <= 0)
                             return;
                         int over = StoredLength(doc->toPlainText()) - maxStored;
                         if (over <= 0)
                             return;
                         // Drop the end of what came in, as far as needed, never half a character.
                         const int end = std::min(position + added, doc->characterCount() - 1);
                         int start = end;
                         while (over > 0 && start > position) {
                             --start;
                             const QChar c = doc->characterAt(start);
                             if (c.isLowSurrogate() && start > position &&
                                 doc->characterAt(start - 1).isHighSurrogate())
                                 --start;
                             // The pair's low half is what c holds, so a pair counts once here, as
                             // in StoredLength.
                             over -= isLineBreak(c) ? 2 : 1;
                         }
                         *trimming = true;
                         QTextCursor cursor(doc);
                         cursor.setPosition(start);
                         cursor.setPosition(end, QTextCursor::KeepAnchor);
                         cursor.removeSelectedText();
                         *trimming = false;
                     });
}
