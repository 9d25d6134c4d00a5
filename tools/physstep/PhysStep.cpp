// Steps a world of circles, boxes and links read from a text file and
// prints the physics state hash after every step, one line a step:
//     physstep scene.txt
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "physstep/PhysStepScene.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: physstep SCENE\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file)
    {
        std::fprintf(stderr, "physstep: cannot open %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (text.str().size() > (1u << 20))
    {
        std::fprintf(stderr, "physstep: %s is larger than 1 MiB\n", argv[1]);
        return 1;
    }
    PhysStepScene scene;
    std::string error;
    if (!scene.Parse(text.str(), error))
    {
        std::fprintf(stderr, "physstep: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::vector<uint64_t> hashes = RunPhysStepScene(scene);
    for (size_t i = 0; i < hashes.size(); ++i)
        std::printf("%zu %016" PRIx64 "\n", i + 1, hashes[i]);
    return 0;
}
