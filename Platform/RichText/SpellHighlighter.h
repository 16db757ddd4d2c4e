#pragma once
// Live spelling of a page: words of each paragraph asked of a speller, the
// misspelled ones drawn with a wavy red underline. The marks live in the
// paragraphs' layouts only: they are never saved, copied or undone.
#include <QList>
#include <QString>
#include <QStringList>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTextCharFormat>
#include <QTimer>

#include <climits>

class QTextBlock;
class QTextDocument;

// What live spelling asks of a spell checker.
class RichSpeller {
public:
    virtual ~RichSpeller() = default;
    virtual bool isMisspelled(const QString &word) = 0;
    virtual QStringList suggestions(const QString &word) = 0;
    virtual void ignoreAll(const QString &word) = 0;
    virtual void addWord(const QString &word) = 0;
};

// One word of a text: letters, with single hyphens and apostrophes between them.
struct RichWord {
    int start = 0;
    int length = 0;
    QString text;
};
QList<RichWord> splitWords(const QString &text);

// The marks of one document. The first pass runs in slices while the program is
// idle, a range asked for (the paragraphs on screen) first; an edit rechecks its
// own paragraphs at once (a long insertion's inner ones are left to the pass).
// Each slice lays out again only the paragraphs whose marks changed.
class SpellHighlighter : public QObject {
    Q_OBJECT
public:
    SpellHighlighter(QTextDocument *doc, RichSpeller *speller);
    QTextDocument *document() const { return m_doc; }
    static QTextCharFormat markFormat();
    // Starts the pass over the whole document.
    void start();
    // The paragraphs between two document positions are checked next (at once with now).
    void checkFirst(int from, int to, bool now = false);
    bool pending() const { return m_next >= 0 || m_firstFrom >= 0; }
    // One slice: paragraphs checked, and those whose marks changed laid out again,
    // within about budget milliseconds (at least one paragraph).
    void runSlice(int budgetMs = kSliceMs);
    // Every mark removed, the pass stopped.
    void clear();
    // Paragraphs holding the word checked again (it was added or ignored).
    void recheckWord(const QString &word);

    static constexpr int kSliceMs = 8;

private:
    void contentsChange(int from, int removed, int added);
    // Checks a paragraph; true when its marks changed.
    bool checkBlock(const QTextBlock &b);
    // The paragraphs of one slice: how many were checked, where marks changed.
    struct Slice {
        int checked = 0, lo = INT_MAX, hi = -1;
        void add(const QTextBlock &b);
    };
    // Checks the paragraphs from position *at to last while time lasts (at least
    // one in a slice); *at is -1 past the document's end.
    void walk(int *at, int last, const QElapsedTimer &clock, int budgetMs, Slice &slice);
    void layOut(const Slice &slice);

    QPointer<QTextDocument> m_doc;
    RichSpeller *m_speller;
    QTimer m_idle;
    const int m_stamp;                // block state of a checked paragraph
    int m_next = -1;                  // where the pass goes on; -1: done
    int m_firstFrom = -1, m_firstTo = -1;
    double m_layoutNsPerChar = 500; // what laying out a marked paragraph costs
};
