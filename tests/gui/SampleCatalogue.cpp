// mavora_sample_catalogue DIR [MORE]: a small catalogue of a few discs with
// Slovak names and file lists in DIR, for pictures and trying the program
// out; MORE further discs without file lists make it as large as a real one
// (100000 for the pictures of the main window). Refuses to touch a folder
// that already holds a catalogue.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "catalogue/ResultSet.h"
#include "shared/Cp1250.h"

namespace {

// The name and note are UTF-8 here and are converted to CP1250 before they are stored. music goes
// into CONT_MP3, and each line of lines is one "path,attributes,date,size" entry of the file list.
struct SampleDisc {
    const char* name;
    const char* note;
    bool music;
    mavora::dbase::DbfDate inserted;
    std::vector<const char*> lines;
};

// Each disc's number of lines becomes its SUBOROV_CD; for example, the first disc stores 7.
const std::vector<SampleDisc> kDiscs = {
    {"Filmy_DVD_2026", "zálohy filmov a obrazov diskov", false, {2026, 12, 28},
     {"\\Obrazy,----,28.12.2026,0", "\\Obrazy\\Inštalačné_DVD_Debian_12_amd64.iso,A---,28.12.2026,4400000000",
      "\\Obrazy\\Záloha_systému_pred_aktualizáciou.img,A---,31.10.2026,3221225472",
      "\\Filmy,----,28.12.2026,0",
      "\\Filmy\\Rodinné_videá_z_dovolenky_v_Tatrách_a_na_Orave_2026\\Štrbské_pleso_pri_západe_slnka.mkv,A---,"
      "28.12.2026,1234567890",
      "\\Filmy\\Svadba_Janka_a_Zuzky.mp4,A---,12.11.2026,987654321", "\\obsah.txt,A---,28.12.2026,1024"}},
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

// Appends count discs without file lists as bytes after the header: the
// engine syncs every record it appends, which takes minutes for 100000.
void AppendFillerDiscs(const std::string& dir, int count, int firstNumber)
{
    const std::string path = dir + "/main.dbf";
    std::string dbf;
    {
        // The whole table is read into memory; the block closes the stream before the file is
        // rewritten at the end.
        std::ifstream in(path, std::ios::binary);
        dbf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // word reads a little-endian 16-bit value at a byte offset; for example, bytes 0x20 0x01 give
    // 0x0120 = 288.
    auto word = [&dbf](size_t at) {
        return static_cast<size_t>(static_cast<unsigned char>(dbf[at]) | static_cast<unsigned char>(dbf[at + 1]) << 8);
    };
    const size_t headerLength = word(8);
    const size_t recordLength = word(10);
    size_t numberAt = 0, numberLength = 0, nameAt = 0, countAt = 0, countLength = 0;
    // Field descriptors are 32 bytes each, starting at offset 32 and ending at the 0x0D
    // terminator. Each descriptor starts with a NUL-terminated name and holds its length at byte
    // 16. offset starts at 1 because each record opens with the one-byte deletion flag. That flag
    // is a space in every record built below, because each record starts out filled with spaces.
    for (size_t field = 32, offset = 1; field + 32 <= headerLength && dbf[field] != '\x0D'; field += 32) {
        const std::string fieldName(dbf.c_str() + field);
        const size_t length = static_cast<unsigned char>(dbf[field + 16]);
        if (fieldName == "PORADIE") {
            numberAt = offset;
            numberLength = length;
        } else if (fieldName == "NAZOV_CD") {
            nameAt = offset;
        } else if (fieldName == "SUBOROV_CD") {
            countAt = offset;
            countLength = length;
        }
        offset += length;
    }
    // The record count is 32-bit little-endian in bytes 4 to 7, read as two words.
    const size_t existing = word(4) | word(6) << 16;
    // Everything past the last existing record, including the 0x1A end marker, is cut off here;
    // the marker is appended again after the new records.
    dbf.resize(headerLength + existing * recordLength);
    for (int i = 0; i < count; ++i) {
        std::string record(recordLength, ' ');
        const std::string number = std::to_string(firstNumber + i);
        // The number is right-aligned in PORADIE. For example, with a field length of 6, "42" is
        // written at numberAt + 4.
        record.replace(numberAt + numberLength - number.size(), number.size(), number);
        std::string name = "Arch\xEDv_";  // "Archív_", in the table's CP1250
        name += number;
        // Copied, not replaced: GCC 12 at -O3 misreads the replace as an
        // overlapping copy.
        std::copy(name.begin(), name.end(), record.begin() + static_cast<std::ptrdiff_t>(nameAt));
        // Only the last column of SUBOROV_CD changes, so the count reads as a right-aligned 0.
        record.replace(countAt + countLength - 1, 1, "0");
        dbf += record;
    }
    dbf += '\x1A';
    const size_t records = existing + static_cast<size_t>(count);
    // The new count is written back little-endian into bytes 4 to 7; without it, readers would
    // stop at the old records.
    for (size_t i = 0; i < 4; ++i) {
        dbf[4 + i] = static_cast<char>((records >> (8 * i)) & 0xFF);
    }
    // The file is truncated and rewritten in full from the edited copy.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << dbf;
}

}  // namespace

int main(int argc, char** argv)
{
    // A wrong argument count exits with 2; engine failures exit with 1.
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: mavora_sample_catalogue DIR [MORE]\n");
        return 2;
    }
    // atoi returns 0 for text that is not a number, so no filler discs are added.
    const int more = argc == 3 ? std::atoi(argv[2]) : 0;
    try {
        mavora::CreateCatalogue(argv[1]);
        mavora::ResultSet query;
        query.SetDatabaseDir(argv[1]);
        query.SetSql(mavora::kCatalogueSql);
        query.Open();
        for (const SampleDisc& disc : kDiscs) {
            // The number is taken before Insert and is stored as the disc's PORADIE.
            const int64_t number = mavora::NextRunningNumber(query);
            std::vector<std::string> lines;
            for (const char* line : disc.lines) {
                lines.push_back(mavora::Utf8ToCp1250(line));
            }
            query.Insert();
            query.SetInteger(mavora::kPORADIE, number);
            query.SetText(mavora::kNAZOV_CD, mavora::Utf8ToCp1250(disc.name));
            query.SetBool(mavora::kCONT_MP3, disc.music);
            // SUBOROV_CD is the number of converted lines, which is the same as the number of
            // file-list entries.
            query.SetInteger(mavora::kSUBOROV_CD, static_cast<int64_t>(lines.size()));
            query.SetMemoLines(mavora::kSUBORY, lines);
            query.SetText(mavora::kPOZNAMKA, mavora::Utf8ToCp1250(disc.note));
            query.SetDate(mavora::kIN_DATE_1, disc.inserted);
            query.SetText(mavora::kMOV_FLAG, "XX_NM");
            query.Post();
        }
        // The number after the samples becomes the first filler number, so PORADIE continues the
        // same sequence.
        const int next = static_cast<int>(mavora::NextRunningNumber(query));
        // The query is closed before AppendFillerDiscs edits main.dbf byte by byte.
        query.Close();
        if (more > 0) {
            AppendFillerDiscs(argv[1], more, next);
        }
    } catch (const std::exception& failure) {
        // Any std::exception from the engine or from the append is printed on one line.
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
