// The boot movie: the studio's logo, a short clip the boot movie screen
// plays when movies are on; and the how-to-play pages' clips, one for each
// movie their table names, each a field of its own shade with a bar
// crossing it. It is written as uncompressed 4:2:0 frames with
// their stream header (the "YUV4MPEG2" form), which the movie decoder
// recognises by its content; the name carries the extension the movie back
// end adds to every movie name.
#include <cstdint>
#include <string>
#include <vector>

#include "grubs/frontend/HowToPlayTables.h"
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
// A how-to-play clip: a field of the clip's shade and a light bar that
// sweeps across it.
std::string PageMovie(uint32_t uShade)
{
    std::string s = "YUV4MPEG2 W" + std::to_string(kWidth) + " H" + std::to_string(kHeight) + " F" +
                    std::to_string(kFramesPerSecond) + ":1 Ip A1:1 C420jpeg\n";
    const char cField = static_cast<char>(40 + (uShade * 23) % 120);
    for (uint32_t f = 0; f < kFrames; ++f)
    {
        s += "FRAME\n";
        const uint32_t uBar = kWidth * f / kFrames;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                s += x >= uBar && x < uBar + 6 ? static_cast<char>(230) : cField;
        s.append(static_cast<size_t>(kWidth / 2) * (kHeight / 2), static_cast<char>(100 + uShade * 9));
        s.append(static_cast<size_t>(kWidth / 2) * (kHeight / 2), static_cast<char>(160 - uShade * 7));
    }
    return s;
}

// The movies of the how-to-play pages, in table order, each once.
std::vector<std::string> PageMovieNames()
{
    std::vector<std::string> names;
    for (uint32_t s = 0; s < HowToPlay::GetSectionCount(); ++s)
        for (uint32_t p = 0; p < HowToPlay::GetPageCount(s); ++p)
        {
            const HowToPlay::Page* pPage = HowToPlay::GetPage(s, p);
            if (pPage->eKind != HowToPlay::kMedia_Movies)
                continue;
            for (uint32_t m = 0; m < HowToPlay::GetMediaCount(*pPage); ++m)
                names.push_back(pPage->apszMedia[m]);
        }
    return names;
}

std::string MoviePath(const std::string& name)
{
    return "DataPC/Movies/" + name + ".wmv";
}
} // namespace

std::vector<std::string> MoviePaths()
{
    std::vector<std::string> paths = {kLogoPath};
    for (const std::string& name : PageMovieNames())
        paths.push_back(MoviePath(name));
    return paths;
}

bool WriteMovies(Context& context)
{
    const std::string movie = LogoMovie();
    bool bDone = context.WriteBytes(kLogoPath, movie.data(), movie.size());
    uint32_t uShade = 0;
    for (const std::string& name : PageMovieNames())
    {
        const std::string clip = PageMovie(uShade++);
        bDone = context.WriteBytes(MoviePath(name), clip.data(), clip.size()) && bDone;
    }
    return bDone;
}
} // namespace DataGen
