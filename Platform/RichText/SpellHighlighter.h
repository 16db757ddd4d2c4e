#pragma once
// Live spelling of a page: words of each paragraph asked of a speller, the
// misspelled ones drawn with a wavy red underline. The marks live in the
// layout only: they are never saved, copied or undone.
#include <QList>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>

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

class SpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SpellHighlighter(QTextDocument *doc, RichSpeller *speller);
    static QTextCharFormat markFormat();
    // Paragraphs holding the word drawn again (it was added or ignored).
    void recheckWord(const QString &word);

protected:
    void highlightBlock(const QString &text) override;

private:
    RichSpeller *m_speller;
};
