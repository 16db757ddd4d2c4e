#pragma once
// The please-wait window shown while the GUI thread is busy for seconds. A
// thread of its own keeps the clock, its own copy of what the window says and
// the repaint ticks; the window itself lives on the GUI thread, which repaints
// it on each tick or, while it is busy, when the long work calls Refresh.
#include "uZvGlobals.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TZvFormInfoThread : public QThread {
    Q_OBJECT
public:
    TZvFormInfoThread(const QString &caption, const QString &text, bool showTime);
    ~TZvFormInfoThread() override;

    uint32_t Interval = 300; // repaint period and longest wait for the stop flag, ms

    void Stop();
    QString Caption() const { return m_caption; }
    QString Text() const { return m_text; }
    bool ShowTime() const { return m_showTime; }
    qint64 ElapsedMs() const;
    // Ticks since the thread started.
    int Ticks() const;

signals:
    void Tick();

protected:
    void run() override;

private:
    const QString m_caption;
    const QString m_text;
    const bool m_showTime;
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_stop = false;
    QElapsedTimer m_clock;
    std::atomic<int> m_ticks{0};
};

// The window of one wait thread; painted on the GUI thread from the thread's copies.
class TZvFormInfoWindow : public QWidget {
    Q_OBJECT
public:
    explicit TZvFormInfoWindow(TZvFormInfoThread *thread);
    // The line with the elapsed time.
    QString TimeText() const;
    TZvFormInfoThread *Thread() const { return m_thread; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TZvFormInfoThread *m_thread;
};

class TZvFormInfo : public TObject {
public:
    TZvFormInfo() = default;
    ~TZvFormInfo() override; // hides the window and waits briefly for the threads
    TZvFormInfo(const TZvFormInfo &) = delete;
    TZvFormInfo &operator=(const TZvFormInfo &) = delete;

    void Show(const QString &caption, const QString &text, bool showTime);
    void Hide();
    // For long work on the GUI thread: repaints the window when an interval
    // (300 ms) has passed on Clock since it was last painted.
    void Refresh();
    // Milliseconds of a steady clock; a test may set its own.
    std::function<qint64()> Clock;
    TZvFormInfoWindow *Window() const; // the current window, or nullptr

private:
    struct Wait {
        std::unique_ptr<TZvFormInfoThread> thread;
        std::unique_ptr<TZvFormInfoWindow> window;
    };
    void purge();
    qint64 now() const;
    std::vector<Wait> m_waits; // the last one is current while m_current is set
    bool m_current = false;
    qint64 m_painted = 0; // on Clock
};

// The one manager, created at the first call.
TZvFormInfo *ZvFormInfo();
void ZvFormInfoThreadedFinalize();
