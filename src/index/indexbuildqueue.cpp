#include "indexbuildqueue.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The idle class of disk priority (linux/ioprio.h): the thread's reads wait while anyone else's
// are pending.
constexpr int IoPriorityWhoProcess = 1;
constexpr int IoPriorityClassIdle = 3;
constexpr int IoPriorityClassShift = 13;

} // namespace

IndexBuildQueue::IndexBuildQueue(std::function<void(const QString&)> built) : m_built(std::move(built)) {}

IndexBuildQueue::~IndexBuildQueue()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void IndexBuildQueue::add(const FilePath& path, const ScanOptions& options, const IndexStore& store)
{
    const std::lock_guard lock(m_mutex);
    for (const Job& job : m_jobs) {
        if (job.path.bytes() == path.bytes() && job.options.lineDelimiter == options.lineDelimiter &&
            job.options.maxLineLength == options.maxLineLength)
            return;
    }
    m_jobs.push_back({path, options, store.settings()});
    if (!m_thread.joinable())
        m_thread = std::thread([this] { work(); });
    m_changed.notify_all();
}

void IndexBuildQueue::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void IndexBuildQueue::work()
{
    // The lowest priority there is: the thread runs only on a core no one else wants, and reads the
    // disk only when no one else does (the threads that read parts of a catalog inherit both).
    ::setpriority(PRIO_PROCESS, 0, 19);
    sched_param none{};
    ::sched_setscheduler(0, SCHED_IDLE, &none);
    ::syscall(SYS_ioprio_set, IoPriorityWhoProcess, 0, IoPriorityClassIdle << IoPriorityClassShift);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_stop)
            return;
        const Job job = m_jobs.front();
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        const IndexStore store(job.settings);
        const bool written = store.build(job.path, job.options, &m_stop);
        if (written && m_built)
            m_built(store.indexPathFor(job.path, job.options));
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}
