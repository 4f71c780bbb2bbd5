#pragma once
// Runs a piece of a test in a child process as user nobody, so that file
// permissions hold: root reads and writes every file whatever its mode.
// Assertions cannot leave the child, so the piece returns a text that the
// parent checks.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace mavora::testing {

inline constexpr uid_t kNobody = 65534;

// Gives folder (and nothing below it) to nobody when running as root, so
// the child may create files there. False when that failed.
inline bool HandToNobody(const std::filesystem::path& folder) {
    return ::geteuid() != 0 || ::chown(folder.c_str(), kNobody, kNobody) == 0;
}

// The text piece returned in the child; nullopt when the child could not
// switch to nobody (the caller skips the test then). Not running as root,
// the child keeps the current user, for whom permissions hold already.
inline std::optional<std::string> RunAsNobody(const std::function<std::string()>& piece) {
    int fds[2];
    if (::pipe(fds) != 0) return std::string("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) return std::string("fork failed");
    if (child == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(100);
        std::string report;
        try {
            report = piece();
        } catch (const std::exception& e) {
            report = std::string("unexpected failure: ") + e.what();
        }
        for (size_t done = 0; done < report.size();) {
            const ssize_t n = ::write(fds[1], report.data() + done, report.size() - done);
            if (n <= 0) ::_exit(101);
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 100) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child ended abnormally: " + report;
    return report;
}

}  // namespace mavora::testing
