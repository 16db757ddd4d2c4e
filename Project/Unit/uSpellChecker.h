#pragma once
// Spelling of document pages: the Hunspell dictionaries of the spell folder
// (every readable .aff/.dic pair), the user's word list "customdic.txt" and the
// ignore list of one document window; and the word-by-word walk of a page.
#include "RichText/SpellHighlighter.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextCursor>

#include <memory>
#include <vector>

class QTextDocument;

class TSpellChecker : public RichSpeller {
public:
    // folder: the spell folder (program folder + "Spell").
    explicit TSpellChecker(const QString &folder);
    ~TSpellChecker() override;

    // The dictionaries of a folder: names of the .dic files (without ".dic")
    // that have a readable .aff beside them, in name order.
    static QStringList DictionaryNames(const QString &folder);
    // Spelling can be used: the folder holds at least one readable pair.
    static bool SpellAvailable(const QString &folder) { return !DictionaryNames(folder).isEmpty(); }

    QString Folder() const { return m_folder; }
    QString UserWordsFile() const; // folder + "/customdic.txt"

    // Opens every dictionary (one that fails is dropped), then reads the user
    // word list. Returns the number of dictionaries opened.
    int OpenDictionaries();
    bool DictionariesOpened() const { return m_opened; }
    int DictionaryCount() const { return int(m_dicts.size()); }

    // A word is correct when it is in the ignore list or the user word list, or
    // accepted by at least one dictionary. Without any dictionary nothing is
    // reported as misspelled.
    bool IsCorrect(const QString &word);
    // Suggestions of every dictionary in dictionary order, without repeats,
    // after the word's vowel slips that a dictionary accepts.
    QStringList Suggest(const QString &word);
    static QStringList VowelVariants(const QString &word);
    void IgnoreAll(const QString &word);
    void AddWord(const QString &word);

    // The user word list: sorted, no duplicates.
    const QStringList &UserWords() const { return m_userWords; }
    // A read that failed (odd length, read error): the file is then never written.
    bool UserWordsDamaged() const { return m_userDamaged; }
    bool UserWordsRead() const { return m_userRead; }
    // Reads "customdic.txt" (UTF-16 LE, no byte-order mark, CR LF lines).
    bool ReadUserWords();
    // Writes the list back when it was read and has changed: a non-empty list
    // replaces the file, an empty one deletes it. False on a failed write.
    bool SaveUserWords(QString *Error = nullptr);
    static QByteArray EncodeUserWords(const QStringList &words);

    // RichSpeller
    bool isMisspelled(const QString &word) override;
    QStringList suggestions(const QString &word) override { return Suggest(word); }
    void ignoreAll(const QString &word) override { IgnoreAll(word); }
    void addWord(const QString &word) override { AddWord(word); }

private:
    struct Dictionary;
    QString m_folder;
    std::vector<std::unique_ptr<Dictionary>> m_dicts;
    bool m_opened = false;
    QStringList m_userWords;
    QSet<QString> m_ignore;
    QHash<QString, bool> m_known; // dictionaries' answers
    bool m_userRead = false;
    bool m_userDamaged = false;
    bool m_userChanged = false;
};

// The interactive check of one page: from its start, word by word; words
// changed with "change all" are replaced on the way without stopping.
class TSpellCheckWalk {
public:
    TSpellCheckWalk(QTextDocument *doc, TSpellChecker *checker);
    // Moves to the next misspelled word; false at the end of the page.
    bool Next();
    QTextCursor Word() const { return m_word; } // selects the current word
    QString WordText() const { return m_word.selectedText(); }
    void Change(const QString &replacement);
    void ChangeAll(const QString &replacement);

private:
    void replaceCurrent(const QString &replacement);
    QTextDocument *m_doc;
    TSpellChecker *m_checker;
    int m_pos = 0;
    QTextCursor m_word;
    QHash<QString, QString> m_changeAll;
};
