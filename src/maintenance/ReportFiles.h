#pragma once
// Files the reports write: a report may never be written over the catalogue
// it reports on.
#include <filesystem>

#include "catalogue/ResultSet.h"

namespace mavora {

// Throws Failure when path names the table or memo file of query's
// catalogue (also through another name or a link): writing a report there
// would destroy the catalogue.
void RefuseCatalogueFile(const std::filesystem::path& path, const ResultSet& query);

}  // namespace mavora
