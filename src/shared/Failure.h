#pragma once
// The one error type of the core: every failure of the table engine, the
// settings file, the file system or the scanner is a Failure. Its text names
// the file and what is wrong ("main.dbt: memo block 912 lies beyond the end of
// the file"); operations with an error number catch it around their whole body
// and call ReportError, the others let it reach the general handler, which
// shows this text.
#include <stdexcept>
#include <string>

namespace mavora {

class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace mavora
