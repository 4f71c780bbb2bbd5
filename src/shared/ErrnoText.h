#pragma once
// What an error number means, in the program's two languages. The English is
// the C library's own text (strerror, which mavora-cli and its scripts have
// always shown); the Slovak is worded here for the values a person meets
// with files and folders, with the C library's text for the rest.
#include <string>

#include "shared/WordedFailure.h"

namespace mavora {

std::string ErrnoText(int err, Language language = Language::English);

}  // namespace mavora
