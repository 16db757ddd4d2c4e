// Spelling: the Russian dictionary, the user's word list, live underlining of
// a page and the word-by-word check of the document window.
#include "mainfixture.h"
#include "testutil.h"
#include "RichText/PageEditor.h"
#include "RichText/SpellHighlighter.h"
#include "uSpellChecker.h"
#include "ufSpellCheck.h"
#include "ufUMK.h"

#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using testutil::AppFolder;
using testutil::MessageBoxRecorder;

namespace {

// A spell folder with the program folder's Russian dictionary.
void layDictionary(const QString &folder)
{
    // Creates the folder and links the .aff and .dic of ru_RU from the program folder into it. The
    // test fails if either link cannot be made.
    QDir().mkpath(folder);
    for (const char *ext : {".aff", ".dic"})
        ASSERT_TRUE(QFile::link(QStringLiteral(WP_APP_DIR "/Spell/ru_RU") + ext, folder + "/ru_RU" + ext));
}

struct SpellFolder {
    QTemporaryDir dir;
    // Members are built in declaration order, so dir exists before path is formed from it and
    // before the constructor lays the dictionary in it.
    QString path = dir.path() + "/Spell";
    SpellFolder() { layDictionary(path); }
    QString userFile() const { return path + "/customdic.txt"; }
};

// A page under live spelling with the Russian dictionary.
struct SpellPage {
    SpellFolder f;
    // The checker is built on the folder declared above it. The constructor opens its
    // dictionaries, sizes the editor so part of the page lies on screen, and loads the text.
    TSpellChecker c{f.path};
    PageEditor e;
    explicit SpellPage(const QByteArray &text)
    {
        c.OpenDictionaries();
        e.resize(600, 300);
        EXPECT_TRUE(e.loadBytes(text));
    }
};

// Encodes as little-endian UTF-16 with no byte-order mark, the form the user word list takes on
// disk.
QByteArray utf16(const QString &s) { return QStringEncoder(QStringEncoder::Utf16LE).encode(s); }

// The marked words of a document, in order.
QStringList underlined(QTextDocument *doc)
{
    // Reads each block's layout formats, the ranges laid over the text, and not the document's
    // character formats. So a mark shows here without changing the document.
    QStringList words;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (const QTextLayout::FormatRange &r : b.layout()->formats())
            if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                words << b.text().mid(r.start, r.length);
    return words;
}

void typeText(QWidget *w, const QString &text)
{
    // Each character goes as a key press that carries its text but no key code, so the editor
    // inserts it as typed input.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

} // namespace

TEST(SpellChecker, RussianDictionaryAcceptsSuggestsAndRefuses)
{
    SpellFolder f;
    TSpellChecker c(f.path);
    // OpenDictionaries returns how many dictionaries it opened, one here.
    ASSERT_EQ(c.OpenDictionaries(), 1);
    EXPECT_TRUE(c.IsCorrect("молоко"));
    EXPECT_TRUE(c.IsCorrect("Молоко"));
    EXPECT_FALSE(c.IsCorrect("малако"));
    EXPECT_TRUE(c.isMisspelled("малако"));
    EXPECT_TRUE(c.Suggest("малако").contains("молоко"));
    // A word of another script cannot be written in the dictionary's words.
    EXPECT_FALSE(c.IsCorrect("milk"));
    // IgnoreAll and AddWord both make a word count as correct from then on.
    c.IgnoreAll("малако");
    EXPECT_TRUE(c.IsCorrect("малако"));
    c.AddWord("Кестрин");
    EXPECT_TRUE(c.IsCorrect("Кестрин"));
}

TEST(SpellChecker, AvailableOnlyWithAReadablePair)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    struct Case {
        const char *name;
        QByteArray aff, dic; // empty: no file
        bool available;
    };
    // A pair is available only when both files exist and the .dic begins with its word count. Text
    // with no count, or one file alone, is refused.
    const Case cases[] = {
        {"empty folder", {}, {}, false},
        {"dic without aff", {}, "1\nслово\n", false},
        {"aff without dic", "SET UTF-8\n", {}, false},
        {"dic without its word count", "SET UTF-8\n", "слово\n", false},
        {"a pair", "SET UTF-8\n", "1\nслово\n", true},
    };
    for (const Case &c : cases) {
        // The folder is emptied and made again for each case, so files from an earlier case do not
        // carry over.
        QDir(d + "/x").removeRecursively();
        QDir().mkpath(d + "/x");
        if (!c.aff.isEmpty())
            testutil::writeFile(d + "/x/a.aff", c.aff);
        if (!c.dic.isEmpty())
            testutil::writeFile(d + "/x/a.dic", c.dic);
        EXPECT_EQ(TSpellChecker::SpellAvailable(d + "/x"), c.available) << c.name;
    }
    EXPECT_FALSE(TSpellChecker::SpellAvailable(d + "/missing"));

