/*
 * Finds misspelled words in a document's paragraphs and marks them as spell-check underline ranges
 * on each paragraph's layout, so the marks never enter the document's formats. splitWords picks
 * the words, checkBlock asks the speller about them and swaps the old marks for new ones, and it
 * stamps the block's user state with m_stamp. The pass moves a document position (m_next, and
 * first the range m_firstFrom..m_firstTo) forward through runSlice on a zero-interval timer,
 * skipping stamped blocks. layOut then marks the changed span dirty once. contentsChange and clear
 * set blocks back to -1, which makes them due again.
 */
#include "SpellHighlighter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {
bool isWordChar(QChar c) { return c.isLetter() || c.isMark(); }
// A joiner continues a word only when a word character follows it, so a trailing or doubled hyphen
// ends the word.
bool isJoiner(QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('\'') || c == QChar(0x2019); }

// Only checks that the letters are capital Roman digits, not their order: "IIII" also counts.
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
    // Every part must be Roman digits, except a last part after at least one hyphen, which may be
    // one of the endings. "XIV-го" passes, but "го" alone fails on i == 0.
    const QList<QStringView> parts = QStringView(word).split(QLatin1Char('-'));
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (!isRomanDigits(parts[i]) && (i == 0 || i + 1 < parts.size() || !kEndings.contains(parts[i])))
            return false;
    return true;
}
} // namespace

// Worked case: in "5-й класс", "й" starts at 2 after "5-", so it is flagged by the check below and
// dropped; "класс" is kept with start 4 and length 5. Positions are in QString UTF-16 units, the
// same units QTextLayout ranges use.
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
                // The joiner and the letter after it are consumed together.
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

namespace {
// A range is treated as a mark by its underline style alone, whatever its colour.
bool isMark(const QTextLayout::FormatRange &r) { return r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline; }

// An edit of more paragraphs than this leaves the ones inside it to the pass.
constexpr int kAtOnce = 16;
// Each highlighter gets its own stamp, so blocks stamped by an earlier highlighter of the same
// document count as unchecked.
int lastStamp = 0;
} // namespace

SpellHighlighter::SpellHighlighter(QTextDocument *doc, RichSpeller *speller)
    : m_doc(doc), m_speller(speller), m_stamp(++lastStamp)
{
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, [this] { runSlice(); });
    connect(doc, &QTextDocument::contentsChange, this, &SpellHighlighter::contentsChange);
}

QTextCharFormat SpellHighlighter::markFormat()
{
    QTextCharFormat f;
    f.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    f.setUnderlineColor(Qt::red);
    return f;
}

void SpellHighlighter::start()
{
    m_next = 0;
    m_idle.start();
}

// A range can only be put first while a pass is pending. The range is clamped to from >= 0 and to
// >= from.
void SpellHighlighter::checkFirst(int from, int to, bool now)
{
    if (!pending())
        return;
    m_firstFrom = qMax(0, from);
    m_firstTo = qMax(m_firstFrom, to);
    if (now) { // the whole range, however long it takes: it is on screen
        QElapsedTimer clock;
        clock.start();
        Slice slice;
        // An INT_MAX budget checks the whole range now, and the range is then done.
        walk(&m_firstFrom, m_firstTo, clock, INT_MAX, slice);
        m_firstFrom = -1;
        layOut(slice);
    }
    if (pending())
        m_idle.start();
}

void SpellHighlighter::Slice::add(const QTextBlock &b)
{
    lo = qMin(lo, b.position());
    // A block's length includes its separator, so hi reaches the next block's start.
    hi = qMax(hi, b.position() + b.length());
}

// The block is stamped even when its marks do not change, so the walk will not check it again.
// Marks are compared by start and length only, because they all share one format. With no speller,
// the new list is empty and any old marks are removed.
bool SpellHighlighter::checkBlock(const QTextBlock &b)
{
    QTextBlock block = b;
    block.setUserState(m_stamp);
    QTextLayout *layout = b.layout();
    const QList<QTextLayout::FormatRange> old = layout->formats();
    QList<QTextLayout::FormatRange> kept, marks;
    for (const QTextLayout::FormatRange &r : old)
        (isMark(r) ? marks : kept).append(r);
    QList<QTextLayout::FormatRange> now;
    if (m_speller) {
        const QTextCharFormat mark = markFormat();
        for (const RichWord &w : splitWords(b.text()))
            if (m_speller->isMisspelled(w.text))
                now.append({w.start, w.length, mark});
    }
    if (now.size() == marks.size()
        && std::equal(now.begin(), now.end(), marks.begin(), [](const auto &a, const auto &c) {
               return a.start == c.start && a.length == c.length;
           }))
        return false;
    layout->setFormats(kept + now);
    return true;
}

