#pragma once
// Where the program lives and which version it is.
#include <filesystem>
#include <string>

namespace mavora {

// The folder where the catalogue (main.dbf, main.dbt), mavora.ini and every
// file the program writes beside them live: the folder of the running
// executable (/proc/self/exe) when it holds main.dbf or mavora.ini under any
// letter case or the user may write it (a portable program folder, the
// build's bin/); otherwise, for an installed program in a folder such as
// /usr/bin, the user's data folder $XDG_DATA_HOME/mavora (by default
// ~/.local/share/mavora). userData tells which of the two it is.
struct ProgramPlace {
    std::filesystem::path folder;
    bool userData = false;
};

// The rule itself, its inputs given: xdgDataHome and home are the values of
// the environment variables (null when unset). A relative or empty
// XDG_DATA_HOME is ignored, as the XDG base directory rules say. Throws
// Failure when the user's data folder is needed and no home is known.
ProgramPlace ChooseProgramPlace(const std::filesystem::path& executableFolder, bool executableFolderWritable,
                                const char* xdgDataHome, const char* home);

// The rule applied to this process (the override when set, as a portable
// folder). Creates nothing.
ProgramPlace CurrentProgramPlace();

// CurrentProgramPlace().folder. Tests may override it. Both throw Failure
// when /proc/self/exe cannot be read.
std::filesystem::path ProgramFolder();
void OverrideProgramFolder(const std::filesystem::path& folder);  // empty: back to the real one
std::filesystem::path ProgramFile();

// The product version stamped into a program file by the build, as
// "%d.%02d.%02d.%02d" (2004.3.26.29 gives 2004.03.26.29); empty text when the
// file carries no version stamp or cannot be read.
std::string FileVersionText(const std::filesystem::path& programFile);

}  // namespace mavora
