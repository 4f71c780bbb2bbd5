/*
 * Routes libxml2's structured errors into an XmlErrorCapture for as long as it lives, checks that
 * a file can be opened before any parsing, and builds the refusal for XML that stopped short from
 * the first captured error and its line.
 */
#include "import/XmlErrors.h"

#include <libxml/globals.h>

#include <cstdio>

#include "import/ImportText.h"

namespace mavora::import {

// The handler already in place is saved before Collect is installed, so the destructor can put it
// back and captures can nest.
XmlErrorCapture::XmlErrorCapture() : m_previous(xmlStructuredError), m_previousContext(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(this, &XmlErrorCapture::Collect);
}

XmlErrorCapture::~XmlErrorCapture() { xmlSetStructuredErrorFunc(m_previousContext, m_previous); }

void XmlErrorCapture::Collect(void* self, xmlErrorPtr error) {
    auto* capture = static_cast<XmlErrorCapture*>(self);
    // Warnings are ignored, and once a message is kept every later error is dropped.
    if (error == nullptr || error->level < XML_ERR_ERROR || capture->Any()) return;
    std::string message = error->message ? error->message : "unreadable XML";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    capture->m_message = message.empty() ? "unreadable XML" : message;
    capture->m_line = error->line;
}

void RequireOpenable(const std::string& file) {
    if (FILE* in = std::fopen(file.c_str(), "rb")) {
        std::fclose(in);
        return;
    }
    throw CannotOpen(file);
}

ImportRefusal DamagedXml(const std::string& file, const XmlErrorCapture& errors, int lastLine) {
    // A line of 0 from libxml2 means it gave none, so lastLine is used instead; 0 there too gives
    // a refusal with no place.
    const int line = errors.Line() > 0 ? errors.Line() : lastLine;
    const Place place = line > 0 ? Place::Line(line) : Place{};
    if (!errors.Any())
        return ImportRefusal(file, place, Problem::Damaged, "the XML cannot be read to its end (damaged or cut short)",
                             "XML sa nedá prečítať do konca (súbor je poškodený alebo neúplný)");
    return ImportRefusal(file, place, Problem::Damaged, "damaged or cut short: " + errors.Message(),
                         "súbor je poškodený alebo neúplný: " + errors.Message());
}

}  // namespace mavora::import
