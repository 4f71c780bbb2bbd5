/*
 * Answers --help and --version on standard output and exits with 0 before any application object
 * is made. Any other arguments, including those options given beside others, go to RunProgram,
 * whose result becomes the exit code.
 */
#include <iostream>
#include <string_view>

#include "app/Program.h"
#include "shared/ProgramInfo.h"

int main(int argc, char** argv)
{
    // Answered before any window exists, so that help2man can read them
    // without a display.
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::cout << "Usage: mavora\n"
                     "Mavora keeps a catalogue of data discs: put in a CD or DVD, or pick any folder,\n"
                     "and it stores the disc's name, a note and the complete list of its files, to\n"
                     "browse, search, lend and export. Its windows are in Slovak.\n"
                     "\n"
                     "Options:\n"
                     "  --help     display this help and exit\n"
                     "  --version  output version information and exit\n";
        return 0;
    }
    // Only a lone argument counts, so "mavora --version x" starts the program instead.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "mavora " << mavora::FileVersionText(mavora::ProgramFile()) << '\n';
        return 0;
    }
    return mavora::RunProgram(argc, argv);
}
