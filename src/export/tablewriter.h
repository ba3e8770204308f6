#pragma once

#include <QString>

class QFileDevice;
class TableSource;

// One file format. A writer writes a whole table into an open, empty file and reports whether
// every byte got there; the caller decides what happens to the file afterwards.
class TableWriter
{
public:
    virtual ~TableWriter();

    // False when anything could not be written; error() then says what.
    virtual bool write(const TableSource& table, QFileDevice& file) = 0;
    QString error() const { return m_error; }

protected:
    bool fail(const QString& message);

private:
    QString m_error;
};
