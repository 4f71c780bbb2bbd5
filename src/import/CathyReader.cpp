// Cathy's .caf: one volume per file, binary, little-endian.
//
//   u32     magic; value % 1e9 == 500410407, value / 1e9 the version up to 2
//   i16     the version, when the magic's version is above 2 (7, 8 common)
//   u32     the catalogue time, Unix seconds
//   string  the device (version >= 2); the volume label; the alias
//   u32     the serial number
//   string  the comment (version >= 4)
//   f32     the free space (version >= 1)
//   i16     the archive flag (version >= 6)
//   i32     folder count; per folder: a name (the first one only, all of them
//           up to version 3), then (version >= 3) i32 file count, f64 size
//   i32     entry count; per entry: u32 time, i64 size (a folder has the
//           negated folder id there), the parent folder id (u16 below
//           version 8, i32 from 8; 0 is the root) and the name
//
// Strings end with a zero byte; their code page is not recorded.
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "import/ImportModel.h"
#include "import/ImportText.h"
#include "shared/Cp1250.h"

namespace mavora::import {
namespace {

constexpr uint32_t kMagicBase = 500410407;
constexpr uint32_t kMagicModulus = 1000000000;
constexpr int kNewestVersion = 8;

class Bytes {
public:
    Bytes(const std::string& file, std::string data) : m_file(file), m_data(std::move(data)) {}
    template <typename T>
    T Read(const char* what, const char* slovak) {
        if (Left() < sizeof(T)) Cut(what, slovak);
        T value;
        std::memcpy(&value, m_data.data() + m_at, sizeof(T));  // the machine is little-endian, as the file
        m_at += sizeof(T);
        return value;
    }
    std::string String(const char* what, const char* slovak) {
        const size_t end = m_data.find('\0', m_at);
        if (end == std::string::npos) Cut(what, slovak);
        std::string text = m_data.substr(m_at, end - m_at);
        m_at = end + 1;
        return text;
    }
    size_t Left() const { return m_data.size() - m_at; }
    [[noreturn]] void Fail(Problem code, const std::string& problem, const std::string& slovak) const {
        throw ImportRefusal(m_file, Place::Byte(int64_t(m_at)), code, problem, slovak);
    }

private:
    [[noreturn]] void Cut(const char* what, const char* slovak) const {
        Fail(Problem::CutShort, std::string("the file ends inside ") + what + " (cut short?)",
             std::string("súbor končí uprostred údaja: ") + slovak + " (je neúplný?)");
    }
    const std::string& m_file;
    std::string m_data;
    size_t m_at = 0;
};

bool IsUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t more;
        if (c < 0x80) more = 0;
        else if (c >= 0xC2 && c <= 0xDF) more = 1;
        else if ((c & 0xF0) == 0xE0) more = 2;
        else if (c >= 0xF0 && c <= 0xF4) more = 3;
        else return false;
        if (i + more >= text.size()) return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

ImportDate LocalDay(uint32_t seconds) {
    const time_t t = time_t(seconds);
    struct tm local {};
    if (!localtime_r(&t, &local)) return {};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

struct RawEntry {
    uint32_t time = 0;
    int64_t size = 0;
    int32_t parent = 0;
    std::string name;
};

}  // namespace

ImportBook ReadCathy(const std::string& file, const ReadOptions& options) {
    Bytes bytes(file, ReadWhole(file));

    const uint32_t magic = bytes.Read<uint32_t>("the magic number", "magické číslo");
    if (magic == 0 || magic % kMagicModulus != kMagicBase)
        throw ImportRefusal(file, Place::Byte(0), Problem::NotCathy, "not a Cathy catalogue (wrong magic number)",
                            "nie je katalógom programu Cathy (nesprávne magické číslo)");
    int version = int(magic / kMagicModulus);
    if (version > 2) version = bytes.Read<int16_t>("the version", "verzia");
    if (version < 0 || version > kNewestVersion)
        throw ImportRefusal(file, Place::Byte(4), Problem::UnknownVersion,
                            "Cathy catalogue version " + std::to_string(version) + " is not known",
                            "verzia katalógu Cathy " + std::to_string(version) + " nie je známa");

    const uint32_t catalogued = bytes.Read<uint32_t>("the catalogue time", "čas katalogizácie");
    if (version >= 2) bytes.String("the device", "zariadenie");
    const std::string label = bytes.String("the volume label", "menovka zväzku");
    const std::string alias = bytes.String("the alias", "prezývka zväzku");
    bytes.Read<uint32_t>("the serial number", "sériové číslo");
    std::string comment;
    if (version >= 4) comment = bytes.String("the comment", "poznámka");
    if (version >= 1) bytes.Read<float>("the free space", "voľné miesto");
    if (version >= 6) bytes.Read<int16_t>("the archive flag", "príznak archívu");

    const int32_t folders = bytes.Read<int32_t>("the folder count", "počet priečinkov");
    if (folders < 0 || size_t(folders) > bytes.Left())
        bytes.Fail(Problem::Structure, "a folder count of " + std::to_string(folders),
                   "počet priečinkov " + std::to_string(folders) + " nie je možný");
    for (int32_t k = 0; k < folders; ++k) {
        if (k == 0 || version <= 3) bytes.String("a folder name", "meno priečinka");
        if (version >= 3) {
            bytes.Read<int32_t>("a folder's file count", "počet súborov priečinka");
            bytes.Read<double>("a folder's size", "veľkosť priečinka");
        }
    }
    const int32_t count = bytes.Read<int32_t>("the entry count", "počet položiek");
    if (count < 0 || size_t(count) > bytes.Left())
        bytes.Fail(Problem::Structure, "an entry count of " + std::to_string(count),
                   "počet položiek " + std::to_string(count) + " nie je možný");
    std::vector<RawEntry> raw(static_cast<size_t>(count));
    for (RawEntry& entry : raw) {
        entry.time = bytes.Read<uint32_t>("an entry's time", "čas položky");
        if (version >= 7) entry.size = bytes.Read<int64_t>("an entry's size", "veľkosť položky");
        else entry.size = bytes.Read<int32_t>("an entry's size", "veľkosť položky");
        // Folder ids are positive: the 16 bits of the older versions are
        // read unsigned, so ids from 32768 up still find their folder.
        entry.parent = version >= 8 ? bytes.Read<int32_t>("an entry's folder", "priečinok položky")
                                    : bytes.Read<uint16_t>("an entry's folder", "priečinok položky");
        entry.name = bytes.String("an entry's name", "meno položky");
        if (entry.name.empty()) bytes.Fail(Problem::MissingValue, "an entry without a name", "položka bez mena");
    }
    if (bytes.Left() != 0)
        bytes.Fail(Problem::Structure, "more bytes after the last entry than a catalogue has",
                   "za poslednou položkou sú ďalšie bajty, aké katalóg nemá");

    // The code page: UTF-8 when every string is valid UTF-8, else CP1250.
    bool utf8 = options.encoding == TextEncoding::Utf8;
    if (options.encoding == TextEncoding::Auto) {
        utf8 = IsUtf8(label) && IsUtf8(alias) && IsUtf8(comment);
        for (const RawEntry& entry : raw) utf8 = utf8 && IsUtf8(entry.name);
    }
    auto text = [&](const std::string& stored) { return utf8 ? stored : Cp1250ToUtf8(stored); };

    // Folder id -> its entry; each path is made by walking up the parents.
    std::unordered_map<int64_t, size_t> folderEntry;
    for (size_t i = 0; i < raw.size(); ++i)
        if (raw[i].size < 0) {
            if (!folderEntry.emplace(-raw[i].size, i).second)
                bytes.Fail(Problem::Structure, "folder id " + std::to_string(-raw[i].size) + " is given twice",
                           "číslo priečinka " + std::to_string(-raw[i].size) + " je v súbore dvakrát");
        }
    ImportBook book;
    book.format = "Cathy";
    book.volumes.emplace_back();
    ImportVolume& volume = book.volumes.back();
    volume.name = text(alias.empty() ? label : alias);
    volume.comment = text(comment);
    volume.catalogued = LocalDay(catalogued);
    volume.place = Place::Byte(0);
    volume.entries.reserve(raw.size());
    std::vector<const std::string*> chain;
    std::string path;
    for (const RawEntry& entry : raw) {
        chain.clear();
        int64_t parent = entry.parent;
        while (parent != 0) {
            const auto it = folderEntry.find(parent);
            if (it == folderEntry.end())
                throw ImportRefusal(file, {}, Problem::FolderMissing,
                                    "entry " + text(entry.name) + " lies in folder id " + std::to_string(parent) +
                                        ", which the catalogue does not have",
                                    "položka " + text(entry.name) + " leží v priečinku číslo " +
                                        std::to_string(parent) + ", ktorý katalóg nemá");
            if (chain.size() > raw.size())
                throw ImportRefusal(file, {}, Problem::FolderLoop, "the folders of " + text(entry.name) + " form a loop",
                                    "priečinky položky " + text(entry.name) + " tvoria slučku");
            chain.push_back(&raw[it->second].name);
            parent = raw[it->second].parent;
        }
        path.clear();
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            path += text(**it);
            path += '\\';
        }
        path += text(entry.name);
        ImportEntry& out = volume.AddEntry({path});
        out.folder = entry.size < 0;
        out.size = out.folder ? 0 : entry.size;
        out.modified = LocalDay(entry.time);
    }
    return book;
}

}  // namespace mavora::import
