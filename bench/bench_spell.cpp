// Live spelling of a page of about twenty printed pages: the first full pass
// when underlining is switched on, and the check of one word as it is typed.
#include "RichText/NativeStream.h"
#include "RichText/PageEditor.h"
#include "RichText/RichDocument.h"
#include "uSpellChecker.h"

#include <QFile>
#include <QStringDecoder>
#include <QTextBlock>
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

// Twenty printed pages: 300 paragraphs of 25 words, one word in twenty misspelt.
QByteArray makePage(const QStringList &words)
{
    RichDocument doc;
    doc.resetToDefaultStyles();
    RichData root = doc.root();
    int k = 0;
    for (int p = 0; p < 300; ++p) {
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
    Page()
    {
        editor.resize(800, 600);
        editor.loadBytes(makePage(words));
    }
};

// Underlining switched on: every paragraph checked, with a checker that has
// seen no word yet (dictionaries opened beforehand).
void BM_LiveSpellFirstPass(benchmark::State &state)
{
    Page page;
    int marked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        page.editor.setSpeller(nullptr);
        auto checker = std::make_unique<TSpellChecker>(kSpell);
        checker->OpenDictionaries();
        state.ResumeTiming();
        page.editor.setSpeller(checker.get());
        state.PauseTiming();
        marked = 0;
        for (QTextBlock b = page.editor.document()->begin(); b.isValid(); b = b.next())
            marked += int(b.layout()->formats().size());
        page.editor.setSpeller(nullptr);
        state.ResumeTiming();
    }
    state.counters["paragraphs"] = page.editor.document()->blockCount();
    state.counters["marked"] = marked;
}
BENCHMARK(BM_LiveSpellFirstPass)->Unit(benchmark::kMillisecond);

// One word typed into a paragraph in the middle of the page: its paragraph is
// checked again, the new word not seen before.
void BM_LiveSpellTypedWord(benchmark::State &state)
{
    Page page;
    TSpellChecker checker(kSpell);
    checker.OpenDictionaries();
    page.editor.setSpeller(&checker);
    const QTextBlock middle = page.editor.document()->findBlockByNumber(150);
    int n = 0;
    for (auto _ : state) {
        QTextCursor c(middle);
        c.movePosition(QTextCursor::EndOfBlock);
        const QString word = QLatin1Char(' ') + page.words[(n++ * 13 + 5) % page.words.size()] + QStringLiteral("ш");
        c.insertText(word);
        state.PauseTiming();
        c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, int(word.size()));
        c.removeSelectedText();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LiveSpellTypedWord)->Unit(benchmark::kMicrosecond);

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
