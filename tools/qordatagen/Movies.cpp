// The boot movie: the studio's logo, a short clip the boot movie screen
// plays when movies are on. It is written as uncompressed 4:2:0 frames with
// their stream header (the "YUV4MPEG2" form), which the movie decoder
// recognises by its content; the name carries the extension the movie back
// end adds to every movie name.
#include <cstdint>
#include <string>
#include <vector>

#include "qordatagen/DataGen.h"

namespace DataGen
{
namespace
{
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 36;
constexpr uint32_t kFramesPerSecond = 10;
constexpr uint32_t kFrames = 15;
const char* const kLogoPath = "DataPC/Movies/ZarvikStudioLogo.wmv";

// A dark field on which a light bar grows from the centre, frame by frame.
std::string LogoMovie()
{
    std::string s = "YUV4MPEG2 W" + std::to_string(kWidth) + " H" + std::to_string(kHeight) + " F" +
                    std::to_string(kFramesPerSecond) + ":1 Ip A1:1 C420jpeg\n";
    for (uint32_t f = 0; f < kFrames; ++f)
    {
        s += "FRAME\n";
        const uint32_t uHalf = (kWidth / 2) * (f + 1) / kFrames;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                const bool bBar = y >= kHeight / 3 && y < kHeight * 2 / 3 && x + uHalf >= kWidth / 2 &&
                                  x < kWidth / 2 + uHalf;
                s += static_cast<char>(bBar ? 220 : 24);
            }
        // The chroma planes: the bar and the field share a warm tint.
        s.append(static_cast<size_t>(kWidth / 2) * (kHeight / 2), static_cast<char>(110));
        s.append(static_cast<size_t>(kWidth / 2) * (kHeight / 2), static_cast<char>(150));
    }
    return s;
}
} // namespace

std::vector<std::string> MoviePaths()
{
    return {kLogoPath};
}

bool WriteMovies(Context& context)
{
    const std::string movie = LogoMovie();
    return context.WriteBytes(kLogoPath, movie.data(), movie.size());
}
} // namespace DataGen
