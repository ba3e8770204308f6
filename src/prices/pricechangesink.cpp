#include "pricechangesink.h"

#include "recordtext.h"

void PriceChangeSink::match(QByteArrayView record, qint64 recordNumber)
{
    if (failed()) {
        m_next.match(record, recordNumber);
        return;
    }
    QString text = RecordText::decode(record);
    // Whether the record was UTF-8, known before the text changes.
    const bool utf8 = QByteArrayView(text.toUtf8()) == record;
    try {
        if (!m_engine.changeRecord(text)) {
            m_next.match(record, recordNumber);
            return;
        }
    } catch (const PriceEngine::ConversionError& failure) {
        m_error = QStringLiteral("line %1 of '%2': %3").arg(recordNumber).arg(m_catalogName, failure.message);
        m_next.match(record, recordNumber);
        return;
    }
    // The record keeps its own encoding; a Windows-1252 record given a character that code page
    // lacks becomes UTF-8 rather than lose it.
    if (utf8 || !RecordText::encodeWindows1252(text, &m_changed))
        m_changed = text.toUtf8();
    m_next.match(m_changed, recordNumber);
}

bool PriceChangeSink::refresh(qint64 recordCount, qint64 bytePosition)
{
    return m_next.refresh(recordCount, bytePosition);
}
