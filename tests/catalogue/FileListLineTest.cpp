#include "catalogue/FileListLine.h"

#include <gtest/gtest.h>

using namespace mavora;

TEST(FileListLine, FormatsTheDocumentedExample) {
    EXPECT_EQ(FormatFileListLine("C:\\Music\\My Song.mp3", kAttrArchive | kAttrReadOnly, 4711, 2003, 3, 5),
              "\\Music\\My_Song.mp3,A-A-,5.3.2003,4711");
}
