#include "intake/AreaChooser.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>

namespace mavora {

void SetUpAreaChooser(QComboBox* chooser) {
    chooser->setMaxVisibleItems(8);
    // Styles that open the list around the chosen entry show every row;
    // the chooser drops down eight.
    chooser->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // The list would otherwise size its icons by the style's list-view metric
    // (24 px under Fusion), and a theme icon that has no picture that large
    // (the hard disk's) keeps its own 16 px and leaves its row shorter than the
    // rest, so the entry looks cut off. The chooser's own icon size gives
    // every row the same height.
    chooser->view()->setIconSize(chooser->iconSize());
}

void FillAreaChooser(QComboBox* chooser, const std::vector<Volume>& areas) {
    const QString chosen = chooser->currentData().toString();
    chooser->clear();
    const std::string home = DefaultHomeFolder();
    for (const Volume& v : areas) {
        const QString path = QString::fromStdString(v.path);
        QStyle::StandardPixmap icon = QStyle::SP_DriveHDIcon;
        if (v.path == home) icon = QStyle::SP_DirHomeIcon;
        else if (v.path != "/") icon = QStyle::SP_DriveCDIcon;
        chooser->addItem(chooser->style()->standardIcon(icon), QString::fromStdString(v.shownText), path);
    }
    const int again = chooser->findData(chosen);
    chooser->setCurrentIndex(again >= 0 ? again : (chooser->count() ? 0 : -1));
}

}  // namespace mavora
