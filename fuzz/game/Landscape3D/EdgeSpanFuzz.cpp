// Feeds arbitrary bytes to the edge span readers. The first byte chooses
// the file kind: runs and elements (".spn"), or heights (".alp") for an
// array built from an image whose size the next two bytes give. A file that
// is taken must answer every query inside its tables, write back to the
// bytes it was read from, and give heights in 0..1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "grubs/Landscape3D/EdgeSpanArray.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static std::unique_ptr<EdgeSpanArray> s_pArray = std::make_unique<EdgeSpanArray>();
    if (nSize < 3 || nSize > 0xFFFFFF)
        return 0;
    EdgeSpanArray& rArray = *s_pArray;
    const uint8_t* pFile = pData + 3;
    const uint32_t uSize = static_cast<uint32_t>(nSize - 3);
    if ((pData[0] & 1) == 0)
    {
        if (!rArray.LoadSpansData(pFile, uSize))
        {
            if (rArray.GetNumLines() != 0 || rArray.GetNumNodes() != 0)
                std::abort();
            return 0;
        }
        const std::vector<uint8_t> written = rArray.EncodeSpans();
        if (written.size() > uSize || !std::equal(written.begin() + 2, written.end(), pFile + 2))
            std::abort();
        for (uint32_t x = 0; x < rArray.GetNumLines(); x += 1 + pData[1] % 7)
            for (uint32_t y = 0; y < rArray.GetMaxLineLength() + 2u; y += 1 + pData[2] % 11)
            {
                const int32_t n = rArray.GetNodeAt(x, y);
                if (n < 0)
                    continue;
                uint32_t s = 0, e = 0, el = 0;
                bool b = false;
                if (!rArray.GetNodeInfo(static_cast<uint32_t>(n), &s, &e, &el, &b) || s > y ||
                    el >= rArray.GetNumElements())
                    std::abort();
                int32_t cx = 0, cy = 0;
                rArray.GetElementCentre(el, &cx, &cy);
            }
        if (rArray.GetNumLines() * static_cast<uint32_t>(rArray.GetMaxLineLength()) <= 64u * 64u)
        {
            std::vector<uint16_t> map(static_cast<size_t>(rArray.GetNumLines()) * rArray.GetMaxLineLength());
            for (size_t i = 0; i < map.size(); ++i)
                map[i] = static_cast<uint16_t>(pFile[i % uSize] & 1);
            rArray.ActivateElements(map.data(), rArray.GetNumLines(), rArray.GetMaxLineLength());
        }
        return 0;
    }
    // Heights over an array of (1 + b1 % 64) x (1 + b2 % 64) pixels.
    const uint32_t w = 1 + pData[1] % 64, h = 1 + pData[2] % 64;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(i % 3);
    if (!rArray.BuildFromPixels(pixels.data(), w, h))
        std::abort();
    if (!rArray.LoadHeightsData(pFile, uSize))
    {
        if (rArray.HasHeights())
            std::abort();
        return 0;
    }
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const float f = rArray.GetHeight(x, y);
            if (!(f >= 0.0f && f <= 1.0f))
                std::abort();
        }
    return 0;
}
