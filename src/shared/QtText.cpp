/*
 * Converts between CP1250 bytes and QString by way of UTF-8, and builds the sans-serif font and
 * the window titles the windows use.
 */
#include "shared/QtText.h"

#include <QFontDatabase>

#include "shared/Cp1250.h"

namespace mavora {

QString ToQString(std::string_view cp1250) {
    return QString::fromStdString(Cp1250ToUtf8(cp1250));
}

std::string FromQString(const QString& text) {
    return Utf8ToCp1250(text.toStdString());
}

QFont SansSerifFont(int pixelSize, bool bold) {
    // Starts from the desktop's general font, so only the size and the weight are set here.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QString WindowCaption(const QString& caption) {
    return caption.isEmpty() ? QStringLiteral(" ") : caption;
}

}  // namespace mavora
