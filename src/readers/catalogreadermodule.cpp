/*
 * Finds a catalog's kind by its content and turns it into text in the sink, going down through
 * archives. convert stores the sink and resets the budget, so it must run before any other method.
 * convertFile then dispatches on the kind. convertZip first scans the zip's member names for the
 * xl/workbook.xml or mimetype markers. convertMembers and convertStream read each member's first
 * chunk and hand it to convertMember. That method copies a text member straight to the sink, or
 * copies a member of a converted kind to a scratch file and sends it back through convertFile one
 * level deeper.
 */
#include "catalogreadermodule.h"

#include "catalogkinds.h"
#include "odsreader.h"
#include "pdfreader.h"
#include "xlsreader.h"
#include "xlsxreader.h"

#include <QDir>
#include <QTemporaryFile>

#include <cstring>

namespace {

using Status = ConversionOutcome::Status;

// 64 KiB: the size of each read from an archive, and of the head whose content decides a member's
// kind.
constexpr qint64 ChunkSize = qint64(1) << 16;
// The bytes the likely-binary test of a text catalog looks at.
constexpr qint64 BinaryTestSize = 8192;

const QByteArray OdsMimeType = QByteArrayLiteral("application/vnd.oasis.opendocument.spreadsheet");

// Builds a member's label, for example prefix "outer.zip" and name "b.csv" give "outer.zip/b.csv";
// a top-level member has no prefix and keeps its bare name.
QString label(const QString& prefix, const QString& name)
{
    return prefix.isEmpty() ? name : prefix + u'/' + name;
}

} // namespace

ConversionOutcome CatalogReaderModule::convert(const QString& path, CatalogTextSink& sink)
{
    m_sink = &sink;
    // The budget starts again at the sink's limit for every catalog, and every ArchiveInput of
    // this call is built from it.
    m_budget = {sink.expansionLimit(), false};
    return convertFile(path, QString(), 0);
}

ConversionOutcome CatalogReaderModule::convertFile(const QString& path, const QString& member, int depth)
{
    // A Text result means NotConverted, so the caller searches the file as it is.
    switch (CatalogKinds::ofFile(path)) {
    case CatalogKinds::Kind::Zip:
        return convertZip(path, member, depth);
    case CatalogKinds::Kind::Ole2:
        return XlsReader(path, member, *m_sink).convert();
    case CatalogKinds::Kind::Pdf:
        // Only a PDF found inside an archive gets its own section; a PDF opened directly has none.
        if (!member.isEmpty())
            m_sink->beginSection(member, QString());
        return PdfReader(path, *m_sink).convert();
    case CatalogKinds::Kind::Gzip:
    case CatalogKinds::Kind::Xz:
    case CatalogKinds::Kind::Zstd:
    case CatalogKinds::Kind::Bzip2:
        return convertStream(path, member, depth);
    case CatalogKinds::Kind::Tar:
        return convertMembers(path, ArchiveInput::Mode::Tar, member, depth);
    case CatalogKinds::Kind::Text:
        break;
    }
    return {Status::NotConverted, QString()};
}

ConversionOutcome CatalogReaderModule::convertZip(const QString& path, const QString& member, int depth)
{
    // This first pass only looks for the two marker members; the reader that is chosen opens the
    // file again.
    ArchiveInput input(path, ArchiveInput::Mode::Zip, m_budget);
    if (!input.open())
        return readFailure(input);
    bool workbook = false;
    bool spreadsheet = false;
    while (input.next()) {
        const QString name = input.memberName();
        if (name == u"xl/workbook.xml") {
            workbook = true;
        } else if (name == u"mimetype" && !input.memberIsEncrypted()) {
            QByteArray type;
            input.readAll(type, 256);
            // Reads at most 256 bytes of the mimetype; an encrypted mimetype is never read, so
            // that zip is not taken for a spreadsheet.
            spreadsheet = type.trimmed() == OdsMimeType;
        }
    }
    // next() also returns false on a failure, so an error after the loop means the member list was
    // not read to its end.
    if (!input.error().isEmpty())
        return readFailure(input);
    // A zip that holds both markers is read as an xlsx workbook.
    if (workbook)
        return XlsxReader(path, member, *m_sink, m_budget).convert();
    if (spreadsheet)
        return OdsReader(path, member, *m_sink, m_budget).convert();
    return convertMembers(path, ArchiveInput::Mode::Zip, member, depth);
}