void SpellHighlighter::walk(int *at, int last, const QElapsedTimer &clock, int budgetMs, Slice &slice)
{
    // Laying the marked paragraphs out again costs more than checking them: the
    // slice ends when both together would pass the budget.
    const auto within = [&] {
        // Example: with a budget of 8 ms, 4 ms gone and 10000 changed characters at 500 ns each, 4
        // + 5 = 9 ms, so the walk stops.
        const double layout = slice.hi < 0 ? 0 : (slice.hi - slice.lo) * m_layoutNsPerChar;
        return double(clock.nsecsElapsed()) + layout < budgetMs * 1e6;
    };
    while (*at >= 0 && *at <= last && (slice.checked == 0 || within())) {
        QTextBlock b = m_doc->findBlock(*at);
        if (!b.isValid()) {
            *at = -1;
            break;
        }
        // Stamped blocks are passed over without counting as checked, so a slice can skip many of
        // them before its first check.
        if (b.userState() != m_stamp) {
            ++slice.checked;
            if (checkBlock(b))
                slice.add(b);
        }
        // When the walk goes past last, the loop ends with *at > last; after the last block, *at
        // is -1.
        b = b.next();
        *at = b.isValid() ? b.position() : -1;
    }
}

void SpellHighlighter::layOut(const Slice &slice)
{
    if (slice.hi < 0)
        return;
    // One layout pass for the paragraphs whose marks changed; its cost per
    // character is kept for the next slices.
    QElapsedTimer clock;
    clock.start();
    m_doc->markContentsDirty(slice.lo, slice.hi - slice.lo);
    const int chars = slice.hi - slice.lo;
    if (chars >= 1000)
        m_layoutNsPerChar = qBound(20.0, (m_layoutNsPerChar + double(clock.nsecsElapsed()) / chars) / 2, 5000.0);
}

void SpellHighlighter::runSlice(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    Slice slice;
    if (m_doc) {
        // The asked-for range and the main pass share one clock and one slice, so together they
        // keep to the budget and need only one layout pass.
        if (m_firstFrom >= 0) {
            walk(&m_firstFrom, m_firstTo, clock, budgetMs, slice);
            if (m_firstFrom > m_firstTo)
                m_firstFrom = -1;
        }
        walk(&m_next, INT_MAX, clock, budgetMs, slice);
        layOut(slice);
    } else {
        // The document is gone, so nothing is pending and the timer stops below.
        m_next = m_firstFrom = -1;
    }
    if (!pending())
        m_idle.stop();
}

void SpellHighlighter::clear()
{
    m_idle.stop();
    m_next = m_firstFrom = -1;
    if (!m_doc)
        return;
    Slice slice;
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        // The stamp is cleared on every block, so a later start checks them all again. Only blocks
        // that had marks are laid out again.
        b.setUserState(-1);
        QTextLayout *layout = b.layout();
        QList<QTextLayout::FormatRange> f = layout->formats();
        if (f.removeIf(isMark) == 0)
            continue;
        layout->setFormats(f);
        slice.add(b);
    }
    layOut(slice);
}

void SpellHighlighter::contentsChange(int from, int, int added)
{
    // Called before Qt lays the edit out: marks set here are laid out with it.
    QTextBlock first = m_doc->findBlock(from);
    // The removed count is not used: only the blocks that now hold the edit are checked.
    QTextBlock last = m_doc->findBlock(from + added);
    if (!first.isValid())
        return;
    if (!last.isValid())
        last = m_doc->lastBlock();
    // Up to kAtOnce + 1 blocks are checked right away.
    if (last.blockNumber() - first.blockNumber() <= kAtOnce) {
        for (QTextBlock b = first; b.isValid(); b = b.next()) {
            checkBlock(b);
            if (b == last)
                break;
        }
        return;
    }
    // A long insertion: its edges at once, the rest when idle.
    for (QTextBlock b = first.next(); b.isValid() && b != last; b = b.next())
        b.setUserState(-1);
    checkBlock(first);
    checkBlock(last);
    // Taking the smaller of the two positions means a pass already running still covers what lay
    // before first.
    m_next = m_next < 0 ? first.position() : qMin(m_next, first.position());
    m_idle.start();
}

void SpellHighlighter::recheckWord(const QString &word)
{
    if (!m_doc)
        return;
    Slice slice;
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next())
        if (b.userState() == m_stamp && b.text().contains(word) && checkBlock(b))
            slice.add(b);
    layOut(slice);
}
