/*
 * Gives the abstract scanner's virtual destructor its one out-of-line definition.
 */
#include "largecatalogscanner.h"

LargeCatalogScanner::~LargeCatalogScanner() = default;
