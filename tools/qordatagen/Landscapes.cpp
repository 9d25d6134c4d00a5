// The random landscape generator's files: the landscape masks and their
// master file (content templates read through the mask reader and written
// back through the mask writer), and each theme's edge and crust files
// (".spn" runs and ".alp" heights) drawn here from integer rules: cells of
// about 64 pixels with wavy borders, heights rising towards each cell's
// middle.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Landscape3D/EdgeSpanArray.h"
#include "grubs/Landscape3D/LandscapeMask.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"

namespace DataGen
{
namespace
{
constexpr uint32_t kEdgeWidth = 1536;
constexpr uint32_t kEdgeHeight = 768;
constexpr uint32_t kCell = 64;
// Heights are stored at one value per 4 x 4 block.
constexpr uint32_t kHeightFactor = 4;
constexpr const char* c_apszTypes[4] = {"SingleIsland", "DoubleIsland", "WideCavern", "ThreeBarCavern"};
constexpr const char* c_pszMaskFolder = "commondata/Scripts/Masks/";

uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// A triangle wave of the given period and amplitude: wavy cell borders
// without any transcendental function.
int32_t Wave(uint32_t v, uint32_t uPeriod, int32_t nAmplitude)
{
    const int32_t p = static_cast<int32_t>(v % uPeriod);
    const int32_t half = static_cast<int32_t>(uPeriod / 2);
    return (p < half ? p : static_cast<int32_t>(uPeriod) - p) * 2 * nAmplitude / half - nAmplitude;
}

// The edge image of a theme: each pixel's cell colour (low 24 bits) and
// height (top 8 bits). The crust image has the same cells and heights of
// its own.
std::vector<uint32_t> EdgeImage(uint32_t uSeed, bool bCrust)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(kEdgeWidth) * kEdgeHeight);
    for (uint32_t y = 0; y < kEdgeHeight; ++y)
        for (uint32_t x = 0; x < kEdgeWidth; ++x)
        {
            const int32_t wx = static_cast<int32_t>(x) + Wave(y + uSeed, 97, 4);
            const int32_t wy = static_cast<int32_t>(y) + Wave(x + uSeed, 89, 4);
            const uint32_t cx = static_cast<uint32_t>(wx < 0 ? 0 : wx) / kCell;
            const uint32_t cy = static_cast<uint32_t>(wy < 0 ? 0 : wy) / kCell;
            const uint32_t uColour = (Hash(cx * 977u + cy * 131u + uSeed) & 0xFFFF00u) | ((cx + 40 * cy) % 251 + 1);
            // Distance from the cell's middle, in pixels (0 .. 36).
            const int32_t mx = static_cast<int32_t>(cx * kCell + kCell / 2), my = static_cast<int32_t>(cy * kCell + kCell / 2);
            const int32_t dx = wx - mx, dy = wy - my;
            const int32_t d = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy) ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
            int32_t h = 255 - d * 7;
            if (bCrust)
                h = static_cast<int32_t>(Hash(cx + 1000u * cy + uSeed) % 96) + d * 4;
            h = h < 0 ? 0 : (h > 255 ? 255 : h);
            pixels[static_cast<size_t>(y) * kEdgeWidth + x] = uColour | (static_cast<uint32_t>(h) << 24);
        }
    return pixels;
}

// The themes of the theme group template: (name, edge folder).
std::vector<std::pair<std::string, std::string>> Themes(Context& context)
{
    std::vector<std::pair<std::string, std::string>> themes;
    Script::Datum* pGroups = context.LoadContent("groups/Themes.txt");
    if (!pGroups)
        return themes;
    for (int32_t i = 0; i < pGroups->GetCount(); ++i)
    {
        const Script::Datum* pTheme = pGroups->GetChild(i);
        const char* pszPath = nullptr;
        // The folder is read through the "common" root, the data root's
        // "commondata" folder.
        const std::string strRoot = "common:/";
        if (XSUCCEEDED(Script::AsText(pTheme, "Theme.CrustMappedPath", &pszPath)) && pszPath &&
            strRoot.compare(0, strRoot.size(), pszPath, strRoot.size()) == 0)
            themes.push_back({pTheme->GetName().GetText(), "commondata/" + std::string(pszPath + strRoot.size())});
        else
            context.Error("the theme " + std::string(pTheme->GetName().GetText()) +
                          " has no edge folder in the \"common\" root");
    }
    pGroups->Release();
    return themes;
}

