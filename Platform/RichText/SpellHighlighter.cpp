#include "SpellHighlighter.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {
bool isWordChar(QChar c) { return c.isLetter() || c.isMark(); }
bool isJoiner(QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('\'') || c == QChar(0x2019); }
} // namespace

QList<RichWord> splitWords(const QString &text)
{
    QList<RichWord> words;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        const int start = i;
        bool digits = false;
        while (i < n) {
            if (isWordChar(text[i])) {
                ++i;
            } else if (text[i].isDigit()) {
                digits = true; // "5-й", "A4": not a word of the dictionary
                ++i;
            } else if (isJoiner(text[i]) && i + 1 < n && isWordChar(text[i + 1])) {
                i += 2;
            } else {
                break;
            }
        }
        // A word glued to digits before it ("5-й") is skipped as well.
        if ((start > 0 && text[start - 1].isDigit()) ||
            (start > 1 && isJoiner(text[start - 1]) && text[start - 2].isDigit()))
            digits = true;
        if (!digits)
            words.append({start, i - start, text.mid(start, i - start)});
    }
    return words;
}

SpellHighlighter::SpellHighlighter(QTextDocument *doc, RichSpeller *speller)
    : QSyntaxHighlighter(doc), m_speller(speller)
{
}

QTextCharFormat SpellHighlighter::markFormat()
{
    QTextCharFormat f;
    f.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    f.setUnderlineColor(Qt::red);
    return f;
}

void SpellHighlighter::highlightBlock(const QString &text)
{
    if (!m_speller)
        return;
    const QTextCharFormat mark = markFormat();
    for (const RichWord &w : splitWords(text))
        if (m_speller->isMisspelled(w.text))
            setFormat(w.start, w.length, mark);
}

void SpellHighlighter::recheckWord(const QString &word)
{
    QTextDocument *d = document();
    if (!d)
        return;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        if (b.text().contains(word))
            rehighlightBlock(b);
}
