// The document window with a freshly inserted, unsaved 4032×3024 photo on a
// page: the processor time it takes while nothing happens, and one repaint; and
// five different photos inserted into one page: the memory they add and the time
// of an insert.
#include "benchdb.h"
#include "RichText/PageEditor.h"
#include "uPlanElement.h"
#include "uUnits.h"
#include "uZvKestrin.h"
#include "ufUMK.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace {

enum PhotoKind { ColourJpeg, GreyJpeg, PngWithAlpha };

// A photo-like picture: a colour gradient with some texture, so it neither
// compresses to nothing nor decodes trivially. Grey JPEGs and PNGs with an alpha
// channel load in formats the screen does not draw as they are. Each seed gives
// a different picture.
QByteArray makePhoto(PhotoKind kind, int seed = 0)
{
    QImage img(4032, 3024, kind == PngWithAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = qRgba((x * 255 / img.width()) ^ (y & 15), (y * 255 / img.height()) ^ (x & 7), (x + y + 40 * seed) & 255,
                            kind == PngWithAlpha ? 200 + (x & 31) : 255);
    }
    if (kind == GreyJpeg)
        img = img.convertToFormat(QImage::Format_Grayscale8);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, kind == PngWithAlpha ? "PNG" : "JPEG", 90);
    return bytes;
}

struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<EmptyDatabase> db;
    TPlanElement programme;
    std::unique_ptr<TfUMK> window;
    // With a photo of the kind on the page, or with none.
    explicit Setup(std::optional<PhotoKind> kind)
    {
        QFile::copy(QStringLiteral(WP_SOURCE_DIR "/Resources/workprogram.ini"), dir.path() + "/workprogram.ini");
        InitializeUnits(dir.path() + "/workprogram");
        ProgramSettings->SetInt(QStringLiteral("IsFirstStart"), 0);
        db = std::make_unique<EmptyDatabase>();
        programme.Id = 1;
        programme.Kind = pekProgramme;
        window = std::make_unique<TfUMK>();
        window->SetPlanElement(&programme);
        window->show();
        window->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkExplanatory));
        PageEditor *e = window->rveNotes;
        QApplication::setActiveWindow(window.get());
        e->setFocus();
        e->insertPlainText(QStringLiteral("Фото класса\n"));
        if (kind)
            e->insertPicture(makePhoto(*kind)); // the caret stays after it, as after the command
        idle(500);                         // inserted, laid out and shown once
    }
    ~Setup()
    {
        window->rveNotes->setModified(false);
        window.reset();
        db.reset();
        FinalizeUnits();
    }
    // The event loop runs with nothing to do for ms milliseconds.
    static void idle(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

// One iteration is two seconds of an idle window, the caret blinking beside the
// photo: the CPU column is the process's processor time over them (near 0 when
// the window rests).
void BM_IdleWindowWithPhoto(benchmark::State &state)
{
    Setup s(PhotoKind(state.range(0)));
    for (auto _ : state)
        Setup::idle(2000);
}
BENCHMARK(BM_IdleWindowWithPhoto)
    ->ArgName("photo") // 0 colour JPEG, 1 grey JPEG, 2 PNG with alpha
    ->DenseRange(ColourJpeg, PngWithAlpha)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(2);

// One repaint of the page's visible part, the photo on it.
void BM_RepaintPageWithPhoto(benchmark::State &state)
{
    Setup s(PhotoKind(state.range(0)));
    QWidget *view = s.window->rveNotes->viewport();
    for (auto _ : state)
        view->repaint();
}
BENCHMARK(BM_RepaintPageWithPhoto)->ArgName("photo")->DenseRange(ColourJpeg, PngWithAlpha)->Unit(benchmark::kMillisecond);

// The process's resident memory in bytes.
qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

// Processor time of this thread in ms: steadier than the clock on a busy machine.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Five different colour photos inserted into one page, each shown once after it
// goes in. Counters: MB the five add to the resident memory once the window has
// settled; ms of one insert with its showing, and of the insert alone (wall
// clock); and an insert with its showing in decodes of the file: the processor
// time of both against that of QImage decoding one photo whole.
void BM_InsertFivePhotos(benchmark::State &state)
{
    std::vector<QByteArray> photos;
    for (int i = 0; i < 5; ++i)
        photos.push_back(makePhoto(ColourJpeg, i));
    QElapsedTimer clock;
    clock.start();
    double cpu = threadMs();
    for (const QByteArray &p : photos)
        benchmark::DoNotOptimize(QImage::fromData(p).width());
    const double decodeMs = clock.nsecsElapsed() / 1e6 / double(photos.size());
    const double decodeCpuMs = (threadMs() - cpu) / double(photos.size());
    double insertMs = 0, shownMs = 0, shownCpuMs = 0, addedMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Setup s(std::nullopt);
        PageEditor *e = s.window->rveNotes;
        const qint64 before = residentBytes();
        state.ResumeTiming();
        for (const QByteArray &p : photos) {
            const QByteArray file(p.constData(), p.size()); // as read from its file: the page's own
            clock.restart();
            cpu = threadMs();
            e->insertPicture(file);
            insertMs += clock.nsecsElapsed() / 1e6;
            e->viewport()->repaint();
            shownMs += clock.nsecsElapsed() / 1e6;
            shownCpuMs += threadMs() - cpu;
        }
        state.PauseTiming();
        Setup::idle(500);
        addedMb += (residentBytes() - before) / 1048576.0;
        state.ResumeTiming();
    }
    const double inserts = double(state.iterations()) * double(photos.size());
    state.counters["MB_added"] = addedMb / double(state.iterations());
    state.counters["ms_insert_shown"] = shownMs / inserts;
    state.counters["ms_insert_alone"] = insertMs / inserts;
    state.counters["ms_decode"] = decodeMs;
    state.counters["decodes_per_insert"] = shownCpuMs / inserts / decodeCpuMs;
}
BENCHMARK(BM_InsertFivePhotos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
