/*
 * Gives each scan an aligned read buffer and keeps one buffer per thread for reuse. borrow moves
 * out the kept buffer when it is large enough, or else allocates a new one. giveBack keeps a
 * returned buffer only if it is larger than the kept one.
 */
#include "readbuffer.h"

#include <new>
#include <utility>

namespace {

// The buffer of the thread's last scan, kept for its next one; freed when the thread ends.
thread_local ReadBuffer t_kept;

} // namespace

ReadBuffer::ReadBuffer(std::size_t size)
    : m_data(static_cast<char*>(::operator new(size, std::align_val_t(Alignment)))), m_size(size)
{
}

ReadBuffer::~ReadBuffer()
{
    release();
}

ReadBuffer::ReadBuffer(ReadBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

ReadBuffer& ReadBuffer::operator=(ReadBuffer&& other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void ReadBuffer::release()
{
    // The delete must pass the same alignment the allocation used.
    if (m_data)
        ::operator delete(m_data, std::align_val_t(Alignment));
    m_data = nullptr;
    m_size = 0;
}

ReadBuffer ReadBuffer::borrow(std::size_t size)
{
    // Moving out leaves t_kept empty, so a second borrow before giveBack allocates anew.
    if (t_kept.size() >= size)
        return std::move(t_kept);
    return ReadBuffer(size);
}

void ReadBuffer::giveBack(ReadBuffer&& buffer)
{
    // A buffer no larger than the kept one is freed when the argument's owner destroys it.
    if (buffer.size() > t_kept.size())
        t_kept = std::move(buffer);
}
