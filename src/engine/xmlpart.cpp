#include "xmlpart.h"

#include "archiveinput.h"

#include <cstring>

namespace {

constexpr char NamespaceSeparator = '\x01'; // never in a name or a namespace of well-formed XML
constexpr int ChunkSize = 1 << 16;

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
    for (;;) {
        void* buffer = XML_GetBuffer(m_parser, ChunkSize);
        if (!buffer) {
            m_error = QStringLiteral("it could not be read (out of memory)");
            return false;
        }
        const qint64 got = input.read(static_cast<char*>(buffer), ChunkSize);
        if (got < 0)
            return false; // the input knows why
        if (XML_ParseBuffer(m_parser, int(got), got == 0) != XML_STATUS_OK) {
            if (!m_stopped) {
                const XML_Error code = XML_GetErrorCode(m_parser);
                m_error = QStringLiteral("%1 at line %2, column %3")
                              .arg(QString::fromUtf8(XML_ErrorString(code)))
                              .arg(XML_GetCurrentLineNumber(m_parser))
                              .arg(XML_GetCurrentColumnNumber(m_parser) + 1);
            }
            return false;
        }
        if (got == 0)
            return true;
    }
}
