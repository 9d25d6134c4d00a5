// Feeds arbitrary bytes to the level and fort height-file readers. The
// first byte chooses the reader (level, left fort, right fort) and whether
// the rest is taken as it is or tiled to the reader's exact size shifted by
// the second byte (so that whole-size files are reached as well as short
// and long ones). A file is taken exactly when its size is the reader's;
// any other leaves its columns zero-filled; taken heights are either 0 or
// above the back layer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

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
    std::vector<uint8_t> bytes(pData + 2, pData + nSize);
    if (bTiled)
    {
        const int32_t nDelta = static_cast<int8_t>(pData[1]);
        std::vector<uint8_t> tiled(static_cast<size_t>(static_cast<int64_t>(uExact) + nDelta));
        for (size_t i = 0; i < tiled.size(); ++i)
            tiled[i] = bytes.empty() ? 0 : bytes[i % bytes.size()];
        bytes.swap(tiled);
    }
    const uint32_t uSize = static_cast<uint32_t>(bytes.size());
    const bool bOk = uKind == 0 ? LandscapeBin::LoadLevelBinData(rLand, bytes.data(), uSize)
                                : LandscapeBin::LoadFortBinData(rLand, bytes.data(), uSize, uKind == 1);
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