ConversionOutcome CatalogReaderModule::convertMembers(const QString& path, ArchiveInput::Mode mode,
                                                      const QString& prefix, int depth)
{
    ArchiveInput input(path, mode, m_budget);
    if (!input.open())
        return readFailure(input);
    while (input.next()) {
        // Only regular file members are read; every other entry is passed over.
        if (!input.memberIsFile())
            continue;
        const QString name = label(prefix, input.memberName());
        // One encrypted member makes the whole catalog Protected, even when the other members
        // could be read.
        if (input.memberIsEncrypted())
            return {Status::Protected, QStringLiteral("Its member %1 is protected by a password.").arg(name)};
        QByteArray head(ChunkSize, Qt::Uninitialized);
        const qint64 got = input.read(head.data(), head.size());
        // A negative count comes from an exhausted budget or from a read error, and the two are
        // reported differently.
        if (got < 0)
            return input.overBudget() ? tooLarge() : readFailure(input);
        head.truncate(got);
        const ConversionOutcome outcome = convertMember(input, head, name, depth);
        // A member that is skipped (NotConverted) lets the loop go on; any failure or stop ends
        // the whole catalog.
        if (outcome.status != Status::Converted && outcome.status != Status::NotConverted)
            return outcome;
        // Progress is reported in bytes consumed, with -1 as the total.
        if (!m_sink->progress(input.consumed(), -1))
            return {Status::Stopped, QString()};
    }
    if (!input.error().isEmpty())
        return readFailure(input);
    return {};
}

ConversionOutcome CatalogReaderModule::convertStream(const QString& path, const QString& member, int depth)
{
    ArchiveInput input(path, ArchiveInput::Mode::Stream, m_budget);
    // A stream has a single member; if the file cannot be opened or that member cannot be found,
    // the file is reported damaged.
    if (!input.open() || !input.next())
        return readFailure(input);
    QByteArray head(ChunkSize, Qt::Uninitialized);
    const qint64 got = input.read(head.data(), head.size());
    if (got < 0)
        return input.overBudget() ? tooLarge() : readFailure(input);
    head.truncate(got);
    // A compressed tar is read member by member straight from the stream, with no scratch copy.
    if (CatalogKinds::ofHead(head) == CatalogKinds::Kind::Tar)
        return convertMembers(path, ArchiveInput::Mode::Tar, member, depth);
    // A top-level stream passes an empty label, so it gets no section and no binary test.
    const ConversionOutcome outcome = convertMember(input, head, member, depth);
    // Expanded, a stream of no catalog kind is a text catalog all the same (a gzipped price list
    // may hold a stray byte 0).
    return outcome.status == Status::NotConverted && member.isEmpty() ? ConversionOutcome{} : outcome;
}

