#include "xlsreader.h"

#include "biffrecordreader.h"
#include "biffworkbookglobals.h"
#include "biffworksheet.h"

#include <QFile>
#include <QFileInfo>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <vector>

namespace {

using Status = ConversionOutcome::Status;

constexpr gsf_off_t ReadChunk = 1 << 20;

// Owns a reference to a libgsf object.
template <typename T> class GsfRef
{
public:
    explicit GsfRef(T* object = nullptr) : m_object(object) {}
    ~GsfRef()
    {
        if (m_object)
            g_object_unref(m_object);
    }
    GsfRef(const GsfRef&) = delete;
    GsfRef& operator=(const GsfRef&) = delete;
    T* get() const { return m_object; }

private:
    T* m_object;
};

void ignoreMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Once for the process, whichever thread reads the first workbook. The library's own complaints
// about a damaged container (assertions written to the terminal) are not for the user: the
// refusal says what is wrong.
bool initializeOnce()
{
    gsf_init();
    for (const char* domain : {"libgsf", "libgsf:msole"})
        g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING), ignoreMessage,
                          nullptr);
    return true;
}

ConversionOutcome damaged(const QString& reason)
{
    return {Status::Damaged, QStringLiteral("The workbook is damaged or truncated: %1.").arg(reason)};
}

ConversionOutcome passwordProtected()
{
    return {Status::Protected, QStringLiteral("The workbook is protected by a password.")};
}

} // namespace

XlsReader::XlsReader(const QString& path, const QString& member, CatalogTextSink& sink)
    : m_path(path), m_member(member), m_sink(sink)
{
}

XlsReader::Stream XlsReader::readStream()
{
    [[maybe_unused]] static const bool initialized = initializeOnce();
    GError* error = nullptr;
    GsfRef<GsfInput> file(gsf_input_stdio_new(QFile::encodeName(m_path).constData(), &error));
    if (error)
        g_clear_error(&error);
    if (!file.get()) {
        m_reason = QStringLiteral("it cannot be opened");
        return Stream::Damaged;
    }
    GsfRef<GsfInfile> container(gsf_infile_msole_new(file.get(), &error));
    if (error)
        g_clear_error(&error);
    if (!container.get()) {
        m_reason = QStringLiteral("its compound file structure cannot be read");
        return Stream::Damaged;
    }
    // Excel 97 and later call the stream "Workbook"; Excel 5 and 95 called it "Book".
    GsfRef<GsfInput> workbook(gsf_infile_child_by_name(container.get(), "Workbook"));
    GsfRef<GsfInput> book(workbook.get() ? nullptr : gsf_infile_child_by_name(container.get(), "Book"));
    GsfInput* stream = workbook.get() ? workbook.get() : book.get();
    if (!stream) {
        GsfRef<GsfInput> package(gsf_infile_child_by_name(container.get(), "EncryptedPackage"));
        return package.get() ? Stream::Encrypted : Stream::Missing;
    }
    const gsf_off_t size = gsf_input_size(stream);
    // Each of the stream's sectors is somewhere in the file: a stream larger than its file is a
    // damaged allocation table, not a reason to ask for its size in memory.
    if (size < 0 || size > QFileInfo(m_path).size()) {
        m_reason = QStringLiteral("its workbook stream claims to be larger than the file");
        return Stream::Damaged;
    }
    m_stream.resize(qsizetype(size));
    for (gsf_off_t done = 0; done < size;) {
        const gsf_off_t now = std::min(ReadChunk, size - done);
        if (!gsf_input_read(stream, size_t(now), reinterpret_cast<guint8*>(m_stream.data() + done))) {
            m_reason = QStringLiteral("its workbook stream is cut short");
            return Stream::Damaged;
        }
        done += now;
    }
    return Stream::Read;
}

ConversionOutcome XlsReader::convert()
{
    switch (readStream()) {
    case Stream::Read:
        break;
    case Stream::Missing:
        return {Status::NotConverted, QString()}; // another kind of OLE2 file
    case Stream::Encrypted:
        return passwordProtected();
    case Stream::Damaged:
        return damaged(m_reason);
    }
    const ConversionOutcome outcome = convertStream();
    m_stream = QByteArray();
    return outcome;
}

ConversionOutcome XlsReader::convertStream()
{
    BiffRecordReader records(m_stream);
    BiffWorkbookGlobals globals;
    switch (globals.read(records)) {
    case BiffWorkbookGlobals::Outcome::Read:
        break;
    case BiffWorkbookGlobals::Outcome::Protected:
        return passwordProtected();
    case BiffWorkbookGlobals::Outcome::Damaged:
        return damaged(globals.reason());
    }
    // Each sheet's records must end before the next sheet's begin: sheets that share or overlap
    // their records are damage, and would read the same records again and again.
    std::vector<qint64> starts;
    for (const BiffWorkbookGlobals::Sheet& sheet : globals.sheets())
        starts.push_back(sheet.offset);
    std::sort(starts.begin(), starts.end());
    if (std::adjacent_find(starts.begin(), starts.end()) != starts.end())
        return damaged(QStringLiteral("two of its sheets claim the same records"));
    for (const BiffWorkbookGlobals::Sheet& sheet : globals.sheets()) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), sheet.offset);
        const qint64 end = next == starts.end() ? records.size() : *next;
        m_sink.beginSection(m_member, sheet.name);
        BiffWorksheet worksheet(globals, m_sink);
        switch (worksheet.read(records, sheet.offset, end)) {
        case BiffWorksheet::Outcome::Read:
            break;
        case BiffWorksheet::Outcome::Stopped:
            return {Status::Stopped, QString()};
        case BiffWorksheet::Outcome::Damaged:
            return damaged(worksheet.reason());
        }
        if (!m_sink.progress(end, records.size()))
            return {Status::Stopped, QString()};
    }
    return {};
}
