// The document window with a freshly inserted, unsaved 4032×3024 photo on a
// page: the processor time it takes while nothing happens, and one repaint.
#include "benchdb.h"
#include "RichText/PageEditor.h"
#include "uPlanElement.h"
#include "uUnits.h"
#include "uZvKestrin.h"
#include "ufUMK.h"

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

enum PhotoKind { ColourJpeg, GreyJpeg, PngWithAlpha };

// A photo-like picture: a colour gradient with some texture, so it neither
// compresses to nothing nor decodes trivially. Grey JPEGs and PNGs with an alpha
// channel load in formats the screen does not draw as they are.
QByteArray makePhoto(PhotoKind kind)
{
    QImage img(4032, 3024, kind == PngWithAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = qRgba((x * 255 / img.width()) ^ (y & 15), (y * 255 / img.height()) ^ (x & 7), (x + y) & 255,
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
    explicit Setup(PhotoKind kind)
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
        e->insertPicture(makePhoto(kind)); // the caret stays after it, as after the command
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

} // namespace
