#pragma once
// The one error type of the core: every failure of the table engine, the
// settings file, the file system or the scanner is a Failure. Its text names
// the file and what is wrong ("main.dbt: memo block 912 lies beyond the end of
// the file"); operations with an error number catch it around their whole body
// and call ReportError, the others let it reach the general handler, which
// shows this text.
//
// A failure a person may meet in a window carries its text in both languages
// of the program: what() is English, for mavora-cli and the scripts that read
// it; Slovak() is what the windows show. Each kind of failure is worded once
// per language, by one function with the failure's parameters and a Language.
#include <exception>
#include <stdexcept>
#include <string>

namespace mavora {

enum class Language { English, Slovak };

class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& what) : std::runtime_error(what) {}
    Failure(const std::string& english, std::string slovak)
        : std::runtime_error(english), m_slovak(std::move(slovak)) {}

    // The Slovak text; the English one where the failure has no Slovak wording.
    const char* Slovak() const noexcept { return m_slovak.empty() ? what() : m_slovak.c_str(); }

private:
    std::string m_slovak;
};

// The text of any failure as a window shows it to a person.
inline std::string ShownText(const std::exception& failure) {
    if (const auto* ours = dynamic_cast<const Failure*>(&failure)) return ours->Slovak();
    return failure.what();
}

}  // namespace mavora
