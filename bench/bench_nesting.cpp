// Pasting RTF of tables nested one in another into a shown page, until it is laid
// out and drawn: at the nesting cap, and far beyond it (flattened on the way in).
#include "RichText/PageEditor.h"
#include "RichText/RichDocument.h"
#include "../tests/richtext_util.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMimeData>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {

struct Editor : PageEditor {
    using PageEditor::insertFromMimeData;
};

void BM_PasteNestedTables(benchmark::State &state)
{
    QMimeData m;
    m.setData(QStringLiteral("text/rtf"), richtest::nestedTablesRtf(int(state.range(0))));
    for (auto _ : state) {
        Editor e;
        e.resize(900, 700);
        e.show();
        e.doc().resetToDefaultStyles();
        e.insertFromMimeData(&m);
        benchmark::DoNotOptimize(e.document()->documentLayout()->documentSize());
        benchmark::DoNotOptimize(e.viewport()->grab());
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PasteNestedTables)->Arg(12)->Arg(60)->Unit(benchmark::kMillisecond);

} // namespace
