#include "xmlpart.h"

#include "archiveinput.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr char NamespaceSeparator = '\x01'; // never in a name or a namespace of well-formed XML
constexpr qint64 ChunkSize = qint64(1) << 18;

// The member inflated on a thread of its own, a few chunks ahead of the parsing: on a machine of
// two cores zlib then costs the parsing nothing. Only this thread uses the input until it ends.
class ReadAhead
{
public:
    struct Chunk
    {
        std::unique_ptr<char[]> data{new char[ChunkSize]};
        qint64 size = 0; // bytes; 0 at the member's end, -1 when the input failed
    };

    explicit ReadAhead(ArchiveInput& input) : m_input(input), m_thread([this] { run(); }) {}
    ~ReadAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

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

void refuseDoctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<XmlPart*>(userData)->stop(QStringLiteral("it has a document type declaration"));
}

} // namespace

XmlPart::XmlPart(void* context)
    : m_parser(XML_ParserCreateNS(nullptr, NamespaceSeparator)), m_context(context)
{
    XML_SetUserData(m_parser, this);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetStartDoctypeDeclHandler(m_parser, refuseDoctype);
}

XmlPart::~XmlPart()
{
    XML_ParserFree(m_parser);
}

const char* XmlPart::localName(const char* name)
{
    const char* separator = std::strrchr(name, NamespaceSeparator);
    return separator ? separator + 1 : name;
}

void XmlPart::returnPrefixes()
{
    XML_SetReturnNSTriplet(m_parser, XML_TRUE);
}

bool XmlPart::isQualified(const char* name, const char* prefix, const char* local)
{
    // An unprefixed name is "local" or "uri\x01local"; a prefixed one "uri\x01local\x01prefix".
    const char* first = std::strchr(name, NamespaceSeparator);
    if (!first)
        return false;
    const char* localStart = first + 1;
    const char* second = std::strchr(localStart, NamespaceSeparator);
    if (!second)
        return false;
    const size_t localSize = size_t(second - localStart);
    return std::strlen(local) == localSize && std::memcmp(localStart, local, localSize) == 0 &&
           std::strcmp(second + 1, prefix) == 0;
}

void XmlPart::stop(const QString& why)
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_error = why;
    XML_StopParser(m_parser, XML_FALSE);
}

bool XmlPart::parse(ArchiveInput& input)
{
    ReadAhead ahead(input);
    for (;;) {
        const ReadAhead::Chunk& chunk = ahead.take();
        if (chunk.size < 0)
            return false; // the input knows why
        const bool parsed = XML_Parse(m_parser, chunk.data.get(), int(chunk.size), chunk.size == 0) == XML_STATUS_OK;
        const bool end = chunk.size == 0;
        ahead.release();
        if (!parsed) {
            if (!m_stopped) {
                const XML_Error code = XML_GetErrorCode(m_parser);
                m_error = QStringLiteral("%1 at line %2, column %3")
                              .arg(QString::fromUtf8(XML_ErrorString(code)))
                              .arg(XML_GetCurrentLineNumber(m_parser))
                              .arg(XML_GetCurrentColumnNumber(m_parser) + 1);
            }
            return false;
        }
        if (end)
            return true;
    }
}
