#pragma once
// Where the program lives and which version it is.
#include <filesystem>
#include <string>

namespace mavora {

// The folder of the running executable (/proc/self/exe), where main.dbf,
// main.dbt and mavora.ini live. Tests may override it. Both throw Failure when
// /proc/self/exe cannot be read.
std::filesystem::path ProgramFolder();
void OverrideProgramFolder(const std::filesystem::path& folder);  // empty: back to the real one
std::filesystem::path ProgramFile();

// The product version stamped into a program file by the build, as
// "%d.%02d.%02d.%02d" (2004.3.26.29 gives 2004.03.26.29); empty text when the
// file carries no version stamp or cannot be read.
std::string FileVersionText(const std::filesystem::path& programFile);

}  // namespace mavora
