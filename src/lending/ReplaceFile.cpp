/*
 * Replaces a whole file through AtomicFile or ReplaceAtomically and turns each AtomicFileFailure
 * into a WordedFailure with English and Slovak text. Both overloads catch only AtomicFileFailure,
 * so any other exception, including one thrown by produce, passes through unchanged.
 */
#include "lending/ReplaceFile.h"

#include <string>

#include "shared/AtomicFile.h"
#include "shared/ErrnoText.h"
#include "shared/WordedFailure.h"

namespace mavora {
namespace {

// What failed on the way to replacing the file.
enum class Doing { Writing, CreatingBeside };

// Never returns: it always throws, with the system error text in both languages.
[[noreturn]] void Fail(const std::filesystem::path& path, Doing doing, int err) {
    const std::string english = doing == Doing::Writing ? "writing" : "creating a new file beside it";
    const std::string slovak = doing == Doing::Writing ? "zápis zlyhal" : "vytvorenie nového súboru vedľa neho zlyhalo";
    throw WordedFailure(path.string() + ": " + english + " failed (" + ErrnoText(err) + ")",
                        path.string() + ": " + slovak + " (" + ErrnoText(err, Language::Slovak) + ")");
}

// Maps the failed step to a message. NotWritable and Writing, and any step not listed, all end in
// the writing message after the switch.
[[noreturn]] void Reword(const AtomicFileFailure& failure) {
    const std::filesystem::path& target = failure.Target();
    switch (failure.Step()) {
    case AtomicStep::Folder:
    case AtomicStep::NotRegular:
        throw WordedFailure(target.string() + ": not a regular file", target.string() + ": nie je to obyčajný súbor");
    case AtomicStep::CreatingBeside:
        // Fail does not return, so this case never falls through to the writing message.
        Fail(target, Doing::CreatingBeside, failure.Errno());
    case AtomicStep::NotWritable:
    case AtomicStep::Writing:
        break;
    }
    Fail(target, Doing::Writing, failure.Errno());
}

}  // namespace

void ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes) {
    try {
        ReplaceAtomically(path, bytes);
    } catch (const AtomicFileFailure& failure) {
        Reword(failure);
    }
}

void ReplaceFileContents(const std::filesystem::path& path, const std::function<void(const FileWriter& write)>& produce) {
    try {
        AtomicFile file(path);
        // Each piece produce hands to write goes straight to the file. Commit runs only after
        // produce has returned without throwing.
        produce([&file](std::string_view bytes) { file.Write(bytes); });
        file.Commit();
    } catch (const AtomicFileFailure& failure) {
        Reword(failure);
    }
}

}  // namespace mavora
