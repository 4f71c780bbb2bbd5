#pragma once
// What the two XML readers (CdCat, WhereIsIt) share around libxml2: the file
// is opened by us first, so that a missing one is refused in our words, and
// libxml2's own messages are caught for the refusal instead of being printed
// on stderr behind the user's back.
#include <libxml/xmlerror.h>

#include <string>

#include "import/ImportModel.h"

namespace mavora::import {

// For its lifetime, every message libxml2 raises on this thread comes here;
// the first error is kept (the later ones follow from it).
class XmlErrorCapture {
public:
    XmlErrorCapture();
    ~XmlErrorCapture();
    XmlErrorCapture(const XmlErrorCapture&) = delete;
    XmlErrorCapture& operator=(const XmlErrorCapture&) = delete;

    bool Any() const { return !m_message.empty(); }
    const std::string& Message() const { return m_message; }
    int Line() const { return m_line; }

private:
    static void Collect(void* self, xmlErrorPtr error);

    std::string m_message;
    int m_line = 0;
    xmlStructuredErrorFunc m_previous;
    void* m_previousContext;
};

// Throws the refusal "cannot be opened" when file cannot be opened for reading.
void RequireOpenable(const std::string& file);

// The refusal of XML that could not be read to its end: libxml2's first
// error and its line, or, when it said nothing, lastLine (0: no place).
ImportRefusal DamagedXml(const std::string& file, const XmlErrorCapture& errors, int lastLine);

}  // namespace mavora::import
