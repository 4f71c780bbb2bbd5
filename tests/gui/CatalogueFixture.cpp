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
    m_folder = std::filesystem::temp_directory_path() / ("mavora-gui-" + std::to_string(random()));
    std::filesystem::create_directories(m_folder);
    OverrideProgramFolder(m_folder);
}

ProgramFolderFixture::~ProgramFolderFixture()
{
    OverrideProgramFolder({});
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void ProgramFolderFixture::CreateCatalogue()
{
    mavora::CreateCatalogue(m_folder);
}

void ProgramFolderFixture::AddDiscs(const std::vector<Disc>& discs)
{
    ResultSet query;
    query.SetDatabaseDir(m_folder);
    query.SetSql(kCatalogueSql);
    query.Open();
    for (const Disc& disc : discs) {
        const int64_t number = disc.number != 0 ? disc.number : NextRunningNumber(query);
        query.Insert();
        query.SetInteger(kPORADIE, number);
        query.SetText(kNAZOV_CD, Utf8ToCp1250(disc.name));
        query.SetBool(kCONT_MP3, disc.music);
        query.SetInteger(kSUBOROV_CD, static_cast<int64_t>(disc.lines.size()));
        std::vector<std::string> lines;
        for (const std::string& line : disc.lines) {
            lines.push_back(Utf8ToCp1250(line));
        }
        query.SetMemoLines(kSUBORY, lines);
        query.SetText(kPOZNAMKA, Utf8ToCp1250(disc.note));
        if (query.HasColumn(kIN_DATE_1)) {
            query.SetDate(kIN_DATE_1, disc.inserted);
        }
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
    if (!out) {
        throw std::runtime_error("cannot write " + (m_folder / name).string());
    }
}

std::string ProgramFolderFixture::ReadFile(const std::string& name) const
{
    std::ifstream in(m_folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace mavora::test
