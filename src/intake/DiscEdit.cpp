/*
 * Decides when the edit dialog may change movie flags, and writes the dialog's name, note and flag
 * result into the current record.
 */
#include "intake/DiscEdit.h"

#include "catalogue/Catalogue.h"
#include "lending/MovieFlags.h"

namespace mavora {

bool MovieFlagsEditable(std::string_view movFlag, std::string_view storedNote) {
    if (movFlag != kNotMovieMarker) return true;
    return storedNote.find("film") != std::string_view::npos;
}

void StoreDiscEdit(ResultSet& query, std::optional<std::string_view> name, std::optional<std::string_view> note) {
    if (name || note) {
        query.Edit();
        if (name) query.SetText(kNAZOV_CD, *name);
        if (note) query.SetText(kPOZNAMKA, *note);
    }
    // This also posts when only ApplyMovieFlags changed the record, because that function leaves
    // the record in editing without posting it.
    if (query.Modified()) query.Post();
}

void ApplyMovieFlags(ResultSet& query, std::string_view flagResult, bool hasOtherFlag) {
    RequireSoundFlagResult(flagResult);
    const SplitFlags split = SplitFlagString(flagResult);
    query.Edit();
    query.SetText(kMOV_FLAG, split.movFlag);
    if (hasOtherFlag) query.SetText(kINE_F, split.ineF);
}

}  // namespace mavora
