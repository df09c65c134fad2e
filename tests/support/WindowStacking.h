#pragma once
#include <QString>
#include <atomic>
#include <thread>

class QWidget;

// Position of a shown top-level window of this program in the X server's
// stacking order (bottom first), once the server has every request so far;
// -1 when the server does not list it among the root's children.
int stackingIndex(QWidget *window);

// Watches, from a connection and a thread of its own, that one top-level
// window stays above another: the stacking order is read every `intervalMs`
// whatever the program's own thread is doing, as another client of the
// server would see it.
class StackingSampler
{
public:
    StackingSampler(QWidget *upper, QWidget *lower, int intervalMs = 10);
    ~StackingSampler();
    void stop();

    int samples() const { return m_samples; }
    int wrongSamples() const { return m_wrong; }
    QString report() const;

private:
    void run();

    unsigned long m_upper;
    unsigned long m_lower;
    int m_intervalMs;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_samples { 0 };
    std::atomic<int> m_wrong { 0 };
    std::thread m_thread;
};
