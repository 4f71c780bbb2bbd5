#pragma once
// A throw-away program folder for window tests: a temporary folder that
// stands in for the program's folder, with a catalogue made through the
// catalogue API.
#include <filesystem>
#include <string>
#include <vector>

#include "dbase/DbfTable.h"

namespace mavora::test {

struct Disc {
    std::string name;  // UTF-8
    std::string note;  // UTF-8
    std::vector<std::string> lines;
    bool music = false;
    dbase::DbfDate inserted;
    dbase::DbfDate lent;  // empty: not lent
    int number = 0;       // PORADIE; 0 gives the next running number
};

class ProgramFolderFixture {
public:
    ProgramFolderFixture();
    ~ProgramFolderFixture();
    ProgramFolderFixture(const ProgramFolderFixture&) = delete;
    ProgramFolderFixture& operator=(const ProgramFolderFixture&) = delete;

    const std::filesystem::path& Folder() const { return m_folder; }
    // An empty catalogue with the eleven columns.
    void CreateCatalogue();
    // Appends discs to the catalogue through a result set of its own.
    void AddDiscs(const std::vector<Disc>& discs);
    // Appends count discs "Disk 1" ... numbered from 1, straight through the
    // table engine: a quick way to a catalogue of many thousand discs.
    void AddNumberedDiscs(int count);
    void WriteFile(const std::string& name, const std::string& content);
    std::string ReadFile(const std::string& name) const;

private:
    std::filesystem::path m_folder;
};

}  // namespace mavora::test
