#pragma once

#include <cstddef>

// The memory a scan reads a catalog into. It starts on a page: some processors copy from the page
// cache into a buffer that is not 64-byte aligned at a sixth of their speed. A thread keeps the
// buffer of its last scan and lends it to its next one, so a list of many small catalogs neither
// allocates nor faults in fresh pages for each of them.
class ReadBuffer final
{
public:
    static constexpr std::size_t Alignment = 4096;

    ReadBuffer() = default;
    ~ReadBuffer();
    ReadBuffer(ReadBuffer&& other) noexcept;
    ReadBuffer& operator=(ReadBuffer&& other) noexcept;
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    // A buffer of at least size bytes (not cleared): the one this thread kept, when it is large
    // enough, else a new one.
    static ReadBuffer borrow(std::size_t size);
    // Hands the buffer back to this thread for its next borrow (the larger of the two is kept).
    static void giveBack(ReadBuffer&& buffer);

    char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    explicit ReadBuffer(std::size_t size);
    void release();

    char* m_data = nullptr;
    std::size_t m_size = 0;
};
