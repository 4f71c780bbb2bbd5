// CdCat's .hcf: gzip-compressed XML. A thread of its own inflates the file a
// few chunks ahead (as `zcat FILE | parser` does with two processes); libxml2's
// push parser reads the chunks through SAX2 callbacks, decodes the encoding
// the declaration names, and hands attribute values over in place, so an
// entry costs no allocation but its path.
//
//   <catalog name owner time sortedBy>
//     <datafile version/>   (CdCat writes it empty, the media after it)
//     <comment>, <category>
//     <media name number owner type time>
//       <comment>, <category>, <borrow>
//       <directory name time> ... nested <directory> and <file> ...
//       <file name size time> (may hold <comment>, <category>, <mp3tag>,
//             <exif>, <archivecontent>, <fileinfo>, <content>, <thumb>)
//       <catlnk name location>
//
// A <media> is read wherever it lies below <catalog>, so a file whose media
// sit inside <datafile> reads the same. Sizes are "%.2f unit" with the unit
// byte, Kb, Mb, Gb or Tb in steps of 1024; times "YYYY-MM-DD hh:mm:ss", in
// old files "Mon DD hh:mm YYYY" or "Mon.DD hh:mm YYYY".
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <string>
#include <thread>
#include <vector>

#include "import/ImportModel.h"
#include "import/ImportText.h"
#include "import/XmlErrors.h"

namespace mavora::import {
namespace {

constexpr std::string_view kEncryptedMark = "__ENCRYTED_HCF__";

// "12.50 Kb" to the nearest byte count; nullopt when it is no such size.
std::optional<int64_t> ParseSize(std::string_view text) {
    text = Trim(text);
    if (text.empty()) return int64_t{0};
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || value < 0 || !std::isfinite(value)) return std::nullopt;
    const std::string unit = AsciiLower(Trim(std::string_view(end, size_t(text.data() + text.size() - end))));
    static constexpr std::array<std::string_view, 5> kUnits{"byte", "kb", "mb", "gb", "tb"};
    for (size_t step = 0; step < kUnits.size(); ++step) {
        if (unit != kUnits[step] && !(step == 0 && (unit.empty() || unit == "bytes"))) continue;
        const double bytes = std::ldexp(value, int(step) * 10);
        if (bytes >= 9.2e18) return std::nullopt;
        return int64_t(std::llround(bytes));
    }
    return std::nullopt;
}

// The file inflated on a thread of its own, a few chunks ahead of the
// parser. gzread reads a file that is not compressed as it is.
class Inflater {
public:
    explicit Inflater(const std::string& file) : m_file(file), m_in(gzopen(file.c_str(), "rb")) {
        if (!m_in) throw CannotOpen(file);
        gzbuffer(m_in, unsigned(kChunkSize));
        for (std::vector<char>& buffer : m_buffers) buffer.resize(kChunkSize);
        m_thread = std::thread([this] { Run(); });
    }
    ~Inflater() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
        gzclose(m_in);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // The next chunk into chunk (valid until the next call); false at the
    // end of the data or at an error (Error() then says which).
    bool Next(std::string_view& chunk) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_holding) {
            ++m_consumed;
            m_holding = false;
            m_changed.notify_all();
        }
        m_changed.wait(lock, [this] { return m_produced > m_consumed || m_done; });
        if (m_produced == m_consumed) return false;
        const size_t index = m_consumed % kChunks;
        chunk = std::string_view(m_buffers[index].data(), m_sizes[index]);
        m_holding = true;
        return true;
    }
    // zlib's words for a damaged or cut compressed stream; empty when none.
    std::string Error() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_error;
    }
    // Whether the stream was cut short (the error is then zlib's
    // "unexpected end of file").
    bool Cut() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_cut;
    }

