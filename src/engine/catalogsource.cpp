/*
 * Decides which file a catalog is scanned from: the catalog itself unless its kind needs
 * conversion, else a cached text whose note still matches the catalog's key, else a new conversion
 * through the loadable reader and a ConversionWriter. resolve() always returns a source; failures
 * show as Refused with a reason, or Aborted when progress returns false, and the scan path then
 * stays the catalog itself. A successful conversion commits the text, saves its note beside it,
 * and trims the cache while sparing the new text.
 */
#include "catalogsource.h"

#include "catalogkinds.h"
#include "catalogreader.h"
#include "catalogreaderlibrary.h"
#include "conversionwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

QString megabytes(qint64 bytes)
{
    // The C locale with traditional power-of-1024 units and one decimal, so the size reads the
    // same whatever the user's locale.
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

CatalogSource CatalogSource::resolve(const FilePath& catalogPath, const Progress& progress)
{
    CatalogSource source;
    // Set first, so every early return below, refusals included, leaves the catalog itself as the
    // scan path.
    source.m_scanPath = catalogPath;
    if (!CatalogKinds::isConverted(CatalogKinds::ofFile(catalogPath.bytes())))
        return source;
    // The readers' libraries open a file by a QString, which cannot hold a name that is not UTF-8:
    // such a catalog is refused, never searched as the compressed bytes it is.
    const QString path = catalogPath.qtPath();
    // Encoding the QString back to bytes shows whether the name survives the trip through a
    // QString unchanged.
    if (QFile::encodeName(path) != catalogPath.bytes()) {
        source.refuse(QStringLiteral("Its file name is not UTF-8, and the readers of workbooks, PDF and "
                                     "compressed catalogs open files by UTF-8 names only. Renamed, it "
                                     "can be searched."));
        return source;
    }
    const ConversionCache::Key key = ConversionCache::Key::ofFile(path);
    if (!key.isValid())
        return source; // gone since: the scan reports it as unopenable
    const QString textPath = ConversionCache::textPathFor(key);
    // A cached text is reused only when its note names exactly this catalog's path, size and both
    // times and the text itself still exists; touch moves it to the back of the trim order.
    if (std::optional<ConvertedCatalog> cached = ConvertedCatalog::ofTextFile(textPath);
        cached && cached->source == key && QFileInfo::exists(textPath)) {
        ConversionCache::touch(textPath);
        source.m_scanPath = textPath;
        source.m_converted = std::make_shared<const ConvertedCatalog>(std::move(*cached));
        return source;
    }
    source.convert(path, key, progress);
    return source;
}

void CatalogSource::convert(const QString& path, const ConversionCache::Key& key, const Progress& progress)
{
    // The reader module is first loaded here, when a catalog that needs converting misses the
    // cache.
    const std::unique_ptr<CatalogReader> reader = CatalogReaderLibrary::createReader();
    if (!reader)
        return refuse(
            QStringLiteral("The reader of workbooks, PDF and compressed catalogs could not be loaded: %1.")
                .arg(CatalogReaderLibrary::error()));
    const QString textPath = ConversionCache::textPathFor(key);
    // A reader that cannot tell how far it is into the catalog measures against the catalog's size.
    const auto measured = [&progress, size = key.size](qint64 done, qint64 total) {
        return !progress || progress(std::min(done, size), total < 0 ? size : total);
    };
    ConversionWriter writer(textPath, ConversionCache::expansionLimit(key.size), measured);
    if (!writer.open())
        return refuse(QStringLiteral("Its text could not be written to the cache folder '%1': %2.")
                          .arg(ConversionCache::folder(), writer.errorString()));
    const ConversionOutcome outcome = reader->convert(path, writer);
    using S = ConversionOutcome::Status;
    // NotConverted leaves the status Ready and the scan path on the catalog itself, so it is
    // searched as it is.
    if (outcome.status == S::NotConverted) {
        writer.cancel();
        return;
    }
    // Even a reader that says Converted fails when the writer stopped; the writer's stop reason is
    // checked before the reader's own reason.
    if (outcome.status != S::Converted || writer.stop() != ConversionWriter::Stop::None) {
        writer.cancel();
        if (writer.stop() == ConversionWriter::Stop::Aborted) {
            m_status = Status::Aborted;
            return;
        }
        if (writer.stop() == ConversionWriter::Stop::TooLarge)
            return refuse(QStringLiteral("Read, it would grow past %1, far more than a catalog of its size "
                                         "holds (a decompression bomb?), so its reading was stopped and what "
                                         "it had written was removed.")
                              .arg(megabytes(writer.expansionLimit())));
        if (writer.stop() == ConversionWriter::Stop::WriteError)
            return refuse(QStringLiteral("Its text could not be written to the cache folder '%1': %2.")
                              .arg(ConversionCache::folder(), writer.errorString()));
        return refuse(outcome.reason.isEmpty() ? QStringLiteral("It could not be read.") : outcome.reason);
    }
    auto converted = std::make_shared<ConvertedCatalog>();
    converted->textPath = textPath;
    converted->source = key;
    converted->sections = writer.sections();
    if (!writer.commit())
        return refuse(QStringLiteral("Its text could not be written to the cache folder '%1': %2.")
                          .arg(ConversionCache::folder(), writer.errorString()));
    // Without its note the text could never be matched to its catalog again, so the text is
    // removed too.
    if (QString error; !converted->saveNote(&error)) {
        QFile::remove(textPath);
        return refuse(QStringLiteral("Its text could not be written to the cache folder '%1': %2.")
                          .arg(ConversionCache::folder(), error));
    }
    m_scanPath = textPath;
    m_converted = std::move(converted);
    m_convertedNow = true;
    // Runs only once the new text is in place, and spares it even when it alone passes the limit.
    ConversionCache::trim(textPath);
}

void CatalogSource::refuse(const QString& reason)
{
    m_status = Status::Refused;
    m_reason = reason;
}
