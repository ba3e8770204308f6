#include "searchrunclient.h"

SearchRunClient::~SearchRunClient() = default;

void SearchRunClient::converting(int, int) {}

bool SearchRunClient::wantsRecords() const
{
    return true;
}

std::unique_ptr<MatchFilter> SearchRunClient::matchFilter() const
{
    return nullptr;
}
