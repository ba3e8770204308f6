#pragma once

#include "catalogscan.h"
#include "filepath.h"
#include "indexstore.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Makes the indexes of searched catalogs in the background, one at a time, on a thread of the
// lowest priority (it runs only when no other thread of the machine wants the core), so a search
// the user waits for is never slowed by it.
class IndexBuildQueue final
{
public:
    // built: called on the queue's thread with the path of each index written.
    explicit IndexBuildQueue(std::function<void(const QString& indexPath)> built = {});
    ~IndexBuildQueue(); // gives up the index being made
    IndexBuildQueue(const IndexBuildQueue&) = delete;
    IndexBuildQueue& operator=(const IndexBuildQueue&) = delete;

    // Indexes the catalog at path, as store is set now, unless it is already waiting.
    void add(const FilePath& path, const ScanOptions& options, const IndexStore& store);
    // Waits until every catalog added is done.
    void waitUntilIdle();

private:
    struct Job
    {
        FilePath path;
        ScanOptions options;
        IndexSettings settings;
    };

    void work();

    std::function<void(const QString&)> m_built;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
