#pragma once

#include "convertedcatalog.h"
#include "resultsmodel.h"

#include <QWidget>

#include <memory>
#include <optional>

class CatalogLineIndex;
class CatalogTextView;
class QLabel;
class QLineEdit;

// "Show in Catalog...": a read-only window on the catalog a result was found in, open at the
// result's line with the lines around it (a price list's section heading above an item, say), and a
// Go to line box that reaches any line of the file. Only a window of lines around the one shown is
// read; the catalog is never held in memory. A catalog that changed since the search is refused
// with a message: its line numbers would point at other records.
class CatalogViewer final : public QWidget
{
    Q_OBJECT

public:
    // Lines shown on either side of the one asked for.
    static constexpr int ContextLines = 2000;

    explicit CatalogViewer(QWidget* parent = nullptr);
    ~CatalogViewer() override;

    // Opens the catalog of origin at its line; false, after a message that says why, when it cannot.
    bool open(const ResultsModel::Origin& origin);
    // Shows the catalog at line (1..lineCount) with that line marked; false after a message.
    bool goToLine(qint64 line);

    // A new viewer window for origin, shown and deleted when closed; null when it was refused.
    static CatalogViewer* showRecord(QWidget* parent, const ResultsModel::Origin& origin);

    qint64 lineCount() const;
    qint64 markedLine() const;
    CatalogTextView* textView() const { return m_text; }
    QLineEdit* lineBox() const { return m_lineBox; }

private:
    bool refuseIfChanged();
    // The catalog's own name, also when its converted text is what is shown.
    QString shownName() const;
    // "Line 12 of 40", and for a converted catalog its sheet or member ("sheet Prices, row 12").
    QString positionText(qint64 line) const;
    bool refuse(const QString& text);
    void goToTypedLine();

    std::unique_ptr<CatalogLineIndex> m_index;
    // A workbook, PDF or compressed catalog is shown as its text, with where each line came from.
    std::optional<ConvertedCatalog> m_converted;
    CatalogTextView* m_text;
    QLabel* m_caption;
    QLabel* m_position;
    QLineEdit* m_lineBox;
};