    // With no dictionary opened nothing counts as misspelled.
    TSpellChecker none(d + "/missing");
    EXPECT_EQ(none.OpenDictionaries(), 0);
    EXPECT_FALSE(none.isMisspelled("малако"));
}

TEST(SpellChecker, UserWordListIsUtf16WithCrLfSortedWithoutRepeats)
{
    SpellFolder f;
    // Read: unsorted, a repeat, a blank line.
    testutil::writeFile(f.userFile(), utf16("ёжик\r\nПушкин\r\n\r\nёжик\r\n"));
    TSpellChecker c(f.path);
    c.OpenDictionaries();
    ASSERT_TRUE(c.UserWordsRead());
    EXPECT_EQ(c.UserWords(), QStringList({"Пушкин", "ёжик"}));
    EXPECT_TRUE(c.IsCorrect("ёжик"));
    // Nothing changed: the file stays as it was.
    ASSERT_TRUE(c.SaveUserWords());
    EXPECT_EQ(testutil::readFile(f.userFile()), utf16("ёжик\r\nПушкин\r\n\r\nёжик\r\n"));

    c.AddWord("Кестрин");
    // Adding Пушкин, which is already listed, adds no repeat. The rewrite is sorted, with CRLF
    // after every word.
    c.AddWord("Пушкин");
    ASSERT_TRUE(c.SaveUserWords());
    const QByteArray bytes = testutil::readFile(f.userFile());
    // No byte-order mark: the file starts with "К" (U+041A), low byte first.
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(bytes.left(2), QByteArray("\x1A\x04", 2));
    EXPECT_EQ(bytes, utf16("Кестрин\r\nПушкин\r\nёжик\r\n"));
}

TEST(SpellChecker, UnreadableWordListIsKept)
{
    SpellFolder f;
    // An odd byte count cannot be UTF-16, so the list is marked damaged. Words added still count
    // for this checker, but the file is never overwritten.
    const QByteArray odd = utf16("слово\r\n") + "x"; // odd length
    testutil::writeFile(f.userFile(), odd);
    TSpellChecker c(f.path);
    c.OpenDictionaries();
    EXPECT_TRUE(c.UserWordsDamaged());
    c.AddWord("Кестрин");
    EXPECT_TRUE(c.IsCorrect("Кестрин")); // for this window
    c.SaveUserWords();
    EXPECT_EQ(testutil::readFile(f.userFile()), odd);

    // A list never read is never written either.
    TSpellChecker unread(f.path);
    unread.AddWord("Кестрин");
    unread.SaveUserWords();
    EXPECT_EQ(testutil::readFile(f.userFile()), odd);
}

