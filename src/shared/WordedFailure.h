#pragma once
// A failure a person may meet in a window carries its text in both languages
// of the program: what() is English, for mavora-cli and the scripts that read
// it; Slovak() is what the windows show. Each kind of failure is worded once
// per language, by one function with the failure's parameters and a Language
// (dbase/DbfProblems.h).
#include <exception>
#include <string>

#include "shared/Failure.h"

namespace mavora {

enum class Language { English, Slovak };

class WordedFailure : public Failure {
public:
    WordedFailure(const std::string& english, std::string slovak) : Failure(english), m_slovak(std::move(slovak)) {}
    const char* Slovak() const noexcept { return m_slovak.c_str(); }

private:
    std::string m_slovak;
};

// The text of any failure as a window shows it to a person: the Slovak
// wording where the failure has one, else its own text.
inline std::string ShownText(const std::exception& failure) {
    if (const auto* worded = dynamic_cast<const WordedFailure*>(&failure)) return worded->Slovak();
    return failure.what();
}

}  // namespace mavora
