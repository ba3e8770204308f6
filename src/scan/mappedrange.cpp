#include "mappedrange.h"

#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The ranges this thread has mapped and still uses, innermost first (only plain data: the signal
// handler reads it).
thread_local MappedRange* t_innermost = nullptr;
struct sigaction g_previous;
size_t g_pageSize = 4096;

} // namespace

MappedRange::MappedRange(int fd, qint64 from, qint64 to)
{
    installHandler();
    if (fd < 0 || from < 0 || to <= from)
        return;
    const qint64 start = from & ~qint64(g_pageSize - 1);
    m_length = size_t(to - start);
    void* base = ::mmap(nullptr, m_length, PROT_READ, MAP_SHARED, fd, off_t(start));
    if (base == MAP_FAILED) {
        m_length = 0;
        return;
    }
    m_base = static_cast<char*>(base);
    m_data = m_base + (from - start);
    m_size = to - from;
    // The whole range is read once, front to back.
    ::madvise(m_base, m_length, MADV_SEQUENTIAL);
    m_outer = t_innermost;
    t_innermost = this;
}

MappedRange::~MappedRange()
{
    if (!m_base)
        return;
    // Ranges end in the reverse order they were made on a thread.
    t_innermost = m_outer;
    ::munmap(m_base, m_length);
}

void MappedRange::installHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_pageSize = size_t(::sysconf(_SC_PAGESIZE));
        struct sigaction action = {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previous);
    });
}

void MappedRange::onBusError(int signal, siginfo_t* info, void* context)
{
    char* const at = static_cast<char*>(info->si_addr);
    // A page gone from under a map is BUS_ADRERR; a SIGBUS sent by kill() names no address.
    for (MappedRange* range = info->si_code == BUS_ADRERR ? t_innermost : nullptr; range;
         range = range->m_outer) {
        if (at < range->m_base || at >= range->m_base + range->m_length)
            continue;
        // Zeros in place of the pages the file no longer has: the faulting read is made again and
        // finds them, and the scan learns from the flag that they are no bytes of the catalog.
        char* const page = range->m_base + (size_t(at - range->m_base) & ~(g_pageSize - 1));
        const size_t rest = size_t(range->m_base + range->m_length - page);
        if (::mmap(page, rest, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            range->m_faulted = 1;
            return;
        }
        break;
    }
    // Not a fault of a guarded range: what the signal would have done without this handler.
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // The default action: the faulting read is made again and ends the program as it would have.
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(SIGBUS, &plain, nullptr);
}
