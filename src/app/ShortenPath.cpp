/*
 * Keeps a long path's end: a 200-byte path becomes "\..." plus its last 71 bytes, 75 bytes in all.
 */
#include "app/ShortenPath.h"

namespace mavora {

std::string ShortenPath(std::string_view path)
{
    if (path.size() <= kShortPathLimit) {
        return std::string(path);
    }
    std::string shortened = "\\...";
    shortened.append(path.substr(kShortPathLimit - 1));
    return shortened;
}

}  // namespace mavora
