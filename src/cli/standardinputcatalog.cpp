/*
 * Replaces each "-" catalog with the path of one file in a temporary folder, holding all of
 * standard input copied through plain POSIX calls in 1 MiB chunks. Standard input is read only at
 * the first "-", and every later one gets the same copy.
 */
#include "standardinputcatalog.h"

#include "searchcommandline.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

QString reasonText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool StandardInputCatalog::take(QList<FilePath>& catalogs, QString* error)
{
    for (FilePath& catalog : catalogs) {
        if (catalog.bytes() != "-")
            continue;
        // An empty m_copy means standard input has not been kept yet; after a failure take returns
        // at once and nothing more is tried.
        if (m_copy.isEmpty() && !keep(error))
            return false;
        catalog = m_copy;
    }
    return true;
}

bool StandardInputCatalog::keep(QString* error)
{
    if (!m_folder.isValid()) {
        *error = QStringLiteral("cannot keep standard input: %1").arg(m_folder.errorString());
        return false;
    }
    const FilePath copy =
        FilePath::fromBytes(QFile::encodeName(m_folder.path()) + '/' + SearchCommandLine::StandardInputName);
    // O_EXCL makes the open fail rather than write into a file already there; mode 0600 leaves the
    // copy to its owner alone.
    const int out = ::open(copy.bytes().constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        *error = QStringLiteral("cannot keep standard input: %1").arg(reasonText(errno));
        return false;
    }
    constexpr size_t ChunkSize = 1 << 20;
    const std::unique_ptr<char[]> chunk(new char[ChunkSize]);
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk.get(), ChunkSize);
        // A read or write cut short by a signal is simply tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = QStringLiteral("cannot read standard input: %1").arg(reasonText(errno));
            ::close(out);
            return false;
        }
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = ::write(out, chunk.get() + done, size_t(got - done));
            if (written < 0 && errno == EINTR)
                continue;
            // A write of zero bytes sets no errno, so ENOSPC is reported for it.
            if (written <= 0) {
                *error = QStringLiteral("cannot keep standard input: %1")
                             .arg(reasonText(written < 0 ? errno : ENOSPC));
                ::close(out);
                return false;
            }
            done += written;
        }
    }
    // close can report a write that failed late, so the copy is used only when it succeeds.
    if (::close(out) != 0) {
        *error = QStringLiteral("cannot keep standard input: %1").arg(reasonText(errno));
        return false;
    }
    m_copy = copy;
    return true;
}
