// The please-wait window.
#include "testutil.h"
#include "uZvFormInfoThreaded.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Waits, busy as the GUI thread is during long work (or handling events when
// asked), until the condition holds; false only when it never does.
template <class Condition>
bool waitUntil(Condition condition, bool handleEvents = false)
{
    QElapsedTimer guard;
    guard.start();
    while (!condition()) {
        if (guard.elapsed() > 60000)
            return false;
        if (handleEvents)
            QApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

// Text is told from the window's grey by shade, not by one exact colour, so
// that any font's anti-aliasing counts.
bool dark(QRgb c) { return qGray(c) < 96; }
bool light(QRgb c) { return qGray(c) > 224; }

bool has(const QImage &img, const QRect &area, bool (*shade)(QRgb))
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shade(img.pixel(x, y)))
                return true;
    return false;
}

// The number of bands of rows that hold dark pixels: the lines of text.
int inkLines(const QImage &img)
{
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < img.height(); ++y) {
        const bool ink = has(img, QRect(0, y, img.width(), 1), dark);
        lines += ink && !inLine;
        inLine = ink;
    }
    return lines;
}
} // namespace

TEST(FormInfo, ShowsTextAndTime)
{
    TZvFormInfo info;
    qint64 now = 0; // the clock of the repaints
    info.Clock = [&now] { return now; };
    info.Show(QStringLiteral("Открытие рабочей программы"), QStringLiteral("Пожалуйста, подождите..."), true);
    TZvFormInfoWindow *w = info.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Открытие рабочей программы"));
    EXPECT_EQ(w->size(), QSize(300, 150));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->TimeText().startsWith(QStringLiteral(" Прошло времени: ")));

    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(has(img, QRect(0, 0, 300, 10), dark));  // text starts 10 px down
    EXPECT_TRUE(has(img, QRect(0, 10, 300, 30), dark));
    EXPECT_TRUE(has(img, QRect(0, 130, 300, 20), light)); // time in the last 20 px
    EXPECT_FALSE(has(img, QRect(0, 0, 300, 130), light));

    // While the GUI thread is busy, the long work's Refresh calls repaint the
    // window once 300 ms have passed on the manager's clock since it was last
    // painted, and not before.
    ASSERT_TRUE(waitUntil([w] { return w->windowHandle() && w->windowHandle()->isExposed(); }, true));
    QApplication::processEvents(); // nothing left pending that could paint
    testutil::PaintCounter counter(w);
    for (const auto &[step, paints] : {std::pair{0, 0}, {299, 0}, {1, 1}, {100, 1}, {500, 2}, {299, 2}, {1, 3}}) {
        now += step;
        info.Refresh();
        EXPECT_EQ(counter.paints, paints) << now;
    }
    TZvFormInfoThread *thread = w->Thread();
    ASSERT_TRUE(waitUntil([&] { return thread->ElapsedMs() >= 1000; }));
    EXPECT_FALSE(w->TimeText().contains(QStringLiteral(" 0,"))); // a second has gone by
    info.Hide();
    EXPECT_EQ(info.Window(), nullptr);
    EXPECT_FALSE(w->isVisible());
}

TEST(FormInfo, WithoutTimeOnlyTheText)
{
    TZvFormInfo info;
    info.Show("c", QString(200, QLatin1Char('w')).replace(QLatin1Char('w'), QStringLiteral("слово ")), false);
    const QImage img = info.Window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(has(img, img.rect(), light)); // no time line
    EXPECT_GE(inkLines(img), 3); // the long text wraps
}

TEST(FormInfo, HideTwiceAndShowTwice)
{
    TZvFormInfo info;
    info.Hide();
    info.Show("a", "1", false);
    QPointer<TZvFormInfoWindow> first = info.Window(); // a freed window's address may be reused
    info.Show("b", "2", false);
    EXPECT_TRUE(first.isNull() || (first != info.Window() && !first->isVisible()));
    EXPECT_EQ(info.Window()->windowTitle(), "b");
    int visible = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        visible += w->isVisible() && qobject_cast<TZvFormInfoWindow *>(w) ? 1 : 0;
    EXPECT_EQ(visible, 1);
    info.Hide();
    info.Hide();
    EXPECT_EQ(info.Window(), nullptr);
}

TEST(FormInfo, GlobalManagerEndsItsThreadsAtExit)
{
    // One wait hidden (its thread ends on its own) and one still shown.
    ZvFormInfo()->Show("a", "1", false);
    QPointer<TZvFormInfoWindow> hidden = ZvFormInfo()->Window();
    QPointer<TZvFormInfoThread> hiddenThread = hidden->Thread();
    ZvFormInfo()->Show("x", "y", true);
    QPointer<TZvFormInfoWindow> shown = ZvFormInfo()->Window();
    QPointer<TZvFormInfoThread> shownThread = shown->Thread();
    std::atomic<bool> shownFinished{false};
    QObject::connect(shownThread, &QThread::finished, [&] { shownFinished = true; });
    ASSERT_TRUE(shownThread->isRunning());

    ZvFormInfoThreadedFinalize(); // waits for the threads, then frees them and the windows
    EXPECT_TRUE(shownFinished);
    EXPECT_TRUE(shownThread.isNull());
    EXPECT_TRUE(hiddenThread.isNull());
    EXPECT_TRUE(shown.isNull());
    EXPECT_TRUE(hidden.isNull());
    ZvFormInfoThreadedFinalize(); // a second time does nothing
    EXPECT_EQ(ZvFormInfo()->Window(), nullptr); // a fresh manager afterwards
    ZvFormInfoThreadedFinalize();
}
