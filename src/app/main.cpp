#include "app/Program.h"

int main(int argc, char** argv)
{
    return mavora::RunProgram(argc, argv);
}
