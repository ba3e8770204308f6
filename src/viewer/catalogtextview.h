#pragma once

#include <QPlainTextEdit>

// The catalog viewer's text: read-only lines, unwrapped, with their line numbers in the catalog in a
// margin on the left (the text holds a window of the catalog, so the numbers start at firstLine) and
// one line marked as the record's.
class CatalogTextView final : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CatalogTextView(QWidget* parent = nullptr);

    // Shows lines (one a block), the first being line firstLine of the catalog.
    void showLines(const QStringList& lines, qint64 firstLine);
    // Marks the given line of the catalog and scrolls it to the middle; false when it is not shown.
    bool markLine(qint64 line);
    qint64 firstLine() const { return m_firstLine; }
    qint64 markedLine() const { return m_markedLine; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class NumberMargin;

    int marginWidth() const;
    void updateMarginWidth();
    void paintMargin(QPaintEvent* event);

    QWidget* m_margin;
    qint64 m_firstLine = 1;
    qint64 m_markedLine = 0;
};
