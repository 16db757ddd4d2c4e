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
    // True once per tick since the last call.
    bool TakeTick() { return m_ticked.exchange(false); }
    // Ticks since the thread started; a tick counted has its flag set.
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
    std::atomic<bool> m_ticked{false};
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
    // Repaints the window when a tick has come since the last repaint; for long work on the GUI thread.
    void Refresh();
    TZvFormInfoWindow *Window() const; // the current window, or nullptr

private:
    struct Wait {
        std::unique_ptr<TZvFormInfoThread> thread;
        std::unique_ptr<TZvFormInfoWindow> window;
    };
    void purge();
    std::vector<Wait> m_waits; // the last one is current while m_current is set
    bool m_current = false;
};

// The one manager, created at the first call.
TZvFormInfo *ZvFormInfo();
void ZvFormInfoThreadedFinalize();