// The variants of the master template: per type its mask names.
bool MaskNames(Context& context, std::vector<std::string> aNames[4])
{
    Script::Datum* pMaster = context.LoadContent("masks/Masks.txt");
    if (!pMaster)
        return false;
    for (uint32_t t = 0; t < 4; ++t)
        if (const Script::Datum* pBlock = pMaster->GetChild(c_apszTypes[t]))
            for (int32_t i = 0; i < pBlock->GetCount(); ++i)
                aNames[t].push_back(pBlock->GetChild(i)->GetValue().GetText());
    pMaster->Release();
    return true;
}
} // namespace

std::vector<std::string> LandscapePaths()
{
    // The masks and themes of the content templates, fixed here so that the
    // paths are known before anything is read.
    std::vector<std::string> paths = {std::string(c_pszMaskFolder) + "Masks.txt"};
    for (const char* pszMask : {"Island1", "TwinIslands1", "WideCavern1", "ThreeBars1"})
        paths.push_back(std::string(c_pszMaskFolder) + pszMask + ".txt");
    for (const char* pszFile : {"MeadowSpan.spn", "MeadowSpan.alp", "MeadowCavern.spn", "MeadowCavern.alp",
                                "MeadowCrust.alp"})
        paths.push_back(std::string("commondata/Themes/Meadow/Crust/") + pszFile);
    return paths;
}

bool WriteLandscapes(Context& context)
{
    std::vector<std::string> names[4];
    if (!MaskNames(context, names))
        return false;
    bool bOk = context.WriteText(std::string(c_pszMaskFolder) + "Masks.txt", RandomLandscapeMask::FormatMasterText(names));
    for (const std::vector<std::string>& rNames : names)
        for (const std::string& strName : rNames)
        {
            Script::Datum* pMask = context.LoadContent("masks/" + strName + ".txt");
            if (!pMask)
                return false;
            RandomLandscapeMask mask;
            mask.Read(pMask);
            pMask->Release();
            bOk = context.WriteText(c_pszMaskFolder + strName + ".txt", mask.FormatText()) && bOk;
        }
    uint32_t uSeed = 0;
    for (const auto& [strTheme, strFolder] : Themes(context))
    {
        auto pEdge = std::make_unique<EdgeSpanArray>();
        const std::vector<uint32_t> edge = EdgeImage(uSeed, false);
        const std::vector<uint32_t> crust = EdgeImage(uSeed, true);
        ++uSeed;
        if (!pEdge->BuildFromPixels(edge.data(), kEdgeWidth, kEdgeHeight))
        {
            context.Error("cannot build the edge image of " + strTheme);
            return false;
        }
        const std::vector<uint8_t> spans = pEdge->EncodeSpans(), heights = pEdge->EncodeHeights(kHeightFactor);
        const std::string strBase = strFolder + "/" + strTheme;
        // Islands and caverns share the runs and heights of one image.
        for (const char* pszKind : {"Span", "Cavern"})
        {
            bOk = context.WriteBytes(strBase + pszKind + ".spn", spans.data(), spans.size()) && bOk;
            bOk = context.WriteBytes(strBase + pszKind + ".alp", heights.data(), heights.size()) && bOk;
        }
        if (!pEdge->BuildFromPixels(crust.data(), kEdgeWidth, kEdgeHeight))
            return false;
        const std::vector<uint8_t> crustHeights = pEdge->EncodeHeights(kHeightFactor);
        bOk = context.WriteBytes(strBase + "Crust.alp", crustHeights.data(), crustHeights.size()) && bOk;
    }
    return bOk;
}
} // namespace DataGen
