/*
 * Holds one installed Prompts pointer; Current hands it out, or else a QtPrompts built on first
 * use.
 */
#include "shared/Prompts.h"

#include "shared/QtPrompts.h"

namespace mavora {
namespace {

Prompts* g_installed = nullptr;

}  // namespace

Prompts& Prompts::Current() {
    if (g_installed) return *g_installed;
    static QtPrompts real;
    return real;
}

void Prompts::Install(Prompts* p) {
    g_installed = p;
}

}  // namespace mavora
