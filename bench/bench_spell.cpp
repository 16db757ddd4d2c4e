// Live spelling of a page of 300 and 3,000 paragraphs (about 20 and 200 printed
// pages): the first full pass when underlining is switched on (its longest slice
// of work between two turns of the event loop), and one word as it is typed.
#include "RichText/NativeStream.h"
#include "RichText/PageEditor.h"
#include "RichText/RichDocument.h"
#include "uSpellChecker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <QTextBlock>
#include <QAbstractTextDocumentLayout>
#include <QTextLayout>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString kSpell = QStringLiteral(WP_APP_DIR "/Spell");

// Distinct words of the dictionary, about one in forty of its stems.
QStringList dictionaryWords(int count)
{
    QFile f(kSpell + QStringLiteral("/ru_RU.dic"));
    QStringList words;
    if (!f.open(QIODevice::ReadOnly))
        return words;
    f.readLine();
    int n = 0;
    while (!f.atEnd() && words.size() < count) {
        const QByteArray line = f.readLine();
        if (n++ % 40)
            continue;
        const QString w = QString::fromUtf8(line.left(line.indexOf('/'))).trimmed();
        if (w.size() > 2)
            words << w;
    }
    return words;
}

// Paragraphs of 25 words, one word in twenty misspelt.
QByteArray makePage(const QStringList &words, int paragraphs)
{
    RichDocument doc;
    doc.resetToDefaultStyles();
    RichData root = doc.root();
    int k = 0;
    for (int p = 0; p < paragraphs; ++p) {
        QStringList para;
        for (int i = 0; i < 25; ++i, ++k) {
            QString w = words[(k * 7) % words.size()];
            if (k % 20 == 0)
                w = w.left(1) + w.mid(2, 1) + w.mid(1, 1) + w.mid(3); // two letters swapped
            para << w;
        }
        root.addText(para.join(QLatin1Char(' ')) + QLatin1Char('.'), p % 5 == 0 ? 1 : 0, 0);
    }
    return NativeStream::write(doc);
}

struct Page {
    QStringList words = dictionaryWords(4000);
    PageEditor editor;
    explicit Page(int paragraphs)
    {
        editor.resize(800, 600);
        editor.loadBytes(makePage(words, paragraphs));
        // Laid out to the end, as a page is once it has been shown a while.
        editor.document()->documentLayout()->documentSize();
        QCoreApplication::processEvents();
    }
};

// Underlining switched on: every paragraph checked, with a checker that has
// seen no word yet (dictionaries opened beforehand); the event loop turned
// until the pass is done, its longest turn reported (ms), and apart from the
// turns the check of the paragraphs on screen at once.
void BM_LiveSpellFirstPass(benchmark::State &state)
{
    Page page(int(state.range(0)));
    int marked = 0;
    qint64 longest = 0, onScreen = 0;
    for (auto _ : state) {
        state.PauseTiming();
        page.editor.setSpeller(nullptr);
        auto checker = std::make_unique<TSpellChecker>(kSpell);
        checker->OpenDictionaries();
        state.ResumeTiming();
        QElapsedTimer turn;
        turn.start();
        page.editor.setSpeller(checker.get());
        onScreen = turn.nsecsElapsed();
        while (page.editor.spellingPending()) {
            turn.restart();
            QCoreApplication::processEvents();
            longest = qMax(longest, turn.nsecsElapsed());
        }
        state.PauseTiming();
        marked = 0;
        for (QTextBlock b = page.editor.document()->begin(); b.isValid(); b = b.next())
            marked += int(b.layout()->formats().size());
        page.editor.setSpeller(nullptr);
        state.ResumeTiming();
    }
    state.counters["paragraphs"] = page.editor.document()->blockCount();
    state.counters["marked"] = marked;
    state.counters["longest_ms"] = double(longest) / 1e6;
    state.counters["on_screen_ms"] = double(onScreen) / 1e6;
}
BENCHMARK(BM_LiveSpellFirstPass)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

// One word typed at the end of a paragraph in the middle of the page, a word
// not seen before. The time is that of the check of the edited paragraph (the
// document's own signal handlers before and after it); the whole keystroke with
// Qt's layout is given as keystroke_us, and as plain_us with spelling off.
void BM_LiveSpellTypedWord(benchmark::State &state)
{
    Page page(int(state.range(0)));
    TSpellChecker checker(kSpell);
    checker.OpenDictionaries();
    QTextDocument *doc = page.editor.document();
    QElapsedTimer check;
    QObject::connect(doc, &QTextDocument::contentsChange, doc, [&check] { check.start(); });
    page.editor.setSpeller(&checker);
    while (page.editor.spellingPending())
        QCoreApplication::processEvents();
    qint64 checked = 0;
    QObject::connect(doc, &QTextDocument::contentsChange, doc, [&] { checked = check.nsecsElapsed(); });
    const QTextBlock middle = doc->findBlockByNumber(int(state.range(0)) / 2);
    int n = 0;
    const auto type = [&] {
        QTextCursor c(middle);
        c.movePosition(QTextCursor::EndOfBlock);
        const QString word = QLatin1Char(' ') + page.words[(n++ * 13 + 5) % page.words.size()] + QStringLiteral("ш");
        QElapsedTimer whole;
        whole.start();
        c.insertText(word);
        const qint64 ns = whole.nsecsElapsed();
        const qint64 inserted = checked;
        c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, int(word.size()));
        c.removeSelectedText();
        checked = inserted;
        return ns;
    };
    double keystroke = 0;
    for (auto _ : state) {
        keystroke += double(type());
        state.SetIterationTime(double(checked) / 1e9);
    }
    state.counters["keystroke_us"] = keystroke / 1e3 / double(state.iterations());
    page.editor.setSpeller(nullptr);
    double plain = 0;
    for (int i = 0; i < 200; ++i)
        plain += double(type());
    state.counters["plain_us"] = plain / 1e3 / 200;
}
BENCHMARK(BM_LiveSpellTypedWord)->Arg(300)->Arg(3000)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);

// The dictionaries opened when underlining is first switched on in a window.
void BM_OpenDictionaries(benchmark::State &state)
{
    for (auto _ : state) {
        TSpellChecker checker(kSpell);
        benchmark::DoNotOptimize(checker.OpenDictionaries());
    }
}
BENCHMARK(BM_OpenDictionaries)->Unit(benchmark::kMillisecond);

} // namespace
