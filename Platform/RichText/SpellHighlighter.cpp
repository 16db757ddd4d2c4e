#include "SpellHighlighter.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {
bool isWordChar(QChar c) { return c.isLetter() || c.isMark(); }
bool isJoiner(QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('\'') || c == QChar(0x2019); }

bool isRomanDigits(QStringView s)
{
    static const QString kDigits = QStringLiteral("IVXLCDM");
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (!kDigits.contains(c))
            return false;
    return true;
}

// A number in capital Roman digits: "XIV", "XIV-XV", "XIV-го" (an ordinal's ending).
bool isRomanNumber(const QString &word)
{
    static const QStringList kEndings = QStringLiteral("й я е ю м х го му ми ый ий ой ая яя ое ее ые ие ую юю ым им ых их "
                                                       "ого его ому ему ыми ими").split(QLatin1Char(' '));
    const QList<QStringView> parts = QStringView(word).split(QLatin1Char('-'));
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (!isRomanDigits(parts[i]) && (i == 0 || i + 1 < parts.size() || !kEndings.contains(parts[i])))
            return false;
    return true;
}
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
        // Roman numbers are no words of the dictionary either.
        if (!digits) {
            QString word = text.mid(start, i - start);
            if (!isRomanNumber(word))
                words.append({start, i - start, std::move(word)});
        }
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