private:
    static constexpr size_t kChunks = 4;
    static constexpr size_t kChunkSize = 256 * 1024;

    void Run() {
        while (true) {
            size_t index;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stop || m_produced - m_consumed < kChunks; });
                if (m_stop) return;
                index = m_produced % kChunks;
            }
            // The buffer at index is the producer's alone until it is counted.
            const int got = gzread(m_in, m_buffers[index].data(), unsigned(kChunkSize));
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (got <= 0) {
                // A stream cut short ends like a whole one, but for the
                // error zlib keeps ("unexpected end of file").
                int code = Z_OK;
                const char* message = gzerror(m_in, &code);
                m_cut = code == Z_BUF_ERROR;
                if (got < 0 || code != Z_OK) {
                    // zlib puts the file's name in front.
                    const std::string_view text = message ? message : "";
                    const std::string named = m_file + ": ";
                    m_error = text.substr(0, named.size()) == named ? text.substr(named.size()) : text;
                    if (m_error.empty()) m_error = "the compressed data cannot be read";
                }
            }
            if (got <= 0) {
                m_done = true;
                m_changed.notify_all();
                return;
            }
            m_sizes[index] = size_t(got);
            ++m_produced;
            m_changed.notify_all();
        }
    }

    std::string m_file;
    gzFile m_in;
    std::array<std::vector<char>, kChunks> m_buffers;
    std::array<size_t, kChunks> m_sizes{};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_produced = 0;  // chunks filled, counted from the start
    size_t m_consumed = 0;  // chunks the parser has given back
    bool m_holding = false;  // the parser reads chunk m_consumed
    bool m_done = false;
    bool m_stop = false;
    std::string m_error;
    bool m_cut = false;  // the stream ends before its end
    std::thread m_thread;
};

// The open elements that matter; MediaText is a <comment> or <borrow> of a
// media, whose text is gathered as it comes.
enum class Open { Other, Media, Directory, File, MediaText };

// The state of one parse, which the SAX2 callbacks share. A refusal found in
// a callback is kept and the parser stopped: no exception may cross libxml2.
struct CdCatParse {
    CdCatParse(const std::string& f, ImportBook& b, const ReadOptions& o) : file(f), book(b), options(o) {}
    const std::string& file;
    ImportBook& book;
    const ReadOptions& options;
    std::exception_ptr failure;  // thrown by options.volumeRead
    xmlParserCtxtPtr context = nullptr;
    std::optional<ImportRefusal> refusal;

    std::vector<Open> open;           // every open element below the root, innermost last
    std::string folder;               // the open <directory> path, each name followed by "\"
    std::vector<size_t> folderStart;  // where each open directory's name begins in folder
    int depth = 0;                    // open elements, the root included
    int skipped = 0;                  // open elements of a left-out subtree
    bool sawRoot = false;
    ImportVolume* volume = nullptr;
    std::string* mediaText = nullptr;

    int Line() const { return xmlSAX2GetLineNumber(context); }
    void Refuse(Problem code, const std::string& english, const std::string& slovak) {
        if (!refusal) refusal.emplace(file, Place::Line(Line()), code, english, slovak);
        xmlStopParser(context);
    }
};

