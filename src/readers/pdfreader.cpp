#include "pdfreader.h"

#include <QFile>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>

namespace {

// poppler reports what it mends in a damaged file on standard error; the outcome says enough.
void quiet(const std::string&, void*) {}

} // namespace

PdfReader::PdfReader(const QString& path, CatalogTextSink& sink) : m_path(path), m_sink(sink) {}

ConversionOutcome PdfReader::convert()
{
    poppler::set_debug_error_function(quiet, nullptr);
    const QByteArray name = QFile::encodeName(m_path);
    const std::unique_ptr<poppler::document> document(
        poppler::document::load_from_file(std::string(name.constData(), size_t(name.size()))));
    if (!document)
        return {ConversionOutcome::Status::Damaged,
                QStringLiteral("The PDF is damaged or truncated: poppler cannot open it.")};
    if (document->is_locked())
        return {ConversionOutcome::Status::Protected, QStringLiteral("The PDF is protected by a password.")};
    const int pages = document->pages();
    if (pages <= 0)
        return {ConversionOutcome::Status::Damaged,
                QStringLiteral("The PDF is damaged or truncated: it has no pages.")};
    for (int index = 0; index < pages; ++index) {
        const std::unique_ptr<poppler::page> page(document->create_page(index));
        if (page) {
            const poppler::byte_array utf8 =
                page->text(poppler::rectf(), poppler::page::physical_layout).to_utf8();
            std::string text(utf8.begin(), utf8.end());
            // The form feed that ends a page is no line of it.
            while (!text.empty() && (text.back() == '\f' || text.back() == '\n'))
                text.pop_back();
            if (!writePageText(text))
                return {ConversionOutcome::Status::Stopped, QString()};
        }
        if (!m_sink.progress(index + 1, pages))
            return {ConversionOutcome::Status::Stopped, QString()};
    }
    return {};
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
