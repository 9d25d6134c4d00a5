// pobcompile <image folder> <output folder>: compiles every "*.tga" image
// of the folder (square, 32-bit, at most 256 pixels across) into a
// compiled shape file of the output folder. A name holding "Scale" and a
// number ("StemScale2") compiles at that scale into the stem's file.
#include <cstdio>
#include <string>
#include <vector>

#include "pobcompile/PobCompile.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: pobcompile <image folder> <output folder>\n");
        return 2;
    }
    std::vector<std::string> errors;
    const int32_t nFailed = PobCompileFolder(argv[1], argv[2], &errors);
    for (const std::string& e : errors)
        std::fprintf(stderr, "pobcompile: %s\n", e.c_str());
    return nFailed == 0 ? 0 : 1;
}
