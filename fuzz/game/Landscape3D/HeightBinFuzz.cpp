// Feeds arbitrary bytes to the level and fort height-file readers. The
// first byte chooses the reader (level, left fort, right fort) and whether
// the rest is taken as it is or tiled to the reader's exact size shifted by
// the second byte (so that whole-size files are reached as well as short
// and long ones). A file is taken exactly when its size is the reader's;
// any other leaves its columns zero-filled; taken heights are either 0 or
// above the back layer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeBinFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static std::unique_ptr<Landscape3D> s_pLand = [] {
        auto p = std::make_unique<Landscape3D>();
        p->SetWorldPerPixel(0.5f);
        p->Build(768.0f, 384.0f, 150.0f, false);
        return p;
    }();
    if (nSize < 2 || nSize > 0xFFFFFF)
        return 0;
    Landscape3D& rLand = *s_pLand;
    const uint32_t uKind = pData[0] % 3;
    const bool bTiled = (pData[0] & 0x80) != 0;
    const uint32_t uExact = uKind == 0 ? LandscapeBin::kLevelBytes : LandscapeBin::kFortBytes;
    // The file's bytes, in a block of exactly their size, so that a read
    // past them is caught. A tiled file's block is kept for the next input
    // of the same size: a fresh block of a level file's size a run cost more
    // than the reader itself.
    static std::unique_ptr<uint8_t[]> s_pTiled;
    static size_t s_nTiled = 0;
    std::unique_ptr<uint8_t[]> pShort;
    const uint8_t* pFile = nullptr;
    size_t uSize = nSize - 2;
    if (!bTiled)
    {
        pShort.reset(new uint8_t[uSize]);
        std::memcpy(pShort.get(), pData + 2, uSize);
        pFile = pShort.get();
    }
    else
    {
        // Tiled in doubling blocks (the filled part is whole copies of the
        // bytes): a byte at a time, tiling took most of this program's time.
        uSize = static_cast<size_t>(static_cast<int64_t>(uExact) + static_cast<int8_t>(pData[1]));
        if (!s_pTiled || s_nTiled != uSize)
        {
            s_pTiled.reset(new uint8_t[uSize]);
            s_nTiled = uSize;
        }
        uint8_t* pTiled = s_pTiled.get();
        const size_t nPattern = nSize - 2;
        if (nPattern == 0)
            std::memset(pTiled, 0, uSize);
        else
        {
            size_t nDone = std::min(nPattern, uSize);
            std::memcpy(pTiled, pData + 2, nDone);
            while (nDone < uSize)
            {
                const size_t n = std::min(nDone, uSize - nDone);
                std::memcpy(pTiled + nDone, pTiled, n);
                nDone += n;
            }
        }
        pFile = pTiled;
    }
    const bool bOk = uKind == 0 ? LandscapeBin::LoadLevelBinData(rLand, pFile, static_cast<uint32_t>(uSize))
                                : LandscapeBin::LoadFortBinData(rLand, pFile, static_cast<uint32_t>(uSize), uKind == 1);
    if (bOk != (uSize == uExact))
        std::abort();
    const int32_t x0 = uKind == 2 ? Landscape3D::kMapWidth / 2 : 0;
    const int32_t x1 = uKind == 0 ? Landscape3D::kMapWidth : x0 + Landscape3D::kMapWidth / 2;
    for (int32_t row = 0; row < Landscape3D::kMapHeight; row += 7)
        for (int32_t x = x0; x < x1; x += 5)
        {
            const uint16_t uFront = rLand.FrontAt(x, row), uBack = rLand.BackAt(x, row);
            if (!bOk && (uFront != 0 || uBack != 0))
                std::abort();
            if (bOk && ((uFront != 0 && uFront <= Landscape3D::kLevelBackValue) ||
                        uBack != Landscape3D::kLevelBackValue))
                std::abort();
        }
    return 0;
}
