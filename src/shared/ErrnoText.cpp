/*
 * Turns an error number into text: Slovak wording for the common file and folder errors listed
 * here, and otherwise the C library's strerror text, which is also the whole English answer.
 */
#include "shared/ErrnoText.h"

#include <cerrno>
#include <cstring>

namespace mavora {
namespace {

// Returns nullptr for any number without a Slovak wording, which tells ErrnoText to fall back to
// strerror.
const char* SlovakErrno(int err) {
    switch (err) {
        case ENOENT: return "súbor alebo priečinok neexistuje";
        case EACCES: return "prístup zamietnutý";
        case EPERM: return "operácia nie je povolená";
        case ENOSPC: return "na disku nie je miesto";
        case EDQUOT: return "prekročená kvóta disku";
        case EROFS: return "disk je len na čítanie";
        case EIO: return "chyba vstupu/výstupu";
        case EISDIR: return "je to priečinok";
        case ENOTDIR: return "nie je to priečinok";
        case EEXIST: return "súbor už existuje";
        case EBUSY: return "zariadenie alebo súbor sa používa";
        case EMFILE: return "program má otvorených priveľa súborov";
        case ENFILE: return "systém má otvorených priveľa súborov";
        case ENAMETOOLONG: return "názov je príliš dlhý";
        case ELOOP: return "priveľa symbolických odkazov";
        case EAGAIN: return "prostriedok je dočasne nedostupný";
        case EINTR: return "operácia bola prerušená";
        case EXDEV: return "odkaz medzi rôznymi súborovými systémami";
        case ENOMEM: return "nedostatok pamäte";
        case EFBIG: return "súbor je príliš veľký";
        default: return nullptr;
    }
}

}  // namespace

// English skips the table. Slovak with an unlisted number, such as ENOTTY, falls through to
// strerror, so both languages always get some text.
std::string ErrnoText(int err, Language language) {
    if (language == Language::Slovak)
        if (const char* slovak = SlovakErrno(err)) return slovak;
    return std::strerror(err);
}

}  // namespace mavora
