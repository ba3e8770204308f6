/*
 * Wraps a namespace-aware expat parser whose user data is the XmlPart itself, so every handler set
 * on parser() reaches both the part and its caller's context. Input comes either as inflated
 * chunks of an archive member or as bytes already in memory, and both go through parseMore. A
 * handler ends a reading with stop, whose reason survives into error(), while parseMore describes
 * expat's own failures.
 */
#include "xmlpart.h"

#include "archiveinput.h"
#include "inflateahead.h"

#include <cstring>

namespace {

constexpr char NamespaceSeparator = '\x01'; // never in a name or a namespace of well-formed XML
void refuseDoctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<XmlPart*>(userData)->stop(QStringLiteral("it has a document type declaration"));
}

} // namespace

XmlPart::XmlPart(void* context)
    : m_parser(XML_ParserCreateNS(nullptr, NamespaceSeparator)), m_context(context)
{
    XML_SetUserData(m_parser, this);
    // External parameter entities and any external DTD subset are never read.
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetStartDoctypeDeclHandler(m_parser, refuseDoctype);
}

XmlPart::~XmlPart()
{
    XML_ParserFree(m_parser);
}

const char* XmlPart::localName(const char* name)
{
    // What follows the last separator is returned; a name with no separator is returned whole.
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
    // Only the first stop counts, so its reason is the one kept.
    if (m_stopped)
        return;
    m_stopped = true;
    m_error = why;
    // XML_FALSE makes the stop final, so XML_Parse reports an error rather than a suspension and
    // parseMore then keeps this reason.
    XML_StopParser(m_parser, XML_FALSE);
}

bool XmlPart::parse(ArchiveInput& input)
{
    InflateAhead ahead(input);
    for (;;) {
        const InflateAhead::Chunk& chunk = ahead.take();
        if (chunk.size < 0)
            return false; // the input knows why
        // An empty chunk marks the member's end and is passed with last true, so expat checks that
        // the document is complete.
        const bool end = chunk.size == 0;
        const bool parsed = parseMore(QByteArrayView(chunk.data.get(), chunk.size), end);
        // The chunk is released only once parseMore has read its bytes, since chunk.data points
        // into it.
        ahead.release();
        if (!parsed)
            return false;
        if (end)
            return true;
    }
}

bool XmlPart::parse(QByteArrayView document)
{
    return parseMore(document, true);
}

bool XmlPart::parseMore(QByteArrayView bytes, bool last)
{
    if (XML_Parse(m_parser, bytes.data(), int(bytes.size()), last) == XML_STATUS_OK)
        return true;
    // A handler's stop already set m_error (or left it empty on purpose), so it is not
    // overwritten.
    if (!m_stopped) {
        const XML_Error code = XML_GetErrorCode(m_parser);
        // Expat counts columns from 0, hence the + 1; lines already count from 1.
        m_error = QStringLiteral("%1 at line %2, column %3")
                      .arg(QString::fromUtf8(XML_ErrorString(code)))
                      .arg(XML_GetCurrentLineNumber(m_parser))
                      .arg(XML_GetCurrentColumnNumber(m_parser) + 1);
    }
    return false;
}
