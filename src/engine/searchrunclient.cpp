/*
 * Default client hooks: conversion progress and index-write failures are ignored, every record is
 * wanted, and no match filter applies.
 */
#include "searchrunclient.h"

SearchRunClient::~SearchRunClient() = default;

void SearchRunClient::converting(int, int) {}

void SearchRunClient::indexNotWritten(const FilePath&, const QString&) {}

bool SearchRunClient::wantsRecords() const
{
    return true;
}

std::unique_ptr<MatchFilter> SearchRunClient::matchFilter() const
{
    return nullptr;
}
