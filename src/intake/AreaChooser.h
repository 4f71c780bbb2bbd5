#pragma once
// The area chooser of the dialogs that walk a disc (the new-disc dialog,
// the comparison with a disc): a combo box of the places ListVolumes gives,
// each with its icon, its shown text and its path (UTF-8) as the item's data.
#include <vector>

#include "intake/Volumes.h"

class QComboBox;

namespace mavora {

// Sets chooser up as the dialogs show it (eight rows dropped down, rows of
// one height) at the given place.
void SetUpAreaChooser(QComboBox* chooser);

// Fills chooser with areas, keeping the chosen one when it is still there,
// else choosing the first.
void FillAreaChooser(QComboBox* chooser, const std::vector<Volume>& areas);

}  // namespace mavora
