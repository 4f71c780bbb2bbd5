#pragma once
// Files the reports write: a report may never be written over the catalogue
// it reports on, and a report that replaces an older one replaces it whole.
#include <filesystem>
#include <string_view>

#include "catalogue/ResultSet.h"

namespace mavora {

// Throws Failure when path names the table or memo file of query's
// catalogue (also through another name or a link): writing a report there
// would destroy the catalogue.
void RefuseCatalogueFile(const std::filesystem::path& path, const ResultSet& query);

// Writes bytes to a new file beside path, syncs it and renames it over path,
// so that a failure leaves the older file (or none) in place, never a part of
// the new one. Through a symbolic link the link's target is replaced; an
// existing file keeps its permissions, a new one gets what the umask allows.
// Throws Failure naming path.
void ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace mavora
