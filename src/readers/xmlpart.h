#pragma once

#include <QByteArrayView>
#include <QString>

#include <expat.h>

#include <cstring>

class ArchiveInput;

// One XML part of a zip (a worksheet, the shared strings) read by expat straight from the member's
// bytes: element names and text stay UTF-8, nothing is converted to QString on the way. Names
// come with their namespace resolved, so a handler compares local names ("row" whether the sheet
// writes <row> or <x:row>), and an undeclared prefix is an error as in any namespace-aware reader.
// A part with a document type declaration is refused before any entity can be declared: workbook
// parts never have one, and so no entity is expanded or fetched.
class XmlPart final
{
public:
    // Every handler set on parser() is given this part; context() is the caller's own data.
    explicit XmlPart(void* context);
    ~XmlPart();
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    XML_Parser parser() const { return m_parser; }
    void* context() const { return m_context; }
    // Reads the input's current member to its end (inflated on a thread of its own, a few chunks
    // ahead, the handlers called on this one): false when it is not well-formed XML, the input
    // failed or a handler stopped it. error() then says why (empty when a handler stopped it
    // without a reason, or when the input failed: the input says why).
    bool parse(ArchiveInput& input);
    // Reads a whole document held in memory, as parse(input) reads a member.
    bool parse(QByteArrayView document);
    // Reads a document given piece by piece, last true with its last piece.
    bool parseMore(QByteArrayView bytes, bool last);
    // For a handler: ends the reading; why, when not empty, makes it a damaged part.
    void stop(const QString& why = QString());
    QString error() const { return m_error; }

    // The local part of a name as expat gives it ("uri\x01row" -> "row").
    static const char* localName(const char* name);
    // Whether a local name (or an unprefixed attribute's name) is the one wanted.
    static bool is(const char* name, const char* wanted) { return std::strcmp(name, wanted) == 0; }

    // Names then come with their prefix as well ("uri\x01table\x01table"), for a reader that
    // knows elements by their qualified name; set before parse().
    void returnPrefixes();
    // Whether a name given with its prefix is prefix:local.
    static bool isQualified(const char* name, const char* prefix, const char* local);

private:
    XML_Parser m_parser = nullptr;
    void* m_context = nullptr;
    QString m_error;
    bool m_stopped = false;
};
