#pragma once

#include "copiedrows.h"

#include <QList>
#include <QMimeData>

// Copied result rows on the clipboard, as TAB-separated text and as an HTML table. Neither is made
// until a program asks for it (a paste), so Copy returns at once and costs almost no memory
// however many rows it holds; each form, once made, is kept for the next paste.
class ResultsMimeData final : public QMimeData
{
    Q_OBJECT

public:
    // columns: the model columns in the order the grid shows them.
    ResultsMimeData(CopiedRows rows, QList<int> columns);

    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    CopiedRows m_rows;
    QList<int> m_columns;
    mutable QByteArray m_text;
    mutable QByteArray m_html;
};
