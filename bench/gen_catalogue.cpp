// Writes a synthetic catalogue: gen_catalogue FOLDER DISCS LINES [SEED]
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "CatalogueGenerator.h"

int main(int argc, char** argv) {
    // Fewer than three arguments prints the usage and exits with 2, kept apart from the 1 returned
    // when generation throws.
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FOLDER DISCS LINES_PER_DISC [SEED]\n", argv[0]);
        return 2;
    }
    try {
        // Non-numeric DISCS or LINES become 0 through atoi; SEED is 1 when omitted.
        mavora::bench::GenerateCatalogue(argv[1], {std::atoi(argv[2]), std::atoi(argv[3])},
                                         argc > 4 ? uint32_t(std::strtoul(argv[4], nullptr, 10)) : 1u);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
