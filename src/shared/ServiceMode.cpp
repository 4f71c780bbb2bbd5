#include "shared/ServiceMode.h"

#include "shared/Cp1250.h"

namespace mavora {

bool ServiceModeRequested(const std::vector<std::string>& args, const IniFile& settings) {
    const std::string code = Cp1250LowerText(settings.ReadString("Main", "ServiceCode", kDefaultServiceCode));
    // An emptied setting turns the service menu off instead of opening it to
    // an empty parameter.
    if (code.empty()) return false;
    for (const std::string& arg : args) {
        if (Cp1250LowerText(arg) == code) return true;
    }
    return false;
}

}  // namespace mavora
