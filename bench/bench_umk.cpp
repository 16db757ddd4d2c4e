// Opening the document window on a programme whose five pages hold about 50
// printed pages of text and tables, read from the database and deciphered.
#include "Firebird/FbClient.h"
#include "Firebird/FbScript.h"
#include "RichText/NativeStream.h"
#include "RichText/RichDocument.h"
#include "RichText/RichPages.h"
#include "uDB.h"
#include "uDBPlanElement.h"
#include "uPlanElement.h"
#include "uUnits.h"
#include "uZvKestrin.h"
#include "ufUMK.h"
#include "benchplan.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// About ten printed pages: paragraphs of text and a table of lessons.
QByteArray makePage(int kind)
{
    RichDocument doc;
    doc.resetToDefaultStyles();
    RichData root = doc.root();
    const QString sentence = QStringLiteral("Учащиеся знакомятся с понятием и решают задачи по теме урока. ");
    for (int p = 0; p < 120; ++p)
        root.addText(QStringLiteral("%1.%2 ").arg(kind).arg(p + 1) + sentence.repeated(4), p % 3 == 0 ? 1 : 0, 0);
    RichTable t = root.addTable(120, 5);
    for (int r = 0; r < t.rows(); ++r)
        for (int c = 0; c < t.cols(); ++c)
            t.cell(r, c).setText(0, c == 1 ? QStringLiteral("Тема урока номер %1").arg(r + 1) : QString::number(r + c));
    root.addText(QStringLiteral("Конец страницы"), 0, 0);
    return NativeStream::write(doc);
}

void BM_OpenDocumentWindow(benchmark::State &state)
{
    ProgrammeDatabase s(makePage);
    int printed = 0;
    for (auto _ : state) {
        TfUMK w;
        w.SetPlanElement(&s.programme);
        w.show();
        QApplication::processEvents();
        state.PauseTiming();
        printed = 0;
        for (int k = 1; k <= 5; ++k)
            printed += RichPages(w.EditorOfKind(k)->doc()).pageCount();
        w.close();
        state.ResumeTiming();
    }
    state.counters["printed_pages"] = printed;
}
BENCHMARK(BM_OpenDocumentWindow)->Unit(benchmark::kMillisecond);

} // namespace
