#pragma once

#include <QtGlobal>

#include <csignal>

// A part of a catalog mapped into memory for a scan, so the scan reads the page cache in place
// instead of copying it. A file that shrinks under the map would make a read of a page past its new
// end raise SIGBUS: while the range exists, such a fault on the thread that made it is caught, the
// rest of the range is made to read as zeros, and faulted() says so. The scan then ends the catalog
// as one changed while it was searched, as a read that came up short would.
class MappedRange final
{
public:
    // Maps the bytes [from, to) of fd; isMapped() is false when the system refused.
    MappedRange(int fd, qint64 from, qint64 to);
    ~MappedRange();
    MappedRange(const MappedRange&) = delete;
    MappedRange& operator=(const MappedRange&) = delete;

    bool isMapped() const { return m_base != nullptr; }
    // The byte at from.
    const char* data() const { return m_data; }
    qint64 size() const { return m_size; }
    // Some page of the range was gone when it was read: from that page on the range reads as zeros.
    bool faulted() const { return m_faulted != 0; }

private:
    static void onBusError(int signal, siginfo_t* info, void* context);
    static void installHandler();

    char* m_base = nullptr; // page-aligned start of the map
    size_t m_length = 0;
    const char* m_data = nullptr;
    qint64 m_size = 0;
    volatile std::sig_atomic_t m_faulted = 0;
    MappedRange* m_outer = nullptr; // the range this thread mapped before, still in use
};
