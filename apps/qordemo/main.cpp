// A small engine program: exercises what the engine has so far and prints what
// it did. It grows with the engine until the game itself takes its place.
#include <cstdio>

#include "xbase/XDebug.h"

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::printf("qordemo: engine base library loaded\n");
    return 0;
}
