#pragma once
// The one crossing between the core's CP1250 bytes and Qt's text, used by
// every window at its edge. Characters that CP1250 lacks become "?".
#include <QFont>
#include <QString>
#include <string>
#include <string_view>

namespace mavora {

QString ToQString(std::string_view cp1250);
std::string FromQString(const QString& text);

// The system's sans-serif font at a pixel size, the stand-in for the
// "MS Sans Serif" n px of the window designs.
QFont SansSerifFont(int pixelSize, bool bold = false);

// The title a window is given for a caption. Qt puts the program's name in
// place of an empty title; a single blank keeps an empty caption empty in
// the title bar.
QString WindowCaption(const QString& caption);

}  // namespace mavora
