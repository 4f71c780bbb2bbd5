#pragma once
// The finder's result table saved to a file, as the window shows it: one row
// a found line, the columns "Číslo", "Disk", "Cesta", "Veľkosť", "Dátum"
// with a header row first. Text is UTF-8 in both forms.
//
//   Csv   RFC 4180 (shared/Csv.h): "," between fields, CR LF after each row
//   Text  a tab between fields, LF after each row; a tab or line break
//         inside a field becomes a blank, so every row stays one line of
//         five fields
//
// The file is replaced whole through AtomicFile, which refuses the
// catalogue's own files; its failures come through as they are.
#include <filesystem>
#include <string>
#include <vector>

#include "finder/FileFinder.h"

namespace mavora::finder {

enum class SaveFormat { Csv, Text };

// The bytes of the file for rows in the given order.
std::string FoundFilesText(const std::vector<const FoundFile*>& rows, SaveFormat format);
void SaveFoundFiles(const std::filesystem::path& path, const std::vector<const FoundFile*>& rows, SaveFormat format);

}  // namespace mavora::finder
