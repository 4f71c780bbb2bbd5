// mavora_sample_catalogue DIR: a small catalogue of a few discs with Slovak
// names and file lists in DIR, for pictures and trying the program out.
// Refuses to touch a folder that already holds a catalogue.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "catalogue/ResultSet.h"
#include "shared/Cp1250.h"

namespace {

struct SampleDisc {
    const char* name;
    const char* note;
    bool music;
    mavora::dbase::DbfDate inserted;
    std::vector<const char*> lines;
};

const std::vector<SampleDisc> kDiscs = {
    {"Hudba_Slovensko_2003", "ľudovky, rock", true, {2003, 3, 5},
     {"\\Hudba,----,5.3.2003,0", "\\Hudba\\Elán,----,5.3.2003,0", "\\Hudba\\Elán\\Kaskadér.mp3,A---,5.3.2003,4711202",
      "\\Hudba\\Elán\\Zlatý_chlapec.mp3,A---,5.3.2003,3922110", "\\Hudba\\Ľudovky,----,5.3.2003,0",
      "\\Hudba\\Ľudovky\\Tancuj@_tancuj.wma,A---,5.3.2003,2811044", "\\obal.jpg,A-A-,5.3.2003,88213"}},
    {"Fotky_Tatry", "dovolenka v Tatrách", false, {2004, 8, 21},
     {"\\Štrbské_pleso,----,21.8.2004,0", "\\Štrbské_pleso\\IMG_0001.JPG,A---,21.8.2004,1822011",
      "\\Štrbské_pleso\\IMG_0002.JPG,A---,21.8.2004,1790240", "\\Lomnický_štít,----,22.8.2004,0",
      "\\Lomnický_štít\\IMG_0040.JPG,A---,22.8.2004,2011987"}},
    {"Záloha_účtovníctva", "daňové priznanie 2004", false, {2005, 3, 30},
     {"\\Účtovníctvo,----,30.3.2005,0", "\\Účtovníctvo\\Faktúry_2004.xls,A---,30.3.2005,351232",
      "\\Účtovníctvo\\Daňové_priznanie.pdf,A-A-,30.3.2005,1203331", "\\Účtovníctvo\\Banka,----,30.3.2005,0"}},
    {"Inštalačky", "", false, {2005, 11, 2},
     {"\\setup.exe,A---,2.11.2005,20412334", "\\readme.txt,A---,2.11.2005,4410", "\\autorun.inf,AA--,2.11.2005,52"}},
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mavora_sample_catalogue DIR\n");
        return 2;
    }
    try {
        mavora::CreateCatalogue(argv[1]);
        mavora::ResultSet query;
        query.SetDatabaseDir(argv[1]);
        query.SetSql(mavora::kCatalogueSql);
        query.Open();
        for (const SampleDisc& disc : kDiscs) {
            const int64_t number = mavora::NextRunningNumber(query);
            std::vector<std::string> lines;
            for (const char* line : disc.lines) {
                lines.push_back(mavora::Utf8ToCp1250(line));
            }
            query.Insert();
            query.SetInteger(mavora::kPORADIE, number);
            query.SetText(mavora::kNAZOV_CD, mavora::Utf8ToCp1250(disc.name));
            query.SetBool(mavora::kCONT_MP3, disc.music);
            query.SetInteger(mavora::kSUBOROV_CD, static_cast<int64_t>(lines.size()));
            query.SetMemoLines(mavora::kSUBORY, lines);
            query.SetText(mavora::kPOZNAMKA, mavora::Utf8ToCp1250(disc.note));
            query.SetDate(mavora::kIN_DATE_1, disc.inserted);
            query.SetText(mavora::kMOV_FLAG, "XX_NM");
            query.Post();
        }
        query.Close();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
