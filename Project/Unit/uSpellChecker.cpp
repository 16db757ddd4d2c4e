/*
 * Checks words against each Hunspell .aff/.dic pair found in the folder, a user word list and an
 * ignore set, and walks a document to stop at each misspelled word. OpenDictionaries must run
 * before checking: until then m_dicts is empty and isMisspelled reports nothing. Each dictionary
 * turns words into and out of its own encoding through a codec named from what Hunspell reports.
 * Dictionary answers are cached by word in m_known, while the ignore set and user list are looked
 * up first on every call. The walk keeps a document position and moves it past each stop or
 * replacement.
 */
#include "uSpellChecker.h"

#include "Files/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>

#include <hunspell/hunspell.hxx>

#include <algorithm>

namespace {

// The codec of a dictionary's encoding name as Hunspell reports it.
QByteArray codecName(const std::string &encoding)
{
    // "ISO8859-5" becomes "ISO-8859-5" and "microsoft-cp1251" becomes "windows-1251"; any name not
    // matched falls back to windows-1251.
    const QString e = QString::fromStdString(encoding).trimmed();
    if (e.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
        return "UTF-8";
    if (e.compare(QLatin1String("KOI8-R"), Qt::CaseInsensitive) == 0 ||
        e.compare(QLatin1String("KOI8-U"), Qt::CaseInsensitive) == 0)
        return e.toUpper().toLatin1();
    if (e.startsWith(QLatin1String("ISO8859-"), Qt::CaseInsensitive))
        return "ISO-8859-" + e.mid(8).toLatin1();
    if (e.startsWith(QLatin1String("microsoft-cp"), Qt::CaseInsensitive))
        return "windows-" + e.mid(12).toLatin1();
    return "windows-1251"; // the code page of a Russian system
}

// A .dic file starts with the number of its words.
bool readableDictionary(const QString &dic, const QString &aff)
{
    if (!QFileInfo(aff).isFile() || !QFileInfo(dic).isFile()) // a pipe or a device would block
        return false;
    QFile a(aff), d(dic);
    if (!a.open(QIODevice::ReadOnly) || !d.open(QIODevice::ReadOnly))
        return false;
    bool number = false;
    // Reads at most 64 bytes of the first line; a .dic whose first line is not a whole number, or
    // an empty .aff, is left out.
    d.readLine(64).trimmed().toInt(&number);
    return number && a.size() > 0;
}

bool lessWord(const QString &a, const QString &b)
{
    // Case-insensitive order with a case-sensitive tie break, so "Мир" and "мир" are both kept and
    // sort side by side; two words are equal only when identical, which std::unique and the binary
    // searches rely on.
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

struct TSpellChecker::Dictionary {
    std::unique_ptr<Hunspell> engine;
    QByteArray codec;

    // The word in the dictionary's encoding; false when it cannot be written so.
    bool encode(const QString &word, std::string &out) const
    {
        QStringEncoder enc(codec.constData());
        const QByteArray bytes = enc.encode(word);
        // An unknown codec gives an invalid encoder and so false: that dictionary then never
        // accepts the word.
        if (!enc.isValid() || enc.hasError())
            return false;
        out.assign(bytes.constData(), size_t(bytes.size()));
        return true;
    }
    QString decode(const std::string &s) const
    {
        QStringDecoder dec(codec.constData());
        // An unknown codec falls back to reading the bytes as UTF-8.
        return dec.isValid() ? dec.decode(QByteArray::fromStdString(s)) : QString::fromStdString(s);
    }
};

TSpellChecker::TSpellChecker(const QString &folder) : m_folder(QDir::cleanPath(folder)) {}

TSpellChecker::~TSpellChecker() = default;

QStringList TSpellChecker::DictionaryNames(const QString &folder)
{
    QStringList names;
    const QDir dir(folder);
    // Only readable files, sorted by name, so dictionaries are asked in name order.
    for (const QFileInfo &fi : dir.entryInfoList({QStringLiteral("*.dic")}, QDir::Files | QDir::Readable, QDir::Name)) {
        const QString base = fi.completeBaseName();
        // completeBaseName keeps everything before the last dot, so "ru_RU.dic" is paired with
        // "ru_RU.aff".
        if (readableDictionary(fi.absoluteFilePath(), dir.filePath(base + QStringLiteral(".aff"))))
            names << base;
    }
    return names;
}

QString TSpellChecker::UserWordsFile() const { return m_folder + QStringLiteral("/customdic.txt"); }

int TSpellChecker::OpenDictionaries()
{
    // Reopening drops the old engines and the cache, since the cached answers came from them.
    m_dicts.clear();
    m_known.clear();
    const QDir dir(m_folder);
    for (const QString &name : DictionaryNames(m_folder)) {
        auto d = std::make_unique<Dictionary>();
        const QByteArray aff = QFile::encodeName(dir.filePath(name + QStringLiteral(".aff")));
        const QByteArray dic = QFile::encodeName(dir.filePath(name + QStringLiteral(".dic")));
        try {
            d->engine = std::make_unique<Hunspell>(aff.constData(), dic.constData());
        } catch (...) {
            // A pair that Hunspell throws on is skipped; the other pairs still open.
            continue; // dropped
        }
        d->codec = codecName(d->engine->get_dict_encoding());
        m_dicts.push_back(std::move(d));
    }
    m_opened = true;
    // The user list is read once; a damaged one is not read again, so its file stays untouched.
    if (!m_userRead && !m_userDamaged)
        ReadUserWords();
    return int(m_dicts.size());
}

bool TSpellChecker::ReadUserWords()
{
    m_userWords.clear();
    m_userChanged = false;
    // A broken symbolic link does not count as a missing file: reading it then fails and the list
    // is marked damaged.
    if (!QFileInfo::exists(UserWordsFile()) && !QFileInfo(UserWordsFile()).isSymLink()) {
        m_userRead = true;
        return true;
    }
    QByteArray bytes;
    // An odd byte count cannot be UTF-16, so the list is treated as damaged.
    if (!ReadWholeFile(UserWordsFile(), bytes) || bytes.size() % 2 != 0) {
        // Kept as it is: a list that could not be read is never written over.
        m_userDamaged = true;
        m_userRead = false;
        return false;
    }
    QString text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes);
    // CR LF pairs become single breaks; empty lines, including the one after a final break, are
    // dropped.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.isEmpty())
            m_userWords << line;
    // Sorted by lessWord so IsCorrect and AddWord can binary-search; identical words end up
    // adjacent and are removed.
    std::sort(m_userWords.begin(), m_userWords.end(), lessWord);
    m_userWords.erase(std::unique(m_userWords.begin(), m_userWords.end()), m_userWords.end());
    m_userRead = true;
    return true;
}

QByteArray TSpellChecker::EncodeUserWords(const QStringList &words)
{
    QByteArray out;
    for (const QString &w : words)
        for (const QChar c : w + QStringLiteral("\r\n")) {
            // Each UTF-16 code unit is written low byte first, with no byte-order mark and CR LF
            // after each word, as ReadUserWords expects.
            out.append(char(c.unicode() & 0xFF));
            out.append(char(c.unicode() >> 8));
        }
    return out;
}

bool TSpellChecker::SaveUserWords(QString *Error)
{
    // An unread, damaged or unchanged list has nothing to save and still counts as success.
    if (!m_userRead || m_userDamaged || !m_userChanged)
        return true;
    if (m_userWords.isEmpty()) {
        // A failed removal keeps m_userChanged set, so a later save tries again.
        if (QFile::exists(UserWordsFile()) && !QFile::remove(UserWordsFile()))
            return false;
        m_userChanged = false;
        return true;
    }
    if (!WriteWholeFile(UserWordsFile(), EncodeUserWords(m_userWords), Error))
        return false;
    m_userChanged = false;
    return true;
}

bool TSpellChecker::IsCorrect(const QString &word)
{
    // The ignore set and user list come before the cache, so a word added after a cached "wrong"
    // answer is accepted at once.
    if (m_ignore.contains(word) || std::binary_search(m_userWords.begin(), m_userWords.end(), word, lessWord))
        return true;
    const auto known = m_known.constFind(word);
    if (known != m_known.constEnd())
        return *known;
    bool correct = false;
    std::string encoded;
    for (const auto &d : m_dicts)
        if (d->encode(word, encoded) && d->engine->spell(encoded)) {
            correct = true;
            break;
        }
    // Negative answers are cached too; only OpenDictionaries clears them.
    m_known.insert(word, correct);
    return correct;
}

bool TSpellChecker::isMisspelled(const QString &word)
{
    // Without a dictionary nothing is underlined: the user was told so once.
    return !m_dicts.empty() && !IsCorrect(word);
}

// Spellings of a word with up to two unstressed vowels swapped for the ones they
// sound like ("малако" -> "молоко"): the commonest slip, which the edit distance
// of the dictionaries' own suggestions does not reach.
QStringList TSpellChecker::VowelVariants(const QString &word)
{
    static const QList<std::pair<QChar, QChar>> kPairs = {
        {u'а', u'о'}, {u'о', u'а'}, {u'е', u'и'}, {u'и', u'е'}, {u'я', u'е'}, {u'е', u'я'}};
    QList<std::pair<int, QChar>> swaps;
    // One letter can give several swaps: "е" yields both "и" and "я".
    for (int i = 0; i < word.size(); ++i)
        for (const auto &[from, to] : kPairs) {
            const QChar c = word[i];
            if (c == from)
                swaps.append({i, to});
            else if (c == from.toUpper())
                swaps.append({i, to.toUpper()});
        }
    // 24 swaps already give 24 single variants and up to 276 pairs.
    if (swaps.size() > 24) // long words: too many to try
        return {};
    QStringList variants;
    // "малако" gives swaps (1,о), (3,о), (5,а); the first yields "молако", then the pairs "молоко"
    // and "молака".
    for (int a = 0; a < swaps.size(); ++a) {
        QString one = word;
        one[swaps[a].first] = swaps[a].second;
        variants << one;
        for (int b = a + 1; b < swaps.size(); ++b)
            if (swaps[b].first != swaps[a].first) {
                QString two = one;
                two[swaps[b].first] = swaps[b].second;
                variants << two;
            }
    }
    return variants;
}

QStringList TSpellChecker::Suggest(const QString &word)
{
    QStringList list;
    std::string encoded;
    // Variants a dictionary accepts come first; the dictionaries' own suggestions follow, with
    // repeats skipped.
    for (const QString &v : VowelVariants(word))
        if (!list.contains(v))
            for (const auto &d : m_dicts)
                if (d->encode(v, encoded) && d->engine->spell(encoded)) {
                    list << v;
                    break;
                }
    for (const auto &d : m_dicts) {
        // A dictionary that cannot encode the word adds no suggestions of its own.
        if (!d->encode(word, encoded))
            continue;
        for (const std::string &s : d->engine->suggest(encoded)) {
            const QString w = d->decode(s);
            if (!list.contains(w))
                list << w;
        }
    }
    return list;
}

void TSpellChecker::IgnoreAll(const QString &word) { m_ignore.insert(word); }

void TSpellChecker::AddWord(const QString &word)
{
    if (word.isEmpty())
        return;
    // Inserting at the lessWord position keeps the list sorted; an exact duplicate returns early
    // and leaves m_userChanged as it was.
    const auto at = std::lower_bound(m_userWords.begin(), m_userWords.end(), word, lessWord);
    if (at != m_userWords.end() && *at == word)
        return;
    m_userWords.insert(at, word);
    m_userChanged = true;
}

// ---------------------------------------------------------------- the walk

TSpellCheckWalk::TSpellCheckWalk(QTextDocument *doc, TSpellChecker *checker) : m_doc(doc), m_checker(checker) {}

bool TSpellCheckWalk::Next()
{
    // Cleared so that Word() is null when Next returns false.
    m_word = QTextCursor();
    // Resumes in the block that holds m_pos, which after a stop is the end of the last word found.
    QTextBlock b = m_doc->findBlock(m_pos);
    while (b.isValid()) {
        bool changed = false;
        for (const RichWord &w : splitWords(b.text())) {
            const int at = b.position() + w.start;
            // Words starting before m_pos were already passed.
            if (at < m_pos)
                continue;
            m_word = QTextCursor(m_doc);
            m_word.setPosition(at);
            m_word.setPosition(at + w.length, QTextCursor::KeepAnchor);
            const auto pair = m_changeAll.constFind(w.text);
            // A change-all word is replaced without stopping, whether or not the replacement is
            // spelled right.
            if (pair != m_changeAll.constEnd()) {
                replaceCurrent(*pair);
                changed = true; // the paragraph's words moved: split it again
                break;
            }
            if (m_checker->isMisspelled(w.text)) {
                m_pos = at + w.length;
                return true;
            }
        }
        m_word = QTextCursor();
        // The same block b is split again; m_pos now lies past the replacement, so it is not
        // looked at again.
        if (changed)
            continue;
        b = b.next();
        // m_pos moves to the block start so that every word of the next block is considered.
        if (b.isValid())
            m_pos = b.position();
    }
    return false;
}

void TSpellCheckWalk::replaceCurrent(const QString &replacement)
{
    if (m_word.isNull())
        return;
    const int start = m_word.selectionStart();
    m_word.insertText(replacement);
    // A word at 10 replaced by five letters puts m_pos at 15, where the next Next continues.
    m_pos = start + int(replacement.size());
    m_word = QTextCursor();
}

void TSpellCheckWalk::Change(const QString &replacement) { replaceCurrent(replacement); }

void TSpellCheckWalk::ChangeAll(const QString &replacement)
{
    // The key is read from the current selection before replaceCurrent clears m_word; later copies
    // of that word are replaced in Next.
    m_changeAll.insert(WordText(), replacement);
    replaceCurrent(replacement);
}
