#pragma once

#include <QByteArrayView>
#include <QString>

// What a catalog file holds, known by its first bytes (never by its name): plain text, read as it
// is, or a kind that is converted to text before its first search (a zip: a workbook, an
// OpenDocument sheet or a zip of catalogs; an OLE2 file: an Excel 97 workbook; a PDF; a tar
// archive; a gzip, xz, zstd or bzip2 stream).
class CatalogKinds final
{
public:
    enum class Kind
    {
        Text,
        Zip,
        Ole2,
        Pdf,
        Gzip,
        Xz,
        Zstd,
        Bzip2,
        Tar,
    };

    // Bytes enough to tell every kind apart: a tar is known by its first header block.
    static constexpr int HeadSize = 512;

    static Kind ofHead(QByteArrayView head);
    // One small read. A file that is missing, unreadable or not a regular file (a pipe is never
    // opened for it) is Text: the scan then refuses it as it refuses any unopenable catalog.
    static Kind ofFile(const QString& path);
    // The same for a path given as the system's bytes (a name need not be UTF-8).
    static Kind ofFile(const QByteArray& path);
    static bool isConverted(Kind kind) { return kind != Kind::Text; }
    static bool isCompressedStream(Kind kind);
    // A tar header block: a valid header checksum, and the POSIX or GNU magic, or else (an old
    // Unix tar) a member name and type.
    static bool isTarHeader(QByteArrayView block);

    // The Add Catalog dialog's filter: "Catalogs" with every extension of a known kind, then "All files".
    static QString fileDialogFilter();
};