TEST(SpellChecker, WordsOfAText)
{
    struct Case {
        QString text;
        QStringList words;
    };
    // Hyphens and apostrophes inside a word are kept. Tokens with digits, edge hyphens and Roman
    // numbers in capital Latin letters are dropped, even with a hyphenated ending. Mixed case,
    // Cyrillic look-alikes and mixed-script compounds stay words.
    const Case cases[] = {
        {"Мама мыла раму.", {"Мама", "мыла", "раму"}},
        {"кто-то сказал: «п’ять»", {"кто-то", "сказал", "п’ять"}},
        {"5-й класс, A4 и 2x", {"класс", "и"}},
        {"- тире -слово- ", {"тире", "слово"}},
        // Roman numbers in capital Latin letters are no words; look-alikes and other words are.
        {"I, IV и XIV-XV, XIV-го, MCMXC", {"и"}},
        {"Mix, CD-диск, CD-ром, XIV-го-XV, Iv, ХIV, ХХ", {"Mix", "CD-диск", "CD-ром", "XIV-го-XV", "Iv", "ХIV", "ХХ"}},
    };
    for (const Case &c : cases) {
        QStringList got;
        for (const RichWord &w : splitWords(c.text)) {
            // Each word's start and length must slice its own text back out of the source.
            EXPECT_EQ(c.text.mid(w.start, w.length), w.text);
            got << w.text;
        }
        EXPECT_EQ(got, c.words) << c.text.toStdString();
    }
}

TEST(LiveSpelling, UnderlinesFollowTypingAndPageLoads)
{
    SpellPage page("Мама купила малако.");
    TSpellChecker &c = page.c;
    PageEditor &e = page.e;
    // The saved bytes are taken before the speller is set, so the later comparison shows that
    // marking changes neither the modified flag nor the saved form.
    const QByteArray saved = e.saveNative();
    e.setSpeller(&c);
    EXPECT_EQ(underlined(e.document()), QStringList({"малако"}));
    // The marks are no part of the document.
    EXPECT_FALSE(e.isModified());
    EXPECT_EQ(e.saveNative(), saved);

    QTextCursor end(e.document());
    end.movePosition(QTextCursor::End);
    e.setTextCursor(end);
    // Correct words typed after the end add no marks, while the misspelling typed next is marked
    // as the text is typed.
    typeText(e.viewport(), " И картошку и морковь");
    EXPECT_EQ(underlined(e.document()), QStringList({"малако"}));
    typeText(e.viewport(), " исччо.");
    EXPECT_EQ(underlined(e.document()), QStringList({"малако", "исччо"}));

    // A loaded page is underlined at once.
    ASSERT_TRUE(e.loadBytes("{\\rtf1\\ansi\\ansicpg1251 \\'ea\\'e0\\'f0\\'ee\\'e2\\'e0 \\'ea\\'f0\\'e0\\'e2\\'e0}"));
    EXPECT_EQ(e.document()->toPlainText(), "карова крава");
    EXPECT_EQ(underlined(e.document()), QStringList({"карова", "крава"}));
    // Added and ignored words lose their marks at once.
    c.AddWord("карова");
    // After the word list changes, recheckWord is what drops the marks of that word from the page.
    e.recheckWord("карова");
    EXPECT_EQ(underlined(e.document()), QStringList({"крава"}));
    e.setSpeller(nullptr);
    EXPECT_TRUE(underlined(e.document()).isEmpty());
}

TEST(LiveSpelling, RomanNumbersAreNotMarkedNorAskedAbout)
{
    // "ХХ" in Cyrillic letters.
    SpellPage page("В XIV-XV и XIX-м веках, глава IV: малако; Mix, ХХ");
    TSpellChecker &c = page.c;
    PageEditor &e = page.e;
    e.setSpeller(&c);
    // Latin Roman numbers, alone or with a hyphenated ending, are left unmarked. Mix and the
    // Cyrillic ХХ are marked.
    EXPECT_EQ(underlined(e.document()), QStringList({"малако", "Mix", "ХХ"}));
    auto pointOf = [&](int pos) {
        QTextCursor k(e.document());
        k.setPosition(pos);
        return e.cursorRect(k).center();
    };
    const int iv = int(e.document()->toPlainText().indexOf("IV:"));
    // No misspelled word is found at a point inside "IV". The dialog's walk asks about the same
    // three words the underlining marks.
    EXPECT_TRUE(e.misspelledWordAt(pointOf(iv + 1)).isNull());
    TSpellCheckWalk walk(e.document(), &c);
    QStringList asked;
    while (walk.Next())
        asked << walk.WordText();
    EXPECT_EQ(asked, QStringList({"малако", "Mix", "ХХ"}));
}

