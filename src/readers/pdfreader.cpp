#include "pdfreader.h"

#include <QFile>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <algorithm>
#include <memory>

namespace {

// The library reports what it finds wrong in a file (and what it mends) through one function for
// the whole process; each conversion collects what is reported on its own thread.
thread_local QStringList* t_complaints = nullptr;

void collect(const std::string& message, void*)
{
    if (t_complaints && t_complaints->size() < 100)
        *t_complaints << QString::fromStdString(message);
}

// Collects the complaints of the library while it lives on this thread.
class ComplaintsCollected final
{
public:
    explicit ComplaintsCollected(QStringList& complaints) : m_previous(t_complaints)
    {
        t_complaints = &complaints;
    }
    ~ComplaintsCollected() { t_complaints = m_previous; }
    ComplaintsCollected(const ComplaintsCollected&) = delete;
    ComplaintsCollected& operator=(const ComplaintsCollected&) = delete;

private:
    QStringList* m_previous;
};

} // namespace

PdfReader::PdfReader(const QString& path, CatalogTextSink& sink) : m_path(path), m_sink(sink) {}

ConversionOutcome PdfReader::convert()
{
    poppler::set_debug_error_function(collect, nullptr);
    const ComplaintsCollected collected(m_complaints);
    const QByteArray name = QFile::encodeName(m_path);
    const std::unique_ptr<poppler::document> document(
        poppler::document::load_from_file(std::string(name.constData(), size_t(name.size()))));
    if (!document)
        return damaged(damage(QStringLiteral("its table of contents and its trailer cannot be found")));
    if (document->is_locked())
        return {ConversionOutcome::Status::Protected, QStringLiteral("The PDF is protected by a password.")};
    const int pages = document->pages();
    if (pages <= 0)
        return damaged(damage(QStringLiteral("it has no pages")));
    bool anyText = false;
    for (int index = 0; index < pages; ++index) {
        const std::unique_ptr<poppler::page> page(document->create_page(index));
        if (!page)
            return damaged(
                damage(QStringLiteral("its page %1 of %2 cannot be found").arg(index + 1).arg(pages)));
        const poppler::byte_array utf8 =
            page->text(poppler::rectf(), poppler::page::physical_layout).to_utf8();
        std::string text(utf8.begin(), utf8.end());
        // The form feed that ends a page is no line of it.
        while (!text.empty() && (text.back() == '\f' || text.back() == '\n'))
            text.pop_back();
        anyText = anyText || text.find_first_not_of(" \n\f\r") != std::string::npos;
        if (!writePageText(text))
            return {ConversionOutcome::Status::Stopped, QString()};
        if (!m_sink.progress(index + 1, pages))
            return {ConversionOutcome::Status::Stopped, QString()};
    }
    // No text at all where the library found something wrong: the damage took the text, not a
    // scan of pictures that never had any.
    if (!anyText && !m_complaints.isEmpty())
        return damaged(damage(QStringLiteral("the content of its pages cannot be read")));
    return {};
}

QString PdfReader::damage(const QString& otherwise) const
{
    const auto said = [&](const char* words) {
        return std::any_of(m_complaints.begin(), m_complaints.end(), [&](const QString& complaint) {
            return complaint.contains(QLatin1String(words), Qt::CaseInsensitive);
        });
    };
    if (said("loop in pages") || said("loop in page tree"))
        return QStringLiteral("its page tree loops back on itself");
    if (said("loop"))
        return QStringLiteral("its objects refer to each other in a loop");
    // An object that refers to itself resolves to a reference where a value belongs.
    if (said("wrong type (ref)"))
        return QStringLiteral("an object in it refers to itself instead of holding a value");
    if (said("weird page contents"))
        return QStringLiteral("the content of a page is not page content (it may refer to itself)");
    return otherwise;
}

ConversionOutcome PdfReader::damaged(const QString& reason) const
{
    return {ConversionOutcome::Status::Damaged,
            QStringLiteral("The PDF is damaged or truncated: %1.").arg(reason)};
}

bool PdfReader::writePageText(const std::string& text)
{
    // The layout pads lines with spaces and ends pages with form feeds: a record is the line's
    // text, its trailing blanks dropped.
    std::string lines;
    lines.reserve(text.size() + 1);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        for (char& c : line) {
            if (c == '\f' || c == '\r' || c == '\x1A')
                c = ' ';
        }
        line.erase(line.find_last_not_of(' ') + 1);
        lines += line;
        lines += '\n';
        start = end + 1;
    }
    return m_sink.write(lines.data(), qint64(lines.size()));
}