ConversionOutcome CatalogReaderModule::convertMember(ArchiveInput& input, QByteArray head,
                                                     const QString& name, int depth)
{
    // The kind is taken from the head alone, never from the member's name.
    const CatalogKinds::Kind kind = CatalogKinds::ofHead(head);
    if (!CatalogKinds::isConverted(kind)) {
        // A member that looks binary is no catalog (a picture, a program): it is passed over.
        if (!name.isEmpty() &&
            std::memchr(head.constData(), 0, size_t(std::min<qint64>(head.size(), BinaryTestSize))))
            return {Status::NotConverted, QString()};
        if (!name.isEmpty())
            m_sink->beginSection(name, QString());
        if (!copyText(input, head))
            return input.overBudget()        ? tooLarge()
                   : input.error().isEmpty() ? ConversionOutcome{Status::Stopped, QString()}
                                             : readFailure(input);
        return {};
    }
    // Nesting past MaxDepth is not an error: the member is simply skipped.
    if (depth >= MaxDepth)
        return {Status::NotConverted, QString()};
    // QTemporaryFile deletes its file when it goes out of scope, so the scratch copy lasts only
    // until the nested conversion returns.
    QTemporaryFile scratch(m_sink->scratchFolder() + QStringLiteral("/member-XXXXXX"));
    if (!scratch.open())
        return scratchFailure(QStringLiteral("made"), scratch.errorString());
    // The head that was already read is written first, and the loop then copies the rest of the
    // member chunk by chunk.
    QByteArray chunk = head;
    for (;;) {
        // The scratch copy counts against the catalog's limit like its text: a bomb of nested
        // archives fills no disk with copies either.
        if (!m_sink->writeScratch(chunk.size()))
            return {Status::Stopped, QString()};
        if (scratch.write(chunk) != chunk.size())
            return scratchFailure(QStringLiteral("written"), scratch.errorString());
        chunk.resize(ChunkSize);
        const qint64 got = input.read(chunk.data(), chunk.size());
        if (got < 0)
            return input.overBudget() ? tooLarge() : readFailure(input);
        if (got == 0)
            break;
        chunk.truncate(got);
    }
    // The file is closed so that its data is flushed before the reader chosen by convertFile opens
    // it by name.
    scratch.close();
    return convertFile(scratch.fileName(), name, depth + 1);
}

bool CatalogReaderModule::copyText(ArchiveInput& input, QByteArrayView head)
{
    // Returns false when the sink or the input stops it; the caller tells a budget stop, a read
    // error and a sink stop apart.
    QByteArray chunk = head.toByteArray();
    for (;;) {
        // A Ctrl-Z ends a text catalog's data.
        const qsizetype end = chunk.indexOf('\x1A');
        // The Ctrl-Z itself and everything after it are never written.
        if (!m_sink->write(chunk.constData(), end < 0 ? chunk.size() : end))
            return false;
        if (end >= 0)
            return true;
        chunk.resize(ChunkSize);
        const qint64 got = input.read(chunk.data(), chunk.size());
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        chunk.truncate(got);
        // Progress is reported after each chunk that is read, so the user can stop a long member
        // part way through.
        if (!m_sink->progress(input.consumed(), -1))
            return false;
    }
}

ConversionOutcome CatalogReaderModule::tooLarge() const
{
    return {Status::TooLarge,
            QStringLiteral("It expands past the limit for a file of its size (a decompression "
                           "bomb?), so its reading was stopped.")};
}

ConversionOutcome CatalogReaderModule::scratchFailure(const QString& step, const QString& error) const
{
    return {Status::Damaged,
            QStringLiteral("A scratch copy of one of its members could not be %1 in the cache folder: %2.")
                .arg(step, error)};
}

ConversionOutcome CatalogReaderModule::readFailure(const ArchiveInput& input) const
{
    // The budget is checked first, so a read cut short by the limit is reported as too large and
    // never as damaged.
    if (input.overBudget())
        return tooLarge();
    const QString what = input.mode() == ArchiveInput::Mode::Zip   ? QStringLiteral("zip file")
                         : input.mode() == ArchiveInput::Mode::Tar ? QStringLiteral("tar archive")
                                                                   : QStringLiteral("compressed file");
    return {Status::Damaged, QStringLiteral("The %1 is damaged or truncated: %2.").arg(what, input.error())};
}

extern "C" Q_DECL_EXPORT CatalogReader* tolvane_create_catalog_reader()
{
    // The caller owns the new reader and must delete it.
    return new CatalogReaderModule;
}
