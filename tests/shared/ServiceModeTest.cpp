/*
 * Checks when the program's arguments request service mode: some argument, at any position, must
 * equal the code in full, ignoring case. A ServiceCode in the settings file replaces the built-in
 * code. A setting that is present but empty turns the mode off, even for an empty argument.
 */
#include "shared/ServiceMode.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace mavora;
namespace fs = std::filesystem;

namespace {

TEST(ServiceMode, AParameterEqualToTheCodeIgnoringCase) {
    fs::path dir = fs::temp_directory_path() / ("mavora_service_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Never written, so no setting exists and the built-in code applies.
    IniFile none(dir / "none.ini");
    IniFile own(dir / "own.ini");
    own.WriteString("Main", "ServiceCode", "Tajn\xC9_Heslo");  // CP1250 É
    IniFile emptied(dir / "emptied.ini");
    emptied.WriteString("Main", "ServiceCode", "");

    struct Case {
        const IniFile* settings;
        std::vector<std::string> args;
        bool expected;
    } cases[] = {
        {&none, {}, false},
        {&none, {"opn_mntc_yes_q93bkw"}, true},
        {&none, {"OPN_MNTC_YES_Q93BKW"}, true},
        {&none, {"-x", "foo", "Opn_Mntc_Yes_Q93bkw"}, true},
        {&none, {"xopn_mntc_yes_q93bkw"}, false},
        {&none, {"opn_mntc_yes_q93bkw "}, false},
        {&none, {"--opn_mntc_yes_q93bkw"}, false},
        {&none, {"opn_mntc_yes"}, false},
        {&none, {""}, false},
        {&own, {"tajn\xE9_heslo"}, true},  // é lower-cases from É through the code page
        {&own, {"TAJN\xC9_HESLO"}, true},
        {&own, {"opn_mntc_yes_q93bkw"}, false},  // the setting replaces the built-in code
        {&emptied, {""}, false},
        {&emptied, {"opn_mntc_yes_q93bkw"}, false},
    };
    // Prefixes, suffixes, a trailing space, leading dashes and a shorter text all fail, because
    // the whole argument must match.
    for (const auto& c : cases) {
        EXPECT_EQ(ServiceModeRequested(c.args, *c.settings), c.expected)
            << c.settings->Path() << " " << (c.args.empty() ? "(none)" : c.args.back());
    }
    fs::remove_all(dir);
}

}  // namespace
