// Times saving a large result set in one format, as File > Save Results writes it: a results model
// of ROWS records of about 100 bytes, then ResultsFile::save. Prints the time, the file size and
// the process's peak memory before and after the save, so the writer's own share shows.
// "raw" writes the bytes of the CSV file with one write() instead, the yardstick for the text
// formats. Usage: tolvane-bench-saveresults FORMAT ROWS FILE

#include "recordlist.h"
#include "resultsfile.h"
#include "resultsmodel.h"
#include "resultstable.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Processor time the process has used so far (user and system), in seconds: on a shared machine
// the fairer measure of a writer's cost than the time on the clock.
double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QByteArray record(qint64 i)
{
    static const char* const words[] = {"kettle", "steel", "toaster", "blue", "sofa", "café", "lamp", "oak"};
    QByteArray text = "Item " + QByteArray::number(i);
    for (int w = 0; text.size() < 90; ++w)
        text += ' ' + QByteArray(words[(i * 7 + w) % 8]);
    return text + " 12,50 EUR";
}

void fill(ResultsModel& model, qint64 rows)
{
    constexpr qint64 Batch = 65536;
    for (qint64 first = 0; first < rows; first += Batch) {
        RecordList batch;
        for (qint64 i = first; i < std::min(rows, first + Batch); ++i)
            batch.add(record(i));
        model.fill(ResultsModel::CatalogColumn, int(first), batch,
                   QStringLiteral("catalog-%1.txt").arg(first / 400000));
        model.fill(ResultsModel::RecordColumn, int(first), batch, QString());
    }
    model.renumber();
}

// The CSV file's bytes in one buffer, written with one call.
bool writeRaw(const ResultsModel& model, const QString& path)
{
    QByteArray all;
    all.reserve(qsizetype(model.rowCount()) * 130);
    all += "#,Catalog,Record\r\n";
    for (int row = 0; row < model.rowCount(); ++row) {
        all += QByteArray::number(row + 1) + ',' + model.cellText(1, row).toUtf8() + ",\"";
        all += model.recordBytes(row);
        all += "\"\r\n";
    }
    QElapsedTimer timer;
    timer.start();
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0;
    for (qsizetype done = 0; ok && done < all.size();) {
        const ssize_t n = ::write(fd, all.constData() + done, size_t(all.size() - done));
        ok = n > 0;
        done += n;
    }
    ok = fd >= 0 && ::close(fd) == 0 && ok;
    std::printf("raw write alone: %.3f s\n", timer.nsecsElapsed() / 1e9);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: tolvane-bench-saveresults csv|doc|html|txt|xls|xlsx|raw ROWS FILE\n");
        return 2;
    }
    const QString formatName = QString::fromLocal8Bit(argv[1]);
    const qint64 rows = QByteArray(argv[2]).toLongLong();
    const QString path = QString::fromLocal8Bit(argv[3]);

    ResultsModel model;
    fill(model, rows);
    const long before = peakKiB();
    const double processorBefore = processorSeconds();
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    QString error;
    if (formatName == QLatin1String("raw")) {
        ok = writeRaw(model, path);
    } else {
        const std::optional<ResultsFormat> format = ResultsFile::formatNamed(formatName);
        if (!format) {
            std::fprintf(stderr, "unknown format %s\n", argv[1]);
            return 2;
        }
        ok = ResultsFile::save(
            path, *format, ResultsTable(model, ResultsTable::allColumns(), QStringLiteral("{Date: bench}")),
            &error);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double processor = processorSeconds() - processorBefore;
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf(
        "%-5s rows %lld  %.3f s  processor %.3f s  file %lld bytes  model %lld KiB  peak before %ld KiB  peak "
        "after %ld KiB\n",
        argv[1], static_cast<long long>(rows), seconds, processor, static_cast<long long>(QFile(path).size()),
        static_cast<long long>(model.bytesUsed() / 1024), before, peakKiB());
    return 0;
}
