// Fills the results model the way a search run fills the grid after a catalog's scan (catalog
// column, record column, then the numbers) and reports the time taken and the memory the rows
// cost beyond their record bytes.

#include "recordlist.h"
#include "resultsmodel.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

namespace {

constexpr int RowCount = 1'000'000;

// Records of 60..140 bytes: mostly printable, with an occasional byte above 0x7f as catalogs in
// old code pages have.
RecordList makeRecords()
{
    RecordList records;
    quint64 state = 0x9e3779b97f4a7c15ull;
    QByteArray line;
    for (int i = 0; i < RowCount; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        line.resize(60 + int((state >> 33) % 81));
        for (qsizetype j = 0; j < line.size(); ++j) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            const auto byte = quint8(state >> 56);
            line[j] = char(byte < 0xf8 ? 0x20 + byte % 0x5f : byte);
        }
        records.add(line);
    }
    return records;
}

} // namespace

int main()
{
    const RecordList records = makeRecords();
    ResultsModel model;

    QElapsedTimer timer;
    timer.start();
    model.fill(ResultsModel::CatalogColumn, 0, records, QStringLiteral("catalog.txt"));
    model.fill(ResultsModel::RecordColumn, 0, records, QString());
    model.renumber();
    const qint64 elapsed = timer.elapsed();

    const qint64 recordBytes = records.recordBytes();
    const qint64 modelBytes = model.bytesUsed();
    std::printf("rows:                  %d\n", model.rowCount());
    std::printf("record bytes:          %lld\n", static_cast<long long>(recordBytes));
    std::printf("model bytes used:      %lld\n", static_cast<long long>(modelBytes));
    std::printf("bytes per row over records: %.2f\n", double(modelBytes - recordBytes) / model.rowCount());
    std::printf("fill time:             %lld ms\n", static_cast<long long>(elapsed));
    return 0;
}
