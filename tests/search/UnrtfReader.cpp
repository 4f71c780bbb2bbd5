/*
 * Reads an RTF file back through the external unrtf program for the tests. Run executes a shell
 * command through a pipe and collects its output; Quoted makes a path safe to put in that command.
 * For the HTML reading, the text between the body tags is cut at each line break, tags are
 * dropped, entities are turned into UTF-8, and blanks are folded. The plain-text reading skips
 * unrtf's heading and folds blanks on each line.
 */
#include "UnrtfReader.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

namespace mavora::testing {
namespace {

std::string Run(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
    std::string out;
    char buffer[65536];
    // Output is read in 64 KiB chunks until fread returns nothing.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    // A nonzero status from pclose, such as unrtf failing on the file, becomes an exception. The
    // partial output is discarded.
    if (::pclose(pipe) != 0) throw std::runtime_error(command + " failed");
    return out;
}

std::string Quoted(const std::filesystem::path& path) {
    std::string quoted = "'";
    // Each single quote becomes '\'' inside a single-quoted word. This closes the quote, adds an
    // escaped quote and reopens it, so no path character is interpreted by the shell.
    for (char c : path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void AppendUtf8(std::string& out, char32_t c) {
    // Standard UTF-8 encoding by range. For example, é (0xE9) is below 0x800 and becomes 0xC0|3 =
    // 0xC3 followed by 0x80|0x29 = 0xA9.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The named entities unrtf writes, from its own configuration: a line with
// a code point followed by a line with the entity.
const std::map<std::string, char32_t>& NamedEntities() {
    // The map is built once, on first use. If the configuration file cannot be opened, it holds
    // only the entry added below.
    static const std::map<std::string, char32_t> entities = [] {
        std::map<std::string, char32_t> names;
        std::ifstream conf("/usr/share/unrtf/html.conf");
        std::string line, previous;
        while (std::getline(conf, line)) {
            const size_t amp = line.find('&');
            // A line containing '&' is paired with the line before it only when that earlier line
            // is made of digits alone. The key runs from the ampersand to the end of the line.
            if (amp != std::string::npos && !previous.empty() &&
                previous.find_first_not_of("0123456789") == std::string::npos) {
                names[line.substr(amp)] = char32_t(std::stoul(previous));
            }
            previous = line;
        }
        // A non-breaking space maps to a plain blank so that FoldBlanks folds it together with
        // ordinary blanks.
        names["&nbsp;"] = U' ';
        return names;
    }();
    return entities;
}

std::string HtmlToText(const std::string& html) {
    std::string out;
    for (size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            const size_t end = html.find('>', i);
            // A tag with no closing bracket consumes the rest of the input.
            i = end == std::string::npos ? html.size() : end + 1;
        } else if (html[i] == '&') {
            const size_t end = html.find(';', i);
            const std::string entity = html.substr(i, end - i + 1);
            if (entity.size() > 3 && entity[1] == '#') {
                // stoul stops at the ';', so "&#269;" yields 269 and appends č as 0xC4 0x8D.
                AppendUtf8(out, char32_t(std::stoul(entity.substr(2))));
            } else {
                const auto found = NamedEntities().find(entity);
                // Any named entity missing from the table stops the test with an exception instead
                // of losing a letter silently.
                if (found == NamedEntities().end()) throw std::runtime_error("unknown entity " + entity);
                AppendUtf8(out, found->second);
            }
            i = end + 1;
        } else {
            // Line breaks inside a paragraph count as blanks, because lines are separated only at
            // <br>.
            out += html[i] == '\n' ? ' ' : html[i];
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string FoldBlanks(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t';
        if (blank) {
            // A blank is written only after a non-blank character, so leading blanks vanish and a
            // run of blanks becomes one. For example, "  a \t b " gives "a b " before the trailing
            // blank is trimmed.
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::vector<std::string> UnrtfHtmlLines(const std::filesystem::path& rtf) {
    const std::string html = Run("unrtf --html " + Quoted(rtf) + " 2>/dev/null");
    const size_t body = html.find("<body>");
    const size_t end = html.rfind("</body>");
    if (body == std::string::npos || end == std::string::npos) throw std::runtime_error("no body: " + html);
    // The offset 6 is the length of "<body>". rfind takes the last closing tag, so the whole body
    // is kept.
    const std::string text = html.substr(body + 6, end - body - 6);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t br; (br = text.find("<br>", start)) != std::string::npos; start = br + 4)
        lines.push_back(FoldBlanks(HtmlToText(text.substr(start, br - start))));
    const std::string rest = FoldBlanks(HtmlToText(text.substr(start)));
    // Only the text after the last <br> is dropped when it is empty, so a trailing break adds no
    // extra line.
    if (!rest.empty()) lines.push_back(rest);
    return lines;
}

std::vector<std::string> UnrtfTextLines(const std::filesystem::path& rtf) {
    const std::string text = Run("unrtf --quiet --text " + Quoted(rtf) + " 2>/dev/null");
    const std::string rule = "-----------------\n";
    // unrtf's text output opens with a heading that ends in a rule of dashes. The document lines
    // start after it.
    const size_t body = text.find(rule);
    if (body == std::string::npos) throw std::runtime_error("no body: " + text);
    std::vector<std::string> lines;
    size_t start = body + rule.size();
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(FoldBlanks(text.substr(start, nl - start)));
    // A final line without a newline is still returned.
    if (start < text.size()) lines.push_back(FoldBlanks(text.substr(start)));
    return lines;
}

}  // namespace mavora::testing