namespace {
// A speller that counts the words it is asked about.
struct CountingSpeller : RichSpeller {
    // Forwards every call to the real checker and records each word passed to isMisspelled, so
    // tests can count dictionary lookups.
    TSpellChecker &c;
    QStringList asked;
    explicit CountingSpeller(TSpellChecker &checker) : c(checker) {}
    bool isMisspelled(const QString &w) override { asked << w; return c.isMisspelled(w); }
    QStringList suggestions(const QString &w) override { return c.suggestions(w); }
    void ignoreAll(const QString &w) override { c.ignoreAll(w); }
    void addWord(const QString &w) override { c.addWord(w); }
};

void finishSpelling(PageEditor &e)
{
    // Pumps events until the idle spelling pass is done. The cap of 100000 turns makes a stuck
    // pass fail the expectation instead of hanging.
    for (int turns = 0; e.spellingPending() && turns < 100000; ++turns)
        QCoreApplication::processEvents();
    EXPECT_FALSE(e.spellingPending());
}

// Paragraphs "N малако ..." as plain text.
QByteArray numberedParagraphs(int count)
{
    // Each paragraph yields four words, since the number is dropped as digits: Абзац, малако, и,
    // молоко. Only малако is misspelled, so a full pass makes 4 lookups and 1 mark per paragraph.
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("Абзац %1 малако и молоко").arg(i);
    return lines.join(QLatin1Char('\n')).toUtf8();
}

// True when a block carries any overlay format at all. Every paragraph here holds one misspelling,
// so a non-empty list means the block has been checked.
bool blockMarked(QTextDocument *doc, int n) { return !doc->findBlockByNumber(n).layout()->formats().isEmpty(); }
} // namespace

// The pass over a long page: what is on screen at once, the rest while idle; an
// edit asks about the words of its own paragraph only.
TEST(LiveSpelling, LongPageIsCheckedOnScreenFirstAndEditsOnlyTheirParagraph)
{
    SpellPage page(numberedParagraphs(400));
    CountingSpeller counting(page.c);
    PageEditor &e = page.e;
    QTextDocument *doc = e.document();
    e.setSpeller(&counting);
    // Paragraph 0 is marked as soon as the speller is set, while paragraph 399 waits for idle
    // time.
    EXPECT_TRUE(blockMarked(doc, 0)); // on screen
    EXPECT_TRUE(e.spellingPending());
    EXPECT_FALSE(blockMarked(doc, 399));
    finishSpelling(e);
    EXPECT_EQ(underlined(doc).size(), 400);
    // 400 paragraphs × 4 words = 1600 lookups, so each word is asked about once.
    EXPECT_EQ(counting.asked.size(), 400 * 4);

    counting.asked.clear();
    QTextCursor c(doc->findBlockByNumber(200));
    c.movePosition(QTextCursor::EndOfBlock);
    // Editing paragraph 200 re-asks only its four words and the new one, and the new misspelling
    // brings the marks to 401.
    c.insertText(" хлепп");
    EXPECT_EQ(counting.asked, QStringList({"Абзац", "малако", "и", "молоко", "хлепп"}));
    EXPECT_EQ(underlined(doc).size(), 401);

    // A long insertion: its edges at once, the paragraphs inside it when idle.
    counting.asked.clear();
    // The insertion splits paragraph 200 and ends with карова in its last new paragraph, block 201
    // + 99 = 300. Under 20 lookups happen at once. After idle the marks are 401 + 100 new малако +
    // 1 карова = 502.
    c.insertText("\n" + QString::fromUtf8(numberedParagraphs(100)) + " карова");
    EXPECT_LT(counting.asked.size(), 20);
    EXPECT_TRUE(blockMarked(doc, 201 + 99));
    EXPECT_TRUE(e.spellingPending());
    finishSpelling(e);
    EXPECT_EQ(underlined(doc).size(), 502);
    EXPECT_EQ(underlined(doc).count("карова"), 1);
}