std::string_view Text(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// SAX2's attributes: five pointers each, the value between the 4th and 5th.
std::string_view Attribute(int count, const xmlChar** attributes, const char* name) {
    for (int k = 0; k < count; ++k) {
        const xmlChar** attribute = attributes + 5 * k;
        if (std::strcmp(reinterpret_cast<const char*>(attribute[0]), name) == 0)
            return std::string_view(reinterpret_cast<const char*>(attribute[3]), size_t(attribute[4] - attribute[3]));
    }
    return {};
}

void OnStart(void* state, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**,
             int attributeCount, int, const xmlChar** attributes) {
    CdCatParse& p = *static_cast<CdCatParse*>(state);
    const int depth = p.depth++;
    if (p.skipped > 0) {
        ++p.skipped;
        return;
    }
    const std::string_view name = Text(localName);
    if (depth == 0) {
        if (name != "catalog")
            p.Refuse(Problem::NotCdCat, "not a CdCat catalogue: the root element is <" + std::string(name) + ">",
                     "nie je katalógom programu CdCat: koreňový prvok je <" + std::string(name) + ">");
        p.sawRoot = true;
        return;
    }
    const Open context = p.open.empty() ? Open::Other : p.open.back();
    auto attribute = [&](const char* key) { return Attribute(attributeCount, attributes, key); };

    if (name == "media") {
        if (p.volume) {
            p.Refuse(Problem::Structure, "a <media> inside another <media>", "prvok <media> vnútri iného prvku <media>");
            return;
        }
        ImportBook& book = p.book;
        book.volumes.emplace_back();
        p.volume = &book.volumes.back();
        // As many entries as the volume before, to start with.
        const size_t expected = book.volumes.size() > 1 ? book.volumes[book.volumes.size() - 2].entries.size() : 0;
        p.volume->entries.reserve(expected);
        if (book.volumes.size() > 1) p.volume->pathText.reserve(book.volumes[book.volumes.size() - 2].pathText.size());
        p.volume->name = attribute("name");
        p.volume->place = Place::Line(p.Line());
        const std::string_view time = attribute("time");
        if (!time.empty() && !ParseCdCatTime(time, p.volume->catalogued)) {
            p.Refuse(Problem::BadTime, "the media time \"" + std::string(time) + "\" is not a time",
                     "čas média „" + std::string(time) + "“ sa nedá prečítať");
            return;
        }
        p.open.push_back(Open::Media);
    } else if (name == "directory" || name == "file") {
        if (!p.volume) {
            p.Refuse(Problem::Structure, "<" + std::string(name) + "> outside a <media>",
                     "prvok <" + std::string(name) + "> mimo prvku <media>");
            return;
        }
        if (context == Open::File) {
            p.Refuse(Problem::Structure, "<" + std::string(name) + "> inside a <file>",
                     "prvok <" + std::string(name) + "> vnútri prvku <file>");
            return;
        }
        const std::string_view entryName = attribute("name");
        if (entryName.empty()) {
            p.Refuse(Problem::MissingValue, "<" + std::string(name) + "> without a name",
                     "prvok <" + std::string(name) + "> bez mena");
            return;
        }
        ImportEntry entry;
        entry.folder = name == "directory";
        const std::string_view time = attribute("time");
        if (!time.empty() && !ParseCdCatTime(time, entry.modified)) {
            p.Refuse(Problem::BadTime,
                     "the time \"" + std::string(time) + "\" of " + std::string(entryName) + " is not a time",
                     "čas „" + std::string(time) + "“ položky " + std::string(entryName) + " sa nedá prečítať");
            return;
        }
        if (!entry.folder) {
            const std::string_view size = attribute("size");
            const std::optional<int64_t> bytes = ParseSize(size);
            if (!bytes) {
                p.Refuse(Problem::BadSize,
                         "the size \"" + std::string(size) + "\" of " + std::string(entryName) + " is not a size",
                         "veľkosť „" + std::string(size) + "“ položky " + std::string(entryName) +
                             " sa nedá prečítať");
                return;
            }
            entry.size = *bytes;
        }
        const bool folder = entry.folder;
        ImportEntry& added = p.volume->AddEntry({p.folder, entryName});
        added.folder = entry.folder;
        added.size = entry.size;
        added.modified = entry.modified;
        p.open.push_back(folder ? Open::Directory : Open::File);
        if (folder) {
            p.folderStart.push_back(p.folder.size());
            p.folder.append(entryName).push_back('\\');
        }
    } else if ((name == "comment" || name == "borrow") && context == Open::Media) {
        p.mediaText = name == "comment" ? &p.volume->comment : &p.volume->borrower;
        p.mediaText->clear();
        p.open.push_back(Open::MediaText);
    } else if (const char* kind = LeftOutKind(name)) {
        // Its content is no entry: skipped whole.
        ++p.book.leftOut[kind];
        p.skipped = 1;
    } else {
        p.open.push_back(Open::Other);
    }
}

void OnEnd(void* state, const xmlChar*, const xmlChar*, const xmlChar*) {
    CdCatParse& p = *static_cast<CdCatParse*>(state);
    --p.depth;
    if (p.skipped > 0) {
        --p.skipped;
        return;
    }
    if (p.open.empty()) return;  // the root
    const Open closed = p.open.back();
    p.open.pop_back();
    if (closed == Open::Directory) {
        p.folder.resize(p.folderStart.back());
        p.folderStart.pop_back();
    } else if (closed == Open::Media) {
        if (p.options.volumeRead) {
            try {
                p.options.volumeRead(*p.volume);
            } catch (...) {
                p.failure = std::current_exception();
                xmlStopParser(p.context);
            }
        }
        p.volume = nullptr;
    } else if (closed == Open::MediaText) {
        if (p.volume && p.mediaText == &p.volume->borrower) p.volume->borrower = Trim(p.volume->borrower);
        p.mediaText = nullptr;
    }
}

void OnText(void* state, const xmlChar* text, int length) {
    CdCatParse& p = *static_cast<CdCatParse*>(state);
    if (p.skipped == 0 && p.mediaText && !p.open.empty() && p.open.back() == Open::MediaText)
        p.mediaText->append(reinterpret_cast<const char*>(text), size_t(length));
}

}  // namespace

