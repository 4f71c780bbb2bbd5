/*
 * Gives GUI tests a throwaway program folder. The constructor makes a randomly named temporary
 * folder and points the program folder at it, and the destructor clears that override and deletes
 * the folder. After CreateCatalogue, discs are added either through the engine's ResultSet
 * (AddDiscs) or by writing record bytes straight into main.dbf (AddNumberedDiscs), which is much
 * faster for large counts.
 */
#include "CatalogueFixture.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "shared/Cp1250.h"
#include "shared/ProgramInfo.h"

namespace mavora::test {

ProgramFolderFixture::ProgramFolderFixture()
{
    std::random_device random;
    // The random number keeps test processes that run at the same time from sharing one folder.
    m_folder = std::filesystem::temp_directory_path() / ("mavora-gui-" + std::to_string(random()));
    std::filesystem::create_directories(m_folder);
    OverrideProgramFolder(m_folder);
}

ProgramFolderFixture::~ProgramFolderFixture()
{
    // An empty path clears the override before the folder is deleted.
    OverrideProgramFolder({});
    std::error_code ignored;
    // Errors go into the error code, so the destructor does not throw when removal fails.
    std::filesystem::remove_all(m_folder, ignored);
}

void ProgramFolderFixture::CreateCatalogue()
{
    mavora::CreateCatalogue(m_folder);
}

void ProgramFolderFixture::AddNumberedDiscs(int count)
{
    // The records are written as bytes after the header the engine made: the
    // engine syncs every append, which takes minutes for thousands of discs.
    std::string dbf = ReadFile("main.dbf");
    // Reads the unsigned 16-bit little-endian value at that offset of the header.
    auto word = [&dbf](size_t at) {
        return static_cast<size_t>(static_cast<unsigned char>(dbf[at]) | static_cast<unsigned char>(dbf[at + 1]) << 8);
    };
    // Bytes 8-9 of the header hold its length and bytes 10-11 hold the record length.
    const size_t headerLength = word(8);
    const size_t recordLength = word(10);
    size_t numberAt = 0, numberLength = 0, nameAt = 0, nameLength = 0;
    // Each field descriptor takes 32 bytes, and a 0x0D byte ends the list. Offsets start at 1
    // because the first byte of each record is its deletion flag.
    for (size_t field = 32, offset = 1; field + 32 <= headerLength && dbf[field] != '\x0D'; field += 32) {
        const std::string fieldName(dbf.c_str() + field);
        // Byte 16 of a descriptor is the field's width.
        const size_t length = static_cast<unsigned char>(dbf[field + 16]);
        if (fieldName == "PORADIE") {
            numberAt = offset;
            numberLength = length;
        } else if (fieldName == "NAZOV_CD") {
            nameAt = offset;
            nameLength = length;
        }
        offset += length;
    }
    // Bytes 4-7 hold the 32-bit record count.
    const size_t existing = word(4) | word(6) << 16;
    // Cuts the file just after the existing records, which drops the old end-of-file byte.
    dbf.resize(headerLength + existing * recordLength);
    for (int disc = 1; disc <= count; ++disc) {
        std::string record(recordLength, ' ');
        const std::string number = std::to_string(disc);
        // The number is right-aligned in its field; for example, disc 42 in a 5-wide field is
        // written as three spaces followed by "42".
        record.replace(numberAt + numberLength - number.size(), number.size(), number);
        const std::string name = "Disk " + number;
        // A name longer than the field is cut to the field's width.
        record.replace(nameAt, std::min(name.size(), nameLength), name.substr(0, nameLength));
        dbf += record;
    }
    dbf += '\x1A';
    const size_t records = existing + static_cast<size_t>(count);
    // Writes the new total back into bytes 4-7, lowest byte first.
    for (int i = 0; i < 4; ++i) {
        dbf[4 + static_cast<size_t>(i)] = static_cast<char>((records >> (8 * i)) & 0xFF);
    }
    WriteFile("main.dbf", dbf);
}

void ProgramFolderFixture::AddDiscs(const std::vector<Disc>& discs)
{
    ResultSet query;
    query.SetDatabaseDir(m_folder);
    query.SetSql(kCatalogueSql);
    query.Open();
    for (const Disc& disc : discs) {
        // A number of 0 means the disc takes the catalogue's next running number.
        const int64_t number = disc.number != 0 ? disc.number : NextRunningNumber(query);
        query.Insert();
        query.SetInteger(kPORADIE, number);
        // Text columns hold cp1250, so UTF-8 test strings are converted first.
        query.SetText(kNAZOV_CD, Utf8ToCp1250(disc.name));
        query.SetBool(kCONT_MP3, disc.music);
        query.SetInteger(kSUBOROV_CD, static_cast<int64_t>(disc.lines.size()));
        std::vector<std::string> lines;
        for (const std::string& line : disc.lines) {
            lines.push_back(Utf8ToCp1250(line));
        }
        query.SetMemoLines(kSUBORY, lines);
        query.SetText(kPOZNAMKA, Utf8ToCp1250(disc.note));
        // The insertion date is set only when the catalogue has that column.
        if (query.HasColumn(kIN_DATE_1)) {
            query.SetDate(kIN_DATE_1, disc.inserted);
        }
        // A non-empty lent date also fills the borrower column, so the disc counts as lent.
        if (!disc.lent.IsEmpty()) {
            query.SetDate(kD_POZIC, disc.lent);
            query.SetText(kPOZIC, "kolega");
        }
        query.Post();
    }
    query.Close();
}

void ProgramFolderFixture::WriteFile(const std::string& name, const std::string& content)
{
    std::ofstream out(m_folder / name, std::ios::binary | std::ios::trunc);
    out << content;
    // Throws when the stream fails, so a test never goes on with a half-written file.
    if (!out) {
        throw std::runtime_error("cannot write " + (m_folder / name).string());
    }
}

std::string ProgramFolderFixture::ReadFile(const std::string& name) const
{
    std::ifstream in(m_folder / name, std::ios::binary);
    // A file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace mavora::test
