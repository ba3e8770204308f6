/*
 * Opens a catalog, or the text of a converted catalog, at one line and shows the lines around it
 * in a CatalogTextView. open builds a CatalogLineIndex, looks for a converted source and refuses
 * with a message when the index is not ready or the source changed; it then calls goToLine, which
 * the Go button and the line box also reach. goToLine checks the stamps again on each call, reads
 * a window of records from the index, turns each record into one display line and marks the line
 * asked for. Each refusal shows an information message and returns false.
 */
#include "catalogviewer.h"

#include "cataloglineindex.h"
#include "catalogtextview.h"
#include "common.h"
#include "dialogservice.h"
#include "recordtext.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QVBoxLayout>

#include <cstring>

namespace {

// A record's text as one line of the viewer: characters the text view would take for a line or
// paragraph break (a record may hold an LF when another byte ends the records) are shown as symbols,
// so each record stays one line and the numbers in the margin stay right.
QString displayLine(QByteArrayView record)
{
    QString text = RecordText::decode(record);
    for (QChar& c : text) {
        switch (c.unicode()) {
        case u'\n':
            c = QChar(0x2424); // SYMBOL FOR NEWLINE
            break;
        case 0x2028:
        case 0x2029:
        case 0xFDD0: // the text document's frame marks
        case 0xFDD1:
            c = QChar(QChar::ReplacementCharacter);
            break;
        default:
            break;
        }
    }
    return text;
}

QString fileName(const CatalogStamp& stamp)
{
    return stamp.path.fileName();
}

} // namespace

