#pragma once
// mavora.ini: a Windows INI file read and written with the semantics of the
// system's private-profile functions. Every call goes to the file; there is
// no cache.
//
// - One item a line, CR LF, Windows-1250 text.
// - [Section] opens a section; key=value inside it. Section and key names
//   match ignoring letter case; blanks around a key and a value are not part
//   of them.
// - Integers: decimal, leading minus; "0x"/"0X" with more than two
//   characters is hexadecimal; anything else gives the default.
// - Booleans are integers; any non-zero number is true; written as 1 or 0.
// - A read string returns at most 2047 characters.
// - A missing file, section or key gives the default. Writing one key
//   creates the file, section and key as needed and keeps every other line.
// - A write that fails throws Failure "Unable to write to <path>" (worded in
//   Slovak for the windows).
// - A file that exists but cannot be read (no read permission) reads as if
//   it were missing, and every write to it fails as above, leaving it as it
//   is: a write never replaces sections it could not see.
//
// Beyond what the system does, so that no write damages the file:
// - A write replaces the file by a complete new one written beside it and
//   synced (through a symlink: its target), so a crash leaves the old or the
//   new file; an existing file keeps its permissions.
// - A line break in a written value becomes a blank, and text after a NUL is
//   dropped: a value cannot add lines, keys or sections of its own.
// - Values are read as written: surrounding quotes are not taken away.
// - A counted list reads at most 65535 entries, whatever Items says.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shared/Failure.h"

namespace mavora {

class IniFile {
public:
    explicit IniFile(std::filesystem::path path);
    const std::filesystem::path& Path() const { return m_path; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Counted list: Items = n, then Item<first> .. Item<first+n-1>. Entries
    // missing from the file read as entryDefault. Writing leaves entry keys
    // beyond the new count in the file.
    std::vector<std::string> ReadCountedList(std::string_view section, int firstIndex,
                                             std::string_view entryDefault) const;
    void WriteCountedList(std::string_view section, int firstIndex, const std::vector<std::string>& items);

private:
    std::filesystem::path m_path;
};

// mavora.ini in the program's folder.
IniFile ProgramSettings();

}  // namespace mavora
