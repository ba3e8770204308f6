#pragma once

#include "catalogoutcome.h"
#include "matchfilter.h"

#include <memory>

class CatalogFile;
class CatalogSource;
class FilePath;
class QString;
class ScanSink;

// Who a search run reports to: the window (its grid, counts and status bar) or tolvane-search (its
// printer). Every call comes on the thread that runs the search, catalog after catalog in the run's
// order, exactly as if the catalogs were read one after another.
class SearchRunClient
{
public:
    virtual ~SearchRunClient();

    // Catalog index, a workbook, PDF or compressed file, is being converted to text: percent done.
    virtual void converting(int index, int percent);
    // Catalog index, open as file, is read next (in source's text): the sink for its matches.
    virtual ScanSink& begin(int index, const CatalogFile& file, const CatalogSource& source) = 0;
    // The index that --index was to make for path could not be written: why says so.
    virtual void indexNotWritten(const FilePath& path, const QString& why);
    // Catalog index is done with; once for every catalog the run reached, begun or not.
    virtual void finished(int index, const CatalogOutcome& outcome) = 0;

    // What every sink of begin does with the matches (ScanSink::wantsRecords, matchFilter), so that
    // catalogs read ahead on other threads hand over only what it needs.
    virtual bool wantsRecords() const;
    virtual std::unique_ptr<MatchFilter> matchFilter() const;
};
