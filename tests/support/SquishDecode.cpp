// Decodes DXT1 or DXT5 blocks with libsquish into RGBA bytes, so that tests
// can check block-compressed images made elsewhere. It runs as its own
// program because the compressor the engine links carries an incompatible
// copy of libsquish's classes: the two cannot share a process.
//
//   squish_decode dxt1|dxt5 <width> <height> <blocks file> <rgba file>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <squish.h>

int main(int argc, char** argv)
{
    if (argc != 6)
    {
        std::fprintf(stderr, "usage: squish_decode dxt1|dxt5 <width> <height> <blocks> <rgba>\n");
        return 2;
    }
    const bool bDxt1 = std::strcmp(argv[1], "dxt1") == 0;
    if (!bDxt1 && std::strcmp(argv[1], "dxt5") != 0)
    {
        std::fprintf(stderr, "squish_decode: unknown format %s\n", argv[1]);
        return 2;
    }
    const long nWidth = std::strtol(argv[2], nullptr, 10), nHeight = std::strtol(argv[3], nullptr, 10);
    if (nWidth <= 0 || nHeight <= 0 || nWidth > 16384 || nHeight > 16384)
    {
        std::fprintf(stderr, "squish_decode: bad size %s x %s\n", argv[2], argv[3]);
        return 2;
    }
    const int flags = bDxt1 ? squish::kDxt1 : squish::kDxt5;
    std::ifstream in(argv[4], std::ios::binary);
    const std::vector<unsigned char> blocks((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t nNeeded = static_cast<size_t>(squish::GetStorageRequirements(static_cast<int>(nWidth),
                                                                              static_cast<int>(nHeight), flags));
    if (blocks.size() < nNeeded)
    {
        std::fprintf(stderr, "squish_decode: %zu bytes of blocks, %zu needed\n", blocks.size(), nNeeded);
        return 1;
    }
    std::vector<unsigned char> rgba(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 4);
    squish::DecompressImage(rgba.data(), static_cast<int>(nWidth), static_cast<int>(nHeight), blocks.data(), flags);
    std::ofstream out(argv[5], std::ios::binary);
    out.write(reinterpret_cast<const char*>(rgba.data()), static_cast<std::streamsize>(rgba.size()));
    return out ? 0 : 1;
}
