#pragma once
// The numbered error reports: number -> Slovak text, and the composition of
// the report box (text, empty line, two trailer lines; caption "Chyba č. N").
#include <cstdint>
#include <optional>
#include <string>

namespace mavora {

struct ErrorReport {
    std::string caption;  // UTF-8
    std::string text;     // UTF-8, "\r" between lines as shown
};

// The table text of a number (UTF-8), or nullopt when the number has no row.
std::optional<std::string> ErrorText(uint32_t number);
std::optional<ErrorReport> ComposeErrorReport(uint32_t number);

}  // namespace mavora