CatalogViewer::CatalogViewer(QWidget* parent)
    : QWidget(parent, Qt::Window), m_text(new CatalogTextView(this)), m_caption(new QLabel(this)),
      m_position(new QLabel(this)), m_lineBox(new QLineEdit(this))
{
    setObjectName(QStringLiteral("CatalogViewer"));
    m_text->setObjectName(QStringLiteral("catalogText"));
    m_lineBox->setObjectName(QStringLiteral("goToLine"));
    m_caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Up to 18 digits always fit in a qint64, so toLongLong cannot overflow; 0 is accepted here
    // and turned away by the range check in goToLine.
    m_lineBox->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,18}")), m_lineBox));
    m_lineBox->setPlaceholderText(QStringLiteral("line number"));
    m_lineBox->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("9")) * 16);

    auto* goButton = new QPushButton(QStringLiteral("&Go"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* goLabel = new QLabel(QStringLiteral("Go to &line:"), this);
    goLabel->setBuddy(m_lineBox);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(goLabel);
    bottom->addWidget(m_lineBox);
    bottom->addWidget(goButton);
    bottom->addSpacing(12);
    bottom->addWidget(m_position, 1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addWidget(m_text, 1);
    layout->addLayout(bottom);

    connect(m_lineBox, &QLineEdit::returnPressed, this, &CatalogViewer::goToTypedLine);
    connect(goButton, &QPushButton::clicked, this, &CatalogViewer::goToTypedLine);
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    // Esc closes it as it closes a dialog, from the text and from the line box alike.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    resize(900, 560);
}

CatalogViewer::~CatalogViewer() = default;

CatalogViewer* CatalogViewer::showRecord(QWidget* parent, const ResultsModel::Origin& origin)
{
    auto* viewer = new CatalogViewer(parent);
    // The window frees itself when closed; a refused one is deleted right here, since it is never
    // shown.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    if (!viewer->open(origin)) {
        delete viewer;
        return nullptr;
    }
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

bool CatalogViewer::open(const ResultsModel::Origin& origin)
{
    // Counting the lines of a large catalog takes a moment the first time (a fifth of a second a GiB
    // from the page cache, the disk's speed otherwise).
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_index = std::make_unique<CatalogLineIndex>(origin.catalog);
    QGuiApplication::restoreOverrideCursor();
    m_converted = ConvertedCatalog::ofTextFile(origin.catalog.path);
    const QString name = shownName();
    // A converted catalog's text stays as it was; the catalog it came from may have changed since.
    const bool sourceChanged = m_converted && !m_converted->sourceUnchanged();
    // A Ready index is downgraded to Changed when a converted catalog's source has changed, so
    // both cases get the same message; all other statuses pass through unchanged.
    const CatalogLineIndex::Status status =
        sourceChanged && m_index->status() == CatalogLineIndex::Status::Ready ? CatalogLineIndex::Status::Changed
                                                                               : m_index->status();
    switch (status) {
    case CatalogLineIndex::Status::Ready:
        break;
    case CatalogLineIndex::Status::Changed:
        // With the index gone, any later goToLine returns false at once instead of reading a
        // refused catalog.
        m_index.reset();
        return refuse(
            QStringLiteral("The catalog '%1' has changed since the search (its size or modification "
                           "time is different), so line %2 may no longer hold this record.\n"
                           "Search again to show the record in its catalog.")
                .arg(name, QString::number(origin.line)));
    case CatalogLineIndex::Status::CannotOpen:
    case CatalogLineIndex::Status::ReadError: {
        // The error is read before the reset, because the index is gone afterwards; the strerror
        // text is added only when the error is nonzero.
        const int error = m_index->error();
        m_index.reset();
        return refuse(QStringLiteral("Unable to open catalog file: '%1'%2")
                          .arg(origin.catalog.path.text(),
                               error ? QStringLiteral("\n") + QString::fromLocal8Bit(std::strerror(error))
                                     : QString()));
    }
    }
    setWindowTitle(QStringLiteral("%1 - %2").arg(name, ApplicationTitle()));
    // For a converted catalog the caption names the source file and adds "of its text", since the
    // count is of the converted text's lines.
    m_caption->setText(QStringLiteral("%1  (%2 lines%3)")
                           .arg(m_converted ? m_converted->source.path : origin.catalog.path.text(),
                                FormatCount(m_index->lineCount()),
                                m_converted ? QStringLiteral(" of its text") : QString()));
    // An out-of-range line from the results is refused by goToLine with its own message, which
    // becomes the result of open.
    return goToLine(origin.line);
}

bool CatalogViewer::goToLine(qint64 line)
{
    if (!m_index)
        return false;
    // This is checked on every jump and not only at open, because the file can change while the
    // window is up.
    if (!refuseIfChanged())
        return false;
    if (line < 1 || line > m_index->lineCount())
        return refuse(QStringLiteral("Line %1 is not in the catalog '%2', which has %3 lines.")
                          .arg(QString::number(line), shownName(), FormatCount(m_index->lineCount())));
    // The view is numbered from window.firstLine as the index gives it back, not from line minus
    // ContextLines.
    const CatalogLineIndex::Window window = m_index->window(line, ContextLines, ContextLines);
    // An empty window counts as a read failure, and the index's error number is shown as text.
    if (window.lines.empty())
        return refuse(QStringLiteral("The catalog '%1' could not be read:\n%2")
                          .arg(shownName(), QString::fromLocal8Bit(std::strerror(m_index->error()))));
    QStringList lines;
    lines.reserve(qsizetype(window.lines.size()));
    for (const QByteArray& record : window.lines)
        lines << displayLine(record);
    m_text->showLines(lines, window.firstLine);
    m_text->markLine(line);
    m_position->setText(positionText(line));
    // Writing the line back keeps the box showing where the view is, also right after open.
    m_lineBox->setText(QString::number(line));
    return true;
}

qint64 CatalogViewer::lineCount() const
{
    return m_index ? m_index->lineCount() : 0;
}

qint64 CatalogViewer::markedLine() const
{
    return m_text->markedLine();
}

QString CatalogViewer::shownName() const
{
    // A converted catalog is named after its source file, not after the converted text.
    if (m_converted)
        return FilePath(m_converted->source.path).fileName();
    return m_index ? fileName(m_index->stamp()) : QString();
}

QString CatalogViewer::positionText(qint64 line) const
{
    const QString position =
        QStringLiteral("Line %1 of %2").arg(FormatCount(line), FormatCount(m_index->lineCount()));
    // When describe gives nothing, the plain "Line n of m" is shown.
    const QString where = m_converted ? m_converted->sections.describe(line) : QString();
    return where.isEmpty() ? position : QStringLiteral("%1: %2").arg(position, where);
}

bool CatalogViewer::refuseIfChanged()
{
    // The catalog file and, for a converted catalog, its source both have to keep the stamp taken
    // at the search.
    if (m_index->unchanged() && (!m_converted || m_converted->sourceUnchanged()))
        return true;
    return refuse(
        QStringLiteral("The catalog '%1' has changed since the search (its size or modification time "
                       "is different), so its line numbers no longer match the results.\n"
                       "Search again to show the records in their catalog.")
            .arg(shownName()));
}

bool CatalogViewer::refuse(const QString& text)
{
    ShowMessage(text, ApplicationTitle(), MessageIcon::Information);
    return false;
}

void CatalogViewer::goToTypedLine()
{
    bool ok = false;
    // An empty box, which the validator lets stand while typing, gives ok false, and then nothing
    // happens.
    const qint64 line = m_lineBox->text().toLongLong(&ok);
    if (ok)
        goToLine(line);
}
