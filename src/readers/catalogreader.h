#pragma once

#include <QString>
#include <QtGlobal>

// The interface between the program and its catalog readers, the module that links the heavy
// reading libraries (libarchive, poppler, libgsf) and is loaded only when a catalog needs it.
// Both sides are built together, so plain C++ classes cross it; only the entry point is C.

// Where a reader writes a catalog's text: records ended by a line feed. write() and progress()
// return false when the reader must stop at once (the user aborted, the text outgrew its limit or
// could not be written); the sink knows which.
class CatalogTextSink
{
public:
    virtual ~CatalogTextSink() = default;

    virtual bool write(const char* data, qint64 size) = 0;
    // What follows is a sheet of a workbook, or a member of an archive (member set, sheet empty),
    // or a sheet of a workbook in an archive (both set). The text of a member ends with a line feed
    // before the next section begins (the reader adds one when the member lacks it).
    virtual void beginSection(const QString& member, const QString& sheet) = 0;
    // done of total bytes of the catalog have been read.
    virtual bool progress(qint64 done, qint64 total) = 0;
    // Bytes that any part of the catalog may expand to; beyond it the catalog is a decompression bomb.
    virtual qint64 expansionLimit() const = 0;
    // A folder where the reader may put a member it must read from a file of its own.
    virtual QString scratchFolder() const = 0;
    // Counts size bytes about to be written to a scratch file against the limit the text counts
    // against (every byte a conversion writes counts); false when that would pass it.
    virtual bool writeScratch(qint64 size) = 0;
};

struct ConversionOutcome
{
    enum class Status
    {
        Converted,
        NotConverted, // no kind this reader converts after all: the file is searched as it is
        Damaged,      // damaged, truncated or not what its first bytes say; reason says how
        Protected,    // encrypted, password-protected
        TooLarge,     // expands past the sink's limit
        Stopped,      // the sink said stop
    };

    Status status = Status::Converted;
    QString reason; // for Damaged, Protected and TooLarge: a sentence for the user
};

class CatalogReader
{
public:
    virtual ~CatalogReader() = default;
    // Writes the catalog at path as text into sink. Nothing is executed or fetched: no macro, no
    // formula, no external link; an archive member's name is only ever a label.
    virtual ConversionOutcome convert(const QString& path, CatalogTextSink& sink) = 0;
};

// The module's one exported symbol: a new reader, owned by the caller.
#define TOLVANE_CATALOG_READER_ENTRY "tolvane_create_catalog_reader"
extern "C" {
using TolvaneCreateCatalogReader = CatalogReader* (*)();
}
