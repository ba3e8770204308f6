#pragma once

#include "recordmarks.h"

#include <QByteArray>
#include <QString>

// One match of tolvane-search --json: a JSON object on one line,
// {"number":1,"line":7,"catalog":"prices.txt","record":"...","spans":[{"start":0,"length":6,"text":"Kettle"}]}
// The record and the catalog name are the text shown (UTF-8, else Windows-1252); the spans are the
// highlighted parts, counted in characters (code points) of the record.
class JsonMatchLine final
{
public:
    static void append(QByteArray& out, qint64 number, qint64 line, const QString& catalog,
                       const RecordMarks::Marked& record);
};
