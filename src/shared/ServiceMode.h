#pragma once
// The hidden service menu: shown when a command-line parameter equals the
// access code, ignoring letter case. The code is the setting Main/ServiceCode
// of mavora.ini, so that an installation can change it; without the key the
// long-standing code applies.
#include <string>
#include <vector>

#include "shared/IniFile.h"

namespace mavora {

inline constexpr const char* kDefaultServiceCode = "opn_mntc_yes_q93bkw";

// args: the parameters after the program name, in CP1250. A parameter only
// containing the code does not count; an empty code never matches.
bool ServiceModeRequested(const std::vector<std::string>& args, const IniFile& settings);

}  // namespace mavora
