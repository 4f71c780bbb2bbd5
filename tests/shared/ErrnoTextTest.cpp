// Error numbers as the windows say them in Slovak; English stays the C
// library's text, which mavora-cli has always printed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "shared/ErrnoText.h"

using namespace mavora;

namespace {

TEST(ErrnoText, TheErrorsOfFilesAndFoldersHaveSlovakWordsOfTheirOwn) {
    const int common[] = {ENOENT, EACCES, EPERM,  ENOSPC, EDQUOT,       EROFS, EIO,    EISDIR,  ENOTDIR, EEXIST,
                          EBUSY,  EMFILE, ENFILE, ENAMETOOLONG, ELOOP, EAGAIN, EWOULDBLOCK, EINTR, EXDEV, ENOMEM, EFBIG};
    std::map<std::string, int> seen;
    for (int err : common) {
        SCOPED_TRACE(std::strerror(err));
        EXPECT_EQ(ErrnoText(err), std::strerror(err));
        const std::string slovak = ErrnoText(err, Language::Slovak);
        EXPECT_NE(slovak, std::strerror(err)) << "left in English";
        // Two numbers with one meaning (EAGAIN and EWOULDBLOCK) share it; no
        // two others do.
        const auto [it, added] = seen.emplace(slovak, err);
        EXPECT_TRUE(added || it->second == err) << "\"" << slovak << "\" says two things";
    }
    EXPECT_EQ(ErrnoText(EACCES, Language::Slovak), "prístup zamietnutý");
    EXPECT_EQ(ErrnoText(ENOSPC, Language::Slovak), "na disku nie je miesto");
}

TEST(ErrnoText, ARareErrorFallsBackToTheLibraryText) {
    // strerror's text of an unknown number lives in a buffer that its next
    // call frees: it is copied before ErrnoText calls strerror again.
    for (int err : {ENOTSOCK, 99999}) {
        const std::string library = std::strerror(err);
        EXPECT_EQ(ErrnoText(err, Language::Slovak), library);
    }
}

}  // namespace
