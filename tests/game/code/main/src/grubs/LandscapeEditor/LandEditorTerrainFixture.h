// A live landscape for the editor's terrain tools: the gameplay landscape
// (1536 x 768 pixels, 768 x 384 world units) with its visual landscape,
// both empty, and helpers that read what a tool left in the collision map
// and the height maps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "grubs/Landscape3D/Landscape3D.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"

class LandEditorTerrainFixture : public ::testing::Test
{
protected:
    static constexpr int32_t W = 1536;
    static constexpr int32_t H = 768;

    void SetUp() override
    {
        m_pFactory = GetLodLandFactory();
        Landscape3D::InstallFactory();
        m_pLand = std::make_unique<BaseLandscape>();
        m_pLand->SetScale(0.5f);
        m_pLand->InitLandscape(false);
        ASSERT_NE(Landscape3D::GetSelf(), nullptr);
        Empty();
    }
    void TearDown() override
    {
        m_pLand.reset();
        delete g_pLodLand;
        g_pLodLand = nullptr;
        SetLodLandFactory(m_pFactory);
    }

    Landscape3D& Land3D() { return *Landscape3D::GetSelf(); }
    SpanArray& Spans() { return m_pLand->GetCollisionMap(); }

    // No land, no background, every column present and empty, no rebuild
    // queued.
    void Empty()
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(W) * H * 4, 0);
        Spans().BuildFromBitmap(pixels.data(), W, H);
        Land3D().ClearHeightMaps();
        std::fill_n(Land3D().GetFrontMap(), static_cast<size_t>(W) * H, uint16_t{0});
        DrainRebuilds();
    }
    void DrainRebuilds()
    {
        for (int32_t i = 0; i < 10000 && Rebuilding(); ++i)
            Land3D().Update();
    }
    bool Rebuilding()
    {
        return !Land3D().GetHeightDirty().empty() || !Land3D().GetImageDirty().empty() ||
               !Land3D().GetSmoothDirty().empty();
    }
    // A dense mask (x * H + row, rows from the top) into the collision map,
    // and the height maps at the land level over it.
    void SetMask(const std::vector<uint8_t>& mask, uint32_t uElement = SpanArray::kElement_Land)
    {
        Empty();
        for (int32_t x = 0; x < W; ++x)
        {
            int32_t y = 0;
            while (y < H)
            {
                if (!mask[static_cast<size_t>(x) * H + y])
                {
                    ++y;
                    continue;
                }
                int32_t e = y;
                while (e + 1 < H && mask[static_cast<size_t>(x) * H + e + 1])
                    ++e;
                Spans().AddSpan(x, y, e);
                if (uElement != SpanArray::kElement_Land)
                    Spans().SetSpanElementRows(x, y, e, true);
                for (int32_t r = y; r <= e; ++r)
                    Front(x, r) = static_cast<uint16_t>(Land3D().GetFrontLayerValue());
                y = e + 1;
            }
        }
        ASSERT_TRUE(Spans().CommitUpdates());
        DrainRebuilds();
    }
    uint16_t& Front(int32_t x, int32_t row) { return Land3D().GetFrontMap()[static_cast<size_t>(H - 1 - row) * W + x]; }
    // The solid pixels (rows 0 to 767) of the collision map, as a mask.
    std::vector<uint8_t> SolidMask()
    {
        std::vector<uint8_t> mask(static_cast<size_t>(W) * H, 0);
        for (uint32_t x = 0; x < static_cast<uint32_t>(W); ++x)
        {
            const SpanLine& rLine = Spans().GetLine(x);
            const SpanNode* pNodes = Spans().LineNodes(rLine);
            for (uint32_t n = 0; n < rLine.NumSpans; ++n)
                for (uint32_t y = pNodes[n].Start(); y <= pNodes[n].End() && y < static_cast<uint32_t>(H); ++y)
                    mask[x * H + y] = 1;
        }
        return mask;
    }
    uint32_t CountSolid()
    {
        uint32_t n = 0;
        for (uint8_t b : SolidMask())
            n += b;
        return n;
    }
    uint32_t CountFront(uint16_t uValue)
    {
        uint32_t n = 0;
        const uint16_t* p = Land3D().GetFrontMap();
        for (size_t i = 0; i < static_cast<size_t>(W) * H; ++i)
            n += p[i] == uValue ? 1 : 0;
        return n;
    }
    // World point of a pixel column and row, as the tools convert back.
    static float X(int32_t c) { return static_cast<float>(c) * 0.5f; }
    static float Y(int32_t row) { return static_cast<float>(H - row) * 0.5f; }

    LodLandFactory m_pFactory = nullptr;
    std::unique_ptr<BaseLandscape> m_pLand;
};
