/*
 * Shows a topmost please-wait window while the GUI thread is busy, with a worker thread keeping
 * its clock and repaint ticks. Show builds a thread and window pair, starts the thread, forces a
 * first paint and appends the pair to m_waits as the current one. Hide stops that thread and hides
 * its window but leaves the pair in the list for a later purge. Between ticks, Refresh lets long
 * work on the GUI thread repaint the window itself.
 */
#include "uZvFormInfoThreaded.h"

#include "ufZvForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>
#include <QPainter>
#include <QScreen>

namespace {
TZvFormInfo *instance = nullptr;
constexpr int kWidth = 300;
constexpr int kHeight = 150;
constexpr unsigned long kExitWaitMs = 1000;
constexpr int kExposeWaitMs = 200;

bool exposed(QWidget *w)
{
    return w->windowHandle() && w->windowHandle()->isExposed();
}

// A window is painted only once the window system has exposed it, and the busy
// GUI thread would not take that news: take it now, user input left waiting.
void takeExposure(QWidget *w, int waitMs)
{
    // A do-while, so even with waitMs 0, as Refresh calls it, one pass of event processing is
    // made.
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
        if (exposed(w))
            return;
        QThread::msleep(5);
    } while (clock.elapsed() < waitMs);
}
} // namespace

// The thread.

TZvFormInfoThread::TZvFormInfoThread(const QString &caption, const QString &text, bool showTime)
    : m_caption(caption), m_text(text), m_showTime(showTime)
{
}

TZvFormInfoThread::~TZvFormInfoThread()
{
    // Stop comes first: run loops until the flag is set, so wait alone would never return.
    Stop();
    wait();
}

void TZvFormInfoThread::Stop()
{
    // The flag is set under the mutex that run holds outside its wait, so the wake cannot fall
    // between run's check of m_stop and its wait.
    QMutexLocker lock(&m_mutex);
    m_stop = true;
    m_wake.wakeAll();
}

qint64 TZvFormInfoThread::ElapsedMs() const
{
    QMutexLocker lock(&m_mutex);
    return m_clock.isValid() ? m_clock.elapsed() : 0;
}

int TZvFormInfoThread::Ticks() const
{
    QMutexLocker lock(&m_mutex);
    return m_ticks;
}

void TZvFormInfoThread::run()
{
    QMutexLocker lock(&m_mutex);
    m_clock.start();
    while (!m_stop) {
        m_wake.wait(&m_mutex, Interval);
        if (m_stop)
            break;
        ++m_ticks;
        // Emitted from this thread, Tick reaches the window's update on the GUI thread through a
        // queued connection; the mutex is freed meanwhile so Stop and ElapsedMs need not wait.
        lock.unlock();
        emit Tick();
        lock.relock();
    }
}

// The window.

TZvFormInfoWindow::TZvFormInfoWindow(TZvFormInfoThread *thread)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_thread(thread)
{
    setWindowTitle(thread->Caption());
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);
    setFont(TfZvForm::DefaultFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    setAutoFillBackground(true);
    // Centred in a rectangle of the work area's size taken from the screen's top-left corner.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        const QPoint origin = screen->geometry().topLeft();
        // For a 1920 by 1040 work area on a screen at (0, 0): x = (1920 - 300) / 2 = 810, y =
        // (1040 - 150) / 2 = 445.
        move(origin.x() + (work.width() - kWidth) / 2, origin.y() + (work.height() - kHeight) / 2);
    }
}

QString TZvFormInfoWindow::TimeText() const
{
    return QStringLiteral(" Прошло времени: ") + TimeSpanToStr(m_thread->ElapsedMs());
}

void TZvFormInfoWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    r.setTop(10);
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_thread->Text());
    if (m_thread->ShowTime()) {
        r.setTop(rect().bottom() + 1 - 20);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, TimeText());
    }
}

// The manager.

TZvFormInfo::~TZvFormInfo()
{
    Hide();
    for (Wait &w : m_waits) {
        w.thread->Stop();
        if (!w.thread->wait(kExitWaitMs))
            (void)w.thread.release(); // still running: leave it rather than block the exit
    }
    m_waits.clear();
}

void TZvFormInfo::purge()
{
    for (size_t i = 0; i < m_waits.size();) {
        const bool current = m_current && i + 1 == m_waits.size();
        if (!current && m_waits[i].thread->isFinished())
            m_waits.erase(m_waits.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void TZvFormInfo::Show(const QString &caption, const QString &text, bool showTime)
{
    // Hide first makes the previous pair no longer current, so purge may drop it once its thread
    // has ended; a thread just stopped may still be running and stays until a later Show.
    Hide();
    purge();
    Wait w;
    w.thread = std::make_unique<TZvFormInfoThread>(caption, text, showTime);
    w.window = std::make_unique<TZvFormInfoWindow>(w.thread.get());
    TZvFormInfoWindow *window = w.window.get();
    QObject::connect(w.thread.get(), &TZvFormInfoThread::Tick, window, qOverload<>(&QWidget::update));
    w.thread->start();
    window->show(); // made topmost by its flags
    // Once Show returns the GUI thread may be busy, so the window is exposed and painted here
    // rather than left blank until events are processed.
    takeExposure(window, kExposeWaitMs);
    window->repaint();
    m_painted = now();
    m_waits.push_back(std::move(w));
    m_current = true;
}

void TZvFormInfo::Hide()
{
    if (!m_current)
        return;
    Wait &w = m_waits.back();
    w.thread->Stop();
    w.window->hide();
    m_current = false;
}

void TZvFormInfo::Refresh()
{
    if (!m_current)
        return;
    Wait &w = m_waits.back();
    const qint64 t = now();
    // With Interval 300 and the last paint at 1000, a call at 1200 does nothing and one at 1300
    // repaints and sets m_painted to 1300.
    if (t - m_painted < w.thread->Interval)
        return;
    m_painted = t;
    if (!exposed(w.window.get()))
        takeExposure(w.window.get(), 0);
    w.window->repaint();
}

qint64 TZvFormInfo::now() const
{
    static QElapsedTimer steady = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return Clock ? Clock() : steady.elapsed();
}

TZvFormInfoWindow *TZvFormInfo::Window() const
{
    return m_current ? m_waits.back().window.get() : nullptr;
}

TZvFormInfo *ZvFormInfo()
{
    if (!instance)
        instance = new TZvFormInfo;
    return instance;
}

void ZvFormInfoThreadedFinalize()
{
    delete instance;
    instance = nullptr;
}