ImportBook ReadCdCat(const std::string& file, const ReadOptions& options) {
    RequireOpenable(file);
    ImportBook book;
    book.format = "CdCat";
    book.approximateSizes = true;
    // Declared after the book, so that on a refusal it speaks before the
    // volumes told of are destroyed.
    struct TellDropped {
        const ReadOptions& options;
        bool read = false;
        ~TellDropped() {
            if (!read && options.volumesDropped) options.volumesDropped();
        }
    } tellDropped{options};

    Inflater inflater(file);
    std::string_view chunk;
    const bool any = inflater.Next(chunk);
    if (any && chunk.substr(0, kEncryptedMark.size()) == kEncryptedMark)
        throw ImportRefusal(file, {}, Problem::Encrypted,
                            "the catalogue is encrypted (CdCat's password protection); decrypt it in CdCat first",
                            "katalóg je zašifrovaný heslom programu CdCat; najprv ho v CdCat dešifrujte");

    const XmlErrorCapture errors;
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = OnStart;
    sax.endElementNs = OnEnd;
    sax.characters = OnText;
    sax.cdataBlock = OnText;
    sax.ignorableWhitespace = OnText;
    CdCatParse parse(file, book, options);
    // The parser is made with the first bytes (they show the encoding); the
    // rest is parsed as it comes, so that a refusal names the line reached.
    const size_t head = any ? std::min<size_t>(chunk.size(), 4) : 0;
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> context(
        xmlCreatePushParserCtxt(&sax, &parse, any ? chunk.data() : nullptr, int(head), file.c_str()),
        xmlFreeParserCtxt);
    if (!context) throw DamagedXml(file, errors, 0);
    parse.context = context.get();
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_HUGE);

    auto stopped = [&] { return parse.refusal || parse.failure || errors.Any() || !context->wellFormed; };
    if (chunk.size() > head) xmlParseChunk(context.get(), chunk.data() + head, int(chunk.size() - head), 0);
    while (any && !stopped() && inflater.Next(chunk))
        xmlParseChunk(context.get(), chunk.data(), int(chunk.size()), 0);
    if (parse.failure) std::rethrow_exception(parse.failure);
    if (parse.refusal) throw *parse.refusal;
    if (!stopped()) {
        if (inflater.Cut())
            throw ImportRefusal(file, Place::Line(parse.Line()), Problem::Damaged,
                                "damaged or cut short: the compressed data ends early",
                                "súbor je poškodený alebo neúplný: komprimované údaje sa predčasne končia");
        if (const std::string damaged = inflater.Error(); !damaged.empty())
            throw ImportRefusal(file, Place::Line(parse.Line()), Problem::Damaged,
                                "damaged or cut short: the compressed data: " + damaged,
                                "súbor je poškodený alebo neúplný: komprimované údaje: " + damaged);
        xmlParseChunk(context.get(), nullptr, 0, 1);
        if (parse.failure) std::rethrow_exception(parse.failure);
        if (parse.refusal) throw *parse.refusal;
    }
    if (errors.Any() || !context->wellFormed) throw DamagedXml(file, errors, parse.Line());
    if (!parse.sawRoot)
        throw ImportRefusal(file, {}, Problem::NotCdCat, "not a CdCat catalogue: no <catalog> element",
                            "nie je katalógom programu CdCat: nemá prvok <catalog>");
    tellDropped.read = true;
    return book;
}

}  // namespace mavora::import
