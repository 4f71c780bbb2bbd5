#pragma once
// Tables made by the tests themselves: the catalogue's eleven columns and a
// few records with memos of several lines and CP1250 letters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbase/DbfFormat.h"
#include "dbase/DbfTable.h"
#include "shared/WordedFailure.h"
#include "../support/TempDir.h"

// Runs statement and expects a Failure with exactly this text, in which the
// test's temporary folder is written DIR ("main.dbf in DIR: ..."). A person
// may meet any of these in a window, so each must have its Slovak wording too.
#define EXPECT_FAILURE(statement, text)                                                   \
    do {                                                                                  \
        try {                                                                             \
            statement;                                                                    \
            ADD_FAILURE() << "no failure, expected: " << (text);                          \
        } catch (const mavora::Failure& failure) {                                        \
            EXPECT_EQ(mavora::testing::WithDir(failure.what()), std::string(text));       \
            EXPECT_TRUE(mavora::testing::HasSlovakWording(failure))                       \
                << "no Slovak wording for: " << failure.what();                          \
        }                                                                                 \
    } while (0)

// Runs statement and expects a failure worded as english for mavora-cli and
// as slovak for the windows (both with the temporary folder written DIR).
#define EXPECT_WORDED(statement, english, slovak)                                         \
    do {                                                                                  \
        try {                                                                             \
            statement;                                                                    \
            ADD_FAILURE() << "no failure, expected: " << (english);                       \
        } catch (const mavora::Failure& failure) {                                        \
            EXPECT_EQ(mavora::testing::WithDir(failure.what()), std::string(english));    \
            EXPECT_EQ(mavora::testing::WithDir(mavora::ShownText(failure)), std::string(slovak)); \
        }                                                                                 \
    } while (0)

namespace mavora::testing {

// A failure text with every temporary test folder written as DIR.
inline std::string WithDir(std::string text) {
    const std::string base = (std::filesystem::temp_directory_path() / "mavora-test-").string();
    for (size_t at; (at = text.find(base)) != std::string::npos;) {
        size_t end = at + base.size();
        while (end < text.size() && text[end] != '/' && text[end] != ':' && text[end] != ' ' && text[end] != ')') ++end;
        text.replace(at, end - at, "DIR");
    }
    return text;
}

// True when the failure has a Slovak text of its own: worded, and in other
// words than the English (the file's folder is "v priečinku", not "in").
inline bool HasSlovakWording(const Failure& failure) {
    const auto* worded = dynamic_cast<const WordedFailure*>(&failure);
    return worded != nullptr && std::string(worded->Slovak()) != failure.what();
}

// The start of a dBASE 7 table: 68 bytes of header, one 48-byte descriptor, 0x0D.
inline std::string Dbase7Header() {
    std::string h(68 + 48 + 1 + 10, '\0');
    h[0] = char(0x8C);
    h[1] = 124;
    h[2] = 3;
    h[3] = 26;
    dbase::format::PutLe16(h.data() + 8, 68 + 48 + 1);
    dbase::format::PutLe16(h.data() + 10, 11);
    h.replace(68, 4, "NAME");
    h[68 + 32] = 'C';
    h[68 + 33] = 10;
    h[68 + 48] = 0x0D;
    return h;
}

inline std::vector<dbase::FieldDef> CatalogueFields() {
    using dbase::FieldType;
    return {
        {"PORADIE", FieldType::Numeric, 6, 0},    {"NAZOV_CD", FieldType::Character, 254, 0},
        {"CONT_MP3", FieldType::Logical, 1, 0},   {"SUBOROV_CD", FieldType::Numeric, 8, 0},
        {"SUBORY", FieldType::Memo, 10, 0},       {"POZNAMKA", FieldType::Character, 70, 0},
        {"IN_DATE_1", FieldType::Date, 8, 0},     {"POZIC", FieldType::Character, 64, 0},
        {"D_POZIC", FieldType::Date, 8, 0},       {"MOV_FLAG", FieldType::Character, 16, 0},
        {"INE_F", FieldType::Character, 64, 0},
    };
}

// One disc as the tests write and compare it.
struct Disc {
    int number = 0;
    std::string name;
    bool mp3 = false;
    std::string files;  // the memo
    std::string note;
    bool deleted = false;
    friend bool operator==(const Disc&, const Disc&) = default;
};

// "Žltý kôň" and friends in CP1250 bytes.
inline const std::string kSlovakName = "\x8Elt\xFD_k\xF4\xF2_\x9A\xE8\x9D\xE1\x9E";

inline Disc SampleDisc(int n) {
    Disc d;
    d.number = n;
    d.name = "DISC_" + std::to_string(n) + "_" + kSlovakName;
    d.mp3 = n % 2 == 1;
    for (int i = 0; i < n * 3; ++i)
        d.files += "\\Hudba\\" + kSlovakName + "_" + std::to_string(i) + ".mp3,A---,5.3.2003," + std::to_string(1000 + i) +
                   "\r\n";
    d.note = n % 3 == 0 ? "" : "pozn\xE1mka " + std::to_string(n);
    return d;
}

inline void AppendDisc(dbase::DbfTable& table, const Disc& d) {
    dbase::DbfRecord r = table.NewRecord();
    r.SetInteger(table.FieldIndex("PORADIE"), d.number);
    r.SetText(table.FieldIndex("NAZOV_CD"), d.name);
    r.SetBool(table.FieldIndex("CONT_MP3"), d.mp3);
    r.SetInteger(table.FieldIndex("SUBOROV_CD"), int64_t(d.files.size()));
    r.SetMemo(table.FieldIndex("SUBORY"), d.files);
    r.SetText(table.FieldIndex("POZNAMKA"), d.note);
    r.SetDeleted(d.deleted);
    table.Append(r);
}

inline Disc ReadDisc(dbase::DbfTable& table, uint32_t recno) {
    const dbase::DbfRecord r = table.Read(recno);
    Disc d;
    d.number = int(r.GetInteger(table.FieldIndex("PORADIE")).value_or(-1));
    d.name = r.GetText(table.FieldIndex("NAZOV_CD"));
    d.mp3 = r.GetBool(table.FieldIndex("CONT_MP3")).value_or(false);
    d.files = table.ReadMemo(r.GetMemoBlock(table.FieldIndex("SUBORY")));
    d.note = r.GetText(table.FieldIndex("POZNAMKA"));
    d.deleted = r.IsDeleted();
    return d;
}

inline std::vector<Disc> ReadAllDiscs(dbase::DbfTable& table) {
    std::vector<Disc> discs;
    const uint32_t n = table.RecordCount();
    for (uint32_t i = 0; i < n; ++i) discs.push_back(ReadDisc(table, i));
    return discs;
}

// A catalogue table at dir/name with the discs 1..count.
inline std::filesystem::path MakeCatalogue(const TempDir& dir, int count, const std::string& name = "main.dbf") {
    const std::filesystem::path path = dir / name;
    dbase::DbfTable::Create(path, CatalogueFields());
    auto table = dbase::DbfTable::Open(path, dbase::OpenMode::Shared);
    for (int i = 1; i <= count; ++i) AppendDisc(*table, SampleDisc(i));
    return path;
}

}  // namespace mavora::testing
