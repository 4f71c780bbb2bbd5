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
#include <fstream>
#include <iterator>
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
    T Read(const char* what) {
        Need(sizeof(T), what);
        T value;
        std::memcpy(&value, m_data.data() + m_at, sizeof(T));  // the machine is little-endian, as the file
        m_at += sizeof(T);
        return value;
    }
    std::string String(const char* what) {
        const size_t end = m_data.find('\0', m_at);
        if (end == std::string::npos) Cut(what);
        std::string text = m_data.substr(m_at, end - m_at);
        m_at = end + 1;
        return text;
    }
    size_t Left() const { return m_data.size() - m_at; }
    std::string Place() const { return "byte " + std::to_string(m_at); }
    [[noreturn]] void Fail(const std::string& problem) const { throw ImportRefusal(m_file, Place(), problem); }

private:
    void Need(size_t size, const char* what) {
        if (Left() < size) Cut(what);
    }
    [[noreturn]] void Cut(const char* what) const {
        throw ImportRefusal(m_file, Place(), std::string("the file ends inside ") + what + " (cut short?)");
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
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ImportRefusal(file, "", "cannot be opened");
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw ImportRefusal(file, "", "cannot be read");
    Bytes bytes(file, std::move(data));

    const uint32_t magic = bytes.Read<uint32_t>("the magic number");
    if (magic == 0 || magic % kMagicModulus != kMagicBase) throw ImportRefusal(file, "byte 0", "not a Cathy catalogue (wrong magic number)");
    int version = int(magic / kMagicModulus);
    if (version > 2) version = bytes.Read<int16_t>("the version");
    if (version < 0 || version > kNewestVersion)
        throw ImportRefusal(file, "byte 4", "Cathy catalogue version " + std::to_string(version) + " is not known");

    const uint32_t catalogued = bytes.Read<uint32_t>("the catalogue time");
    if (version >= 2) bytes.String("the device");
    const std::string label = bytes.String("the volume label");
    const std::string alias = bytes.String("the alias");
    bytes.Read<uint32_t>("the serial number");
    std::string comment;
    if (version >= 4) comment = bytes.String("the comment");
    if (version >= 1) bytes.Read<float>("the free space");
    if (version >= 6) bytes.Read<int16_t>("the archive flag");

    const int32_t folders = bytes.Read<int32_t>("the folder count");
    if (folders < 0 || size_t(folders) > bytes.Left()) bytes.Fail("a folder count of " + std::to_string(folders));
    for (int32_t k = 0; k < folders; ++k) {
        if (k == 0 || version <= 3) bytes.String("a folder name");
        if (version >= 3) {
            bytes.Read<int32_t>("a folder's file count");
            bytes.Read<double>("a folder's size");
        }
    }
    const int32_t count = bytes.Read<int32_t>("the entry count");
    if (count < 0 || size_t(count) > bytes.Left()) bytes.Fail("an entry count of " + std::to_string(count));
    std::vector<RawEntry> raw(static_cast<size_t>(count));
    for (RawEntry& entry : raw) {
        entry.time = bytes.Read<uint32_t>("an entry's time");
        if (version >= 7) entry.size = bytes.Read<int64_t>("an entry's size");
        else entry.size = bytes.Read<int32_t>("an entry's size");
        // Folder ids are positive: the 16 bits of the older versions are
        // read unsigned, so ids from 32768 up still find their folder.
        entry.parent = version >= 8 ? bytes.Read<int32_t>("an entry's folder") : bytes.Read<uint16_t>("an entry's folder");
        entry.name = bytes.String("an entry's name");
        if (entry.name.empty()) bytes.Fail("an entry without a name");
    }
    if (bytes.Left() != 0) bytes.Fail("more bytes after the last entry than a catalogue has");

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
                bytes.Fail("folder id " + std::to_string(-raw[i].size) + " is given twice");
        }
    ImportBook book;
    book.format = "Cathy";
    book.volumes.emplace_back();
    ImportVolume& volume = book.volumes.back();
    volume.name = text(alias.empty() ? label : alias);
    volume.comment = text(comment);
    volume.catalogued = LocalDay(catalogued);
    volume.place = "byte 0";
    volume.entries.reserve(raw.size());
    std::vector<const std::string*> chain;
    for (const RawEntry& entry : raw) {
        chain.clear();
        int64_t parent = entry.parent;
        while (parent != 0) {
            const auto it = folderEntry.find(parent);
            if (it == folderEntry.end())
                throw ImportRefusal(file, "", "entry " + text(entry.name) + " lies in folder id " + std::to_string(parent) + ", which the catalogue does not have");
            if (chain.size() > raw.size()) throw ImportRefusal(file, "", "the folders of " + text(entry.name) + " form a loop");
            chain.push_back(&raw[it->second].name);
            parent = raw[it->second].parent;
        }
        ImportEntry out;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            out.path += text(**it);
            out.path += '\\';
        }
        out.path += text(entry.name);
        out.folder = entry.size < 0;
        out.size = out.folder ? 0 : entry.size;
        out.modified = LocalDay(entry.time);
        volume.entries.push_back(std::move(out));
    }
    return book;
}

}  // namespace mavora::import
