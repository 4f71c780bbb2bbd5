/*
 * Runs the built mavora-cli through std::system with every argument single-quoted, sending stdout
 * and stderr into two files in the caller's scratch folder and reading them back. Each run
 * overwrites those two files.
 */
#pragma once
// Runs the built mavora-cli as a user would, capturing stdout, stderr and
// the exit code.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/TempDir.h"

namespace mavora::testing {

struct RunResult {
    int code = -1;
    std::string out;
    std::string err;
};

inline std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    // An embedded quote ends the quoting, adds an escaped quote and reopens it, so it's becomes
    // 'it'\''s'.
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline RunResult RunCli(const std::vector<std::string>& args, const TempDir& scratch) {
    std::string command = Quote(std::string(MAVORA_BIN_DIR) + "/mavora-cli");
    for (const auto& arg : args) command += " " + Quote(arg);
    const std::string outPath = (scratch.Path() / "stdout").string();
    const std::string errPath = (scratch.Path() / "stderr").string();
    command += " >" + Quote(outPath) + " 2>" + Quote(errPath);
    const int status = std::system(command.c_str());
    RunResult result;
    // A run that did not end by exit, such as one killed by a signal, reports code -1.
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadBytes(outPath);
    result.err = ReadBytes(errPath);
    return result;
}

}  // namespace mavora::testing
