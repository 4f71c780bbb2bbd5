/*
 * Feeds the input to the file-list parsers twice: line by line after SplitMemoLines, and as one
 * whole text. Every result is discarded, so only crashes or sanitizer reports count.
 */
#include <string_view>

#include "FuzzTargets.h"
#include "catalogue/FileListLine.h"

namespace mavora::fuzz {

void FuzzFileListLine(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : SplitMemoLines(text)) {
        FileListEntry entry;
        (void)ParseFileListLine(line, entry);
        (void)SplitCommaText(line);
    }
    FileListEntry entry;
    (void)ParseFileListLine(text, entry);
    (void)MaskSeparators(text);
}

}  // namespace mavora::fuzz
