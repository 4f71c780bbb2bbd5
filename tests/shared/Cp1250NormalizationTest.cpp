// The composition of decomposed letters checked against Qt's Unicode
// normalization, for every letter it covers.
#include <QString>
#include <gtest/gtest.h>

#include "shared/Cp1250.h"
#include "shared/Cp1250Undefined.h"

using namespace mavora;

// For each code point from U+00C0 to U+017F, the NFD spelling must give the same CP1250 bytes and
// the same replacement count as the composed one. This holds whether the letter exists in the code
// page or becomes "?".
TEST(Cp1250Normalization, EveryLatinLetterReadsTheSameDecomposedAsComposed) {
    for (char32_t cp = 0xC0; cp <= 0x17F; ++cp) {
        const QString composed = QString::fromUcs4(&cp, 1);
        const std::string nfd = composed.normalized(QString::NormalizationForm_D).toStdString();
        const std::string nfc = composed.toStdString();
        std::string fromNfd;
        std::string fromNfc;
        const size_t replacedNfd = Utf8ToCp1250(nfd, fromNfd, true);
        const size_t replacedNfc = Utf8ToCp1250(nfc, fromNfc, true);
        EXPECT_EQ(fromNfd, fromNfc) << std::hex << uint32_t(cp);
        EXPECT_EQ(replacedNfd, replacedNfc) << std::hex << uint32_t(cp);
    }
}

// Each byte from 0x80 upward is decoded, decomposed with NFD and encoded again. It must come back
// as itself, or as "?" for an undefined byte.
TEST(Cp1250Normalization, EveryByteOfTheCodePageSurvivesDecomposition) {
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const char32_t cp = Cp1250ToUnicode(static_cast<unsigned char>(byte));
        const std::string nfd = QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_D).toStdString();
        // The five undefined bytes are never produced (they read as C1 controls).
        const std::string expected = Cp1250Undefined(static_cast<unsigned char>(byte)) ? "?" : std::string(1, static_cast<char>(byte));
        EXPECT_EQ(Utf8ToCp1250(nfd), expected) << std::hex << byte;
    }
}
