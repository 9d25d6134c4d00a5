// The weapon panel's pictograms as the generated data root holds them: the
// picture the icon mesh "WeaponsPanelIcons" of the "In-Game" bundle
// samples, read through the engine's archive reader, and a search for one
// pictogram in a drawn frame. For the tests that check a drawn panel shows
// its items' pictures.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XBufferedStream.h"
#include "xctr/XMFImpl.h"
#include "xctr/XObjectList.h"
#include "xrm/XMeshDescriptor.h"
#include "xs/XS_Core.h"
#include "xs/XS_GraphSet.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

struct PanelPictograms
{
    static constexpr int32_t kCell = 64, kCells = 8;
    int32_t nSize = 0;
    std::vector<uint8_t> rgba; // nSize x nSize, top row first

    bool IsEmpty() const { return rgba.empty(); }
    // Pixel (x, y) of icon n's cell, y down from the cell's top.
    const uint8_t* At(uint32_t n, int32_t x, int32_t y) const
    {
        const int32_t px = static_cast<int32_t>(n % kCells) * kCell + x, py = static_cast<int32_t>(n / kCells) * kCell + y;
        return &rgba[(static_cast<size_t>(py) * static_cast<size_t>(nSize) + static_cast<size_t>(px)) * 4];
    }

    // The picture out of the generated root; empty when it cannot be read.
    static PanelPictograms Read(const std::filesystem::path& root)
    {
        QorStartEngineOnce();
        PanelPictograms out;
        IXSerializable* pRoot = nullptr;
        const std::string path = (root / "DataPC/Bundles/In-Game.bdl").string();
        if (QorLoadObjectFile(path.c_str(), &pRoot, nullptr) != S_OK || !pRoot)
            return out;
        if (auto* pList = QorDynamicCast<XObjectList>(pRoot))
            for (uint32_t i = 0; i < pList->GetObjectCount() && out.IsEmpty(); ++i)
            {
                GUID type;
                XContainer* pObject = nullptr;
                if (pList->GetObject(i, &type, &pObject) != S_OK)
                    continue;
                auto* pMesh = QorDynamicCast<XMeshDescriptor>(pObject);
                if (pMesh && std::string(pMesh->GetResourceId()) == "WeaponsPanelIcons")
                    out = FromMesh(pMesh);
            }
        pRoot->Release();
        return out;
    }

    // The best match of icon n's pictogram, scaled to fSide pixels, in the
    // frame (RGB rows top first, nStride bytes a pixel) within the box: the
    // normalised correlation of the pictogram's opaque pixels with the
    // frame's over its brightness and colour, and where its centre stands.
    struct Match
    {
        double fScore = -1.0;
        int32_t nX = 0, nY = 0;
    };
    template <class Frame>
    Match Find(uint32_t n, const Frame& frame, double fSide, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
    {
        // The pictogram resampled to the drawn size: its colours and alpha.
        const int32_t side = static_cast<int32_t>(std::lround(fSide));
        std::vector<double> tpl(static_cast<size_t>(side * side) * 3, 0.0), alpha(static_cast<size_t>(side * side), 0.0);
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
            {
                const int32_t sx = std::min(kCell - 1, static_cast<int32_t>((x + 0.5) * kCell / fSide));
                const int32_t sy = std::min(kCell - 1, static_cast<int32_t>((y + 0.5) * kCell / fSide));
                const uint8_t* p = At(n, sx, sy);
                alpha[static_cast<size_t>(y * side + x)] = p[3] / 255.0;
                for (int c = 0; c < 3; ++c)
                    tpl[static_cast<size_t>(y * side + x) * 3 + static_cast<size_t>(c)] = p[c];
            }
        Match best;
        for (int32_t cy = y0; cy + side <= y1; ++cy)
            for (int32_t cx = x0; cx + side <= x1; ++cx)
            {
                double st = 0, sf = 0, stt = 0, sff = 0, stf = 0, w = 0;
                for (int32_t y = 0; y < side; y += 2)
                    for (int32_t x = 0; x < side; x += 2)
                    {
                        const double a = alpha[static_cast<size_t>(y * side + x)];
                        if (a < 0.9)
                            continue;
                        const uint8_t* f = frame.At(cx + x, cy + y);
                        for (int c = 0; c < 3; ++c)
                        {
                            const double t = tpl[static_cast<size_t>(y * side + x) * 3 + static_cast<size_t>(c)], v = f[c];
                            st += t, sf += v, stt += t * t, sff += v * v, stf += t * v, w += 1;
                        }
                    }
                if (w < 30)
                    continue;
                const double vt = stt - st * st / w, vf = sff - sf * sf / w;
                const double score = vt > 0 && vf > 0 ? (stf - st * sf / w) / std::sqrt(vt * vf) : 0.0;
                if (score > best.fScore)
                    best = {score, cx + side / 2, cy + side / 2};
            }
        return best;
    }

private:
    static PanelPictograms FromMesh(XMeshDescriptor* pMesh)
    {
        PanelPictograms out;
        IXGraphSet* pSet = pMesh->GetGraphSet();
        for (uint32_t g = 0; pSet && g < pSet->GetGraphCount() && out.IsEmpty(); ++g)
        {
            GUID type;
            IXSerializable* pGraph = nullptr;
            XString name;
            if (pSet->GetGraph(g, &type, &pGraph, &name) != S_OK)
                continue;
            if (auto* pGroup = QorDynamicCast<XGroup>(pGraph))
                for (uint32_t c = 0; c < pGroup->GetChildCount() && out.IsEmpty(); ++c)
                    if (auto* pShape = QorDynamicCast<XPsShape>(pGroup->GetChild(c)))
                        if (auto* pShader = QorDynamicCast<XPsShaderInstance>(pShape->m_pShader.Get()))
                            if (XPsTextureReference* pTexture = pShader->FindTexture("PictureMap"))
                                if (auto* pMap = QorDynamicCast<XTextureMap>(pTexture->m_pTextureMap.Get()))
                                    if (auto* pImage = QorDynamicCast<XImage>(pMap->m_pTexture.Get()))
                                        out = FromImage(pImage);
            if (pGraph)
                pGraph->Release();
        }
        return out;
    }

    static PanelPictograms FromImage(const XImage* pImage)
    {
        PanelPictograms out;
        const int32_t w = pImage->m_uWidth, h = pImage->m_uHeight;
        if (w != kCell * kCells || h != w || pImage->m_Data.GetCount() < static_cast<uint32_t>(w * h * 4))
            return out;
        out.nSize = w;
        out.rgba.resize(static_cast<size_t>(w * h) * 4);
        const uint8_t* p = pImage->m_Data.Elements<uint8_t>();
        // The image holds the bottom row first.
        for (int32_t y = 0; y < h; ++y)
            std::copy(p + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) * 4,
                      p + static_cast<size_t>(h - y) * static_cast<size_t>(w) * 4,
                      out.rgba.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y) * static_cast<size_t>(w) * 4));
        return out;
    }
};
