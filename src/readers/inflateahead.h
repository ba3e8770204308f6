#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "archiveinput.h"

// An archive member inflated on a thread of its own, a few chunks ahead of its reader: on a machine
// of two cores zlib then costs the reading nothing. Only that thread uses the input until it ends.
class InflateAhead final
{
public:
    static constexpr qint64 ChunkSize = qint64(1) << 18;

    // Page-aligned: zlib's output lands where a misaligned copy would be slow.
    static constexpr std::align_val_t ChunkAlignment{4096};
    struct FreeAligned
    {
        void operator()(char* data) const { ::operator delete[](data, ChunkAlignment); }
    };
    struct Chunk
    {
        std::unique_ptr<char[], FreeAligned> data{
            static_cast<char*>(::operator new[](ChunkSize, ChunkAlignment))};
        qint64 size = 0; // bytes; 0 at the member's end, -1 when the input failed
    };

    explicit InflateAhead(ArchiveInput& input) : m_input(input), m_thread([this] { run(); }) {}
    ~InflateAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    InflateAhead(const InflateAhead&) = delete;
    InflateAhead& operator=(const InflateAhead&) = delete;

    // The next chunk, waited for; it stays the reader's until release().
    const Chunk& take()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_filled > 0; });
        return m_chunks[m_head];
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            --m_filled;
            m_head = (m_head + 1) % Chunks;
        }
        m_changed.notify_all();
    }

private:
    static constexpr int Chunks = 4;

    void run()
    {
        for (int tail = 0;; tail = (tail + 1) % Chunks) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_quit || m_filled < Chunks; });
                if (m_quit)
                    return;
            }
            Chunk& chunk = m_chunks[tail];
            chunk.size = m_input.read(chunk.data.get(), ChunkSize);
            {
                std::lock_guard lock(m_mutex);
                ++m_filled;
            }
            m_changed.notify_all();
            if (chunk.size <= 0)
                return;
        }
    }

    ArchiveInput& m_input;
    Chunk m_chunks[Chunks];
    int m_head = 0;   // the chunk the reader takes next
    int m_filled = 0; // chunks read and not yet released
    bool m_quit = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread; // last: it starts once the rest is in place
};