// A fixture page (a shipped template, a word processor's page, paragraphs of
// misspellings) is marked as a pass that checked every paragraph at once marks it.
TEST(LiveSpelling, MarksOfAFixturePageAreThoseOfTheWholePassAtOnce)
{
    SpellFolder f;
    TSpellChecker c(f.path);
    c.OpenDictionaries();
    PageEditor e;
    e.resize(400, 150);
    ASSERT_TRUE(e.loadBytes(testutil::readFile(QStringLiteral(WP_SOURCE_DIR "/Resources/Templates/Пояснительная записка.rtf"))));
    QTextCursor end(e.document());
    end.movePosition(QTextCursor::End);
    e.setTextCursor(end);
    ASSERT_TRUE(e.insertBytes(testutil::readFile(QStringLiteral(WP_SOURCE_DIR "/tests/data/lo_text.rtf"))));
    e.textCursor().insertBlock();
    const QStringList words{"малако", "молоко", "хлепп", "Кестрин", "карова", "и", "ищо"};
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("Абзац %1: %2 %3, %4.").arg(i).arg(words[i % 7], words[(i * 3) % 7], words[(i * 5 + 1) % 7]);
    ASSERT_TRUE(e.insertBytes(lines.join(QLatin1Char('\n')).toUtf8()));
    e.setSpeller(&c);
    finishSpelling(e);
    QStringList marks, whole;
    for (QTextBlock b = e.document()->begin(); b.isValid(); b = b.next()) {
        const QString at = QString::number(b.blockNumber()) + QLatin1Char(':');
        for (const QTextLayout::FormatRange &r : b.layout()->formats())
            if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                marks << at + b.text().mid(r.start, r.length);
        // A direct pass over each block serves as the reference. The block number prefix keeps
        // equal words in different blocks apart.
        for (const RichWord &w : splitWords(b.text()))
            if (c.isMisspelled(w.text))
                whole << at + w.text;
    }
    EXPECT_EQ(marks.join(QLatin1Char('|')).toStdString(), whole.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(marks.filter(QRegularExpression(QStringLiteral(":(малако|хлепп|Кестрин|карова|ищо)$"))).size(), 87);
    // Абзац, correct in every paragraph, is never marked.
    EXPECT_TRUE(marks.filter(QStringLiteral("Абзац")).isEmpty());
}

// A slice goes first to the range asked for (what came into view), then on from
// where the pass stood.
TEST(LiveSpelling, SliceStartsWithTheRangeAskedFor)
{
    SpellPage page(numberedParagraphs(300));
    QTextDocument *doc = page.e.document();
    // The highlighter runs without an editor here, so slices are driven by hand. A slice of zero
    // time checks one paragraph.
    SpellHighlighter h(doc, &page.c);
    h.start();
    h.runSlice(0); // a slice of no time checks one paragraph
    EXPECT_TRUE(blockMarked(doc, 0));
    EXPECT_FALSE(blockMarked(doc, 1));
    // The range ends at the start of block 251, yet that block is still checked before the pass
    // returns to block 1, so a range covers the block holding its end.
    h.checkFirst(doc->findBlockByNumber(250).position(), doc->findBlockByNumber(251).position());
    h.runSlice(0);
    EXPECT_TRUE(blockMarked(doc, 250));
    EXPECT_FALSE(blockMarked(doc, 251));
    EXPECT_FALSE(blockMarked(doc, 1));
    h.runSlice(0);
    EXPECT_TRUE(blockMarked(doc, 251));
    h.runSlice(0); // the range done: back where the pass stood
    EXPECT_TRUE(blockMarked(doc, 1));
    EXPECT_FALSE(blockMarked(doc, 2));
    EXPECT_TRUE(h.pending());
    // Clear stops the pass and removes every mark.
    h.clear();
    EXPECT_FALSE(h.pending());
    EXPECT_TRUE(underlined(doc).isEmpty());
}

TEST(LiveSpelling, PopupMenuOffersSuggestionsIgnoreAndAdd)
{
    SpellPage page("малако и малако");
    TSpellChecker &c = page.c;
    PageEditor &e = page.e;
    e.setSpeller(&c);
    auto pointOf = [&](int pos) {
        QTextCursor k(e.document());
        k.setPosition(pos);
        return e.cursorRect(k).center();
    };
    EXPECT_TRUE(e.misspelledWordAt(pointOf(8)).isNull()); // "и"
    // Position 2 lies inside the first малако, and 12 inside the second (positions 9 to 14).
    const QTextCursor w = e.misspelledWordAt(pointOf(2));
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(w.selectedText(), "малако");

    auto item = [](QMenu &m, const QString &text) -> QAction * {
        for (QAction *a : m.actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };
    {
        QMenu m;
        // An item is added first, so the check that it is still last shows the spelling items go
        // before what the menu already holds.
        m.addAction("Копировать");
        e.addSpellingItems(&m, pointOf(2));
        ASSERT_NE(item(m, "молоко"), nullptr);
        ASSERT_NE(item(m, "Пропустить все"), nullptr);
        ASSERT_NE(item(m, "Добавить в словарь"), nullptr);
        EXPECT_EQ(m.actions().last()->text(), "Копировать");
        // The suggestion replaces only the word under the point. The second малако stays marked.
        item(m, "молоко")->trigger();
    }
    EXPECT_EQ(e.document()->toPlainText(), "молоко и малако");
    EXPECT_EQ(underlined(e.document()), QStringList({"малако"}));
    {
        QMenu m;
        e.addSpellingItems(&m, pointOf(12));
        // Adding the word to the dictionary clears its remaining mark and puts it in the user
        // list.
        item(m, "Добавить в словарь")->trigger();
    }
    EXPECT_TRUE(underlined(e.document()).isEmpty());
    EXPECT_EQ(c.UserWords(), QStringList({"малако"}));
    // No items on a correct word.
    QMenu m;
    // Position 2 now lies in the corrected молоко, so no items are added.
    e.addSpellingItems(&m, pointOf(2));
    EXPECT_TRUE(m.actions().isEmpty());
}

TEST(SpellCheckWalk, ChangeAllReplacesLaterWordsWithoutStopping)
{
    SpellFolder f;
    TSpellChecker c(f.path);
    c.OpenDictionaries();
    QTextDocument doc;
    doc.setPlainText("малако кароче\nи снова малако, лисица");
    TSpellCheckWalk walk(&doc, &c);
    ASSERT_TRUE(walk.Next());
    EXPECT_EQ(walk.WordText(), "малако");
    // ChangeAll replaces this word and its later copies without stopping on them. Next therefore
    // skips the second малако and ends after кароче, since лисица is correct.
    walk.ChangeAll("молоко");
    ASSERT_TRUE(walk.Next());
    EXPECT_EQ(walk.WordText(), "кароче");
    walk.Change("короче");
    EXPECT_FALSE(walk.Next());
    EXPECT_EQ(doc.toPlainText(), "молоко короче\nи снова молоко, лисица");
}

TEST(SpellCheckWalk, DialogTakesTheUsersChoices)
{
    SpellPage page("Кестрин пил малако, а Кестрин ел хлепп.");
    TSpellChecker &c = page.c;
    PageEditor &e = page.e;
    e.setSpeller(&c);
    TfSpellCheck d(&e, &c);
    EXPECT_EQ(d.windowTitle(), "Орфография");
    EXPECT_EQ(d.lblTxt->text(), "Нет в словаре:");
    EXPECT_EQ(d.lblCmb->text(), "Заменить на:");
    const QStringList captions{d.btnIgnore->text(), d.btnIgnoreAll->text(), d.btnChange->text(),
                               d.btnChangeAll->text(), d.btnAdd->text(), d.btnCancel->text()};
    EXPECT_EQ(captions, QStringList({"Пропустить", "Пропустить все", "Заменить", "Заменить все", "Добавить", "Отмена"}));
    // Start stops on the first unknown word and selects it in the page. Add means the second
    // Кестрин is not asked about, Change takes the combo text, and Ignore on the last word
    // finishes the check.
    ASSERT_TRUE(d.Start());
    EXPECT_EQ(d.edtWord->text(), "Кестрин");
    EXPECT_EQ(e.textCursor().selectedText(), "Кестрин"); // shown in the page
    d.btnAddClick();                                     // the second one is not asked again
    EXPECT_EQ(d.edtWord->text(), "малако");
    EXPECT_TRUE(d.cmbReplace->findText("молоко") >= 0);
    d.cmbReplace->setCurrentText("молоко");
    d.btnChangeClick();
    EXPECT_EQ(d.edtWord->text(), "хлепп");
    d.btnIgnoreClick();
    EXPECT_TRUE(d.Finished());
    EXPECT_EQ(e.document()->toPlainText(), "Кестрин пил молоко, а Кестрин ел хлепп.");
    EXPECT_TRUE(e.isModified());
    // Only хлепп, ignored once, stays marked. The document counts as modified because of the
    // replacement.
    EXPECT_EQ(underlined(e.document()), QStringList({"хлепп"}));
}

// ---------------------------------------------------------------- the document window

namespace {
struct SpellWindowFolder {
    AppFolder folder{false};
    explicit SpellWindowFolder(bool withDictionary = true)
    {
        // Writes IsFirstStart=0 into workprogram.ini and lays the dictionary when asked, before
        // the folder is initialized.
        testutil::writeAnsi(folder.path() + "workprogram.ini", "[Main]\r\nIsFirstStart=0\r\n");
        if (withDictionary)
            layDictionary(folder.path() + "Spell");
        folder.initialize();
    }
    QString userFile() const { return folder.path() + "Spell/customdic.txt"; }
};
} // namespace

TEST(DocumentWindowSpelling, CommandsHiddenWithoutADictionary)
{
    SpellWindowFolder f(false);
    QDir().mkpath(f.folder.path() + "Spell"); // the folder alone is not enough
    TfUMK w;
    // An empty Spell folder makes spelling unavailable, and both commands are hidden and disabled.
    EXPECT_FALSE(w.FSpellAvailable);
    for (QAction *a : {w.actSpellCheck, w.actSpellCheckFull}) {
        EXPECT_FALSE(a->isVisible());
        EXPECT_FALSE(a->isEnabled());
    }
}

TEST(DocumentWindowSpelling, UnderliningFollowsTheCurrentPageAndAddedWordsAreSaved)
{
    SpellWindowFolder f;
    const QByteArray before = utf16("Пушкин\r\n");
    testutil::writeFile(f.userFile(), before);
    {
        // Spelling never switched on: the word list stays as it is.
        TfUMK w;
        EXPECT_TRUE(w.FSpellAvailable);
        EXPECT_TRUE(w.actSpellCheck->isVisible());
    }
    EXPECT_EQ(testutil::readFile(f.userFile()), before);

    MessageBoxRecorder boxes;
    {
        TfUMK w;
        ASSERT_TRUE(w.rveTitul->loadBytes("Титул малако"));
        ASSERT_TRUE(w.rveNotes->loadBytes("Записка хлепп"));
        w.actSpellCheck->trigger(); // Ctrl+F7
        EXPECT_TRUE(w.actSpellCheck->isChecked());
        EXPECT_EQ(underlined(w.rveTitul->document()), QStringList({"малако"}));
        EXPECT_TRUE(underlined(w.rveNotes->document()).isEmpty());
        // Marks follow the current tab: switching pages removes the marks of the old page and
        // marks the new one.
        w.tc->setCurrentIndex(1);
        EXPECT_TRUE(underlined(w.rveTitul->document()).isEmpty());
        EXPECT_EQ(underlined(w.rveNotes->document()), QStringList({"хлепп"}));
        // A page loaded while underlining is on is underlined too.
        ASSERT_TRUE(w.rveNotes->loadBytes("Записка карова"));
        EXPECT_EQ(underlined(w.rveNotes->document()), QStringList({"карова"}));
        w.HunSpell->addWord("карова");
        w.rveNotes->recheckWord("карова");
        EXPECT_TRUE(underlined(w.rveNotes->document()).isEmpty());
        w.actSpellCheck->trigger();
        // Switching underlining off removes the marks from the current page.
        EXPECT_FALSE(w.actSpellCheck->isChecked());
        EXPECT_TRUE(underlined(w.rveNotes->document()).isEmpty());
        w.rveNotes->setModified(false);
        w.rveTitul->setModified(false);
    }
    EXPECT_TRUE(boxes.Requests.empty());
    // No boxes appear, and the word added during the session is saved on closing, sorted ahead of
    // Пушкин.
    EXPECT_EQ(testutil::readFile(f.userFile()), utf16("карова\r\nПушкин\r\n"));
}

TEST(DocumentWindowSpelling, F7SwitchesUnderliningOnAndOpensTheDialog)
{
    SpellWindowFolder f;
    MessageBoxRecorder boxes;
    TfUMK w;
    ASSERT_TRUE(w.rveTitul->loadBytes("Титул малако"));
    QString shownWord;
    // Answers the dialog once it appears, because the trigger below runs it modally and returns
    // only when it closes.
    auto timer = whenShown<TfSpellCheck>([&](TfSpellCheck *d) {
        shownWord = d->edtWord->text();
        d->btnCancel->click();
    });
    w.actSpellCheckFull->trigger(); // F7
    EXPECT_EQ(shownWord, "малако");
    EXPECT_TRUE(w.actSpellCheck->isChecked());
    EXPECT_EQ(underlined(w.rveTitul->document()), QStringList({"малако"}));
    EXPECT_TRUE(boxes.Requests.empty()); // cancelled: no closing notice

    // A page without mistakes: no dialog, the notice that the check is done.
    w.tc->setCurrentIndex(1);
    ASSERT_TRUE(w.rveNotes->loadBytes("Всё верно"));
    // A page with no mistakes opens no dialog. The one box left is the notice that the check is
    // done.
    w.actSpellCheckFull->trigger();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, "Проверка орфографии завершена.");
    w.rveTitul->setModified(false);
    w.rveNotes->setModified(false);
}

TEST(SpellCheckWalk, DialogAnswersEnterAndEscape)
{
    SpellPage page("Превет пил малако.");
    page.e.setSpeller(&page.c);
    TfSpellCheck d(&page.e, &page.c);
    ASSERT_TRUE(d.Start());
    QWidget *first = nullptr;
    // Runs inside ShowModal and records the focused widget first. Enter in the replacement changes
    // Превет and moves on to малако, Enter on Ignore presses it, and as the last word this ends
    // the check with mrOk.
    QTimer::singleShot(0, &d, [&] {
        QApplication::setActiveWindow(&d);
        first = QApplication::focusWidget();
        // Enter changes the word, Enter on another button presses that button.
        d.cmbReplace->setCurrentText("Привет");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(d.edtWord->text(), "малако");
        d.btnIgnore->setFocus();
        QTest::keyClick(d.btnIgnore, Qt::Key_Return);
    });
    EXPECT_EQ(d.ShowModal(), mrOk);
    // The keyboard started in the replacement.
    EXPECT_EQ(first, d.cmbReplace);
    EXPECT_TRUE(d.Finished());
    EXPECT_EQ(page.e.document()->toPlainText(), "Привет пил малако.");

    // Escape ends the check with nothing changed.
    SpellPage other("Превет");
    other.e.setSpeller(&other.c);
    TfSpellCheck cancel(&other.e, &other.c);
    ASSERT_TRUE(cancel.Start());
    QTimer::singleShot(0, &cancel, [&] {
        QApplication::setActiveWindow(&cancel);
        // Escape returns mrCancel and leaves the word unchanged.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(cancel.ShowModal(), mrCancel);
    EXPECT_EQ(other.e.document()->toPlainText(), "Превет");
}
