// Physics tests against a landscape: a map built in the test with the
// landscape's own span builder, and a physics world beside it.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "PhysicsTestSupport.h"
#include "grubs/Physics/AvatarDescriptor.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"

// A 1536 x 768 landscape at two pixels per world unit; each column is land
// from its top row (given per column, -1 for none) to the bottom.
class TestLand
{
public:
    TestLand()
    {
        m_pFactory = GetLodLandFactory();
        SetLodLandFactory(nullptr);
        m_pLand = std::make_unique<BaseLandscape>();
        m_pLand->SetScale(0.5f);
        m_pLand->InitLandscape(false);
    }
    ~TestLand()
    {
        m_pLand.reset();
        SetLodLandFactory(m_pFactory);
    }
    void Flat(int32_t nTop)
    {
        std::vector<int32_t> tops(1536, nTop);
        Columns(tops);
    }
    void Columns(const std::vector<int32_t>& tops)
    {
        SpanArray& s = m_pLand->GetCollisionMap();
        s.BeginBuild(768);
        for (int32_t x = 0; x < 1536; ++x)
        {
            s.NewLine(x);
            const int32_t t = x < int32_t(tops.size()) ? tops[size_t(x)] : -1;
            if (t >= 0)
            {
                s.OpenSpan(uint32_t(t));
                s.CloseSpan(767);
            }
        }
    }
    BaseLandscape& Land() { return *m_pLand; }
    // The world y of the top of a pixel row.
    static float RowY(int32_t r) { return float(767 - r) * 0.5f; }

private:
    LodLandFactory m_pFactory = nullptr;
    std::unique_ptr<BaseLandscape> m_pLand;
};

// A world with a landscape; the physics' own landscape avatar is B.
struct LandWorld
{
    TestLand land;
    PhysicsWorld world;
    PhysicsMan& Man() { return world.Man(); }
    AvatarIndex_t Land() { return Man().GetLandscapeAvatar().GetIdent(); }
    // Runs the pair's test from the table once, with its generator.
    bool Test(AvatarIndex_t a, AvatarIndex_t b)
    {
        PhysicsPairTest t = Man().SetPair(a, b);
        return Man().TestOnce(t);
    }

    // A descriptor compiled from an N x N image (alpha where solid returns
    // true), in the next free slot; its index.
    template <class F>
    int32_t AddDescriptor(const char* pszName, int32_t n, F&& solid)
    {
        std::vector<uint32_t> px(size_t(n) * size_t(n), 0);
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x)
                if (solid(x, y))
                    px[size_t(y) * size_t(n) + size_t(x)] = 0xFF000000u;
        auto d = std::make_unique<AvatarDescriptor>();
        d->Compile(px.data(), n, n, 1);
        d->m_Name = pszName;
        d->m_fRadius = std::sqrt(d->m_fMaxRadiusSquared) * 0.5f;
        d->m_fMomentOfInertia = -1.0f;
        d->m_fMass = 1.0f;
        d->m_bValid = true;
        const int32_t i = int32_t(descriptors.size());
        Man().SetDescriptorSlot(uint32_t(i), d.get());
        descriptors.push_back(std::move(d));
        return i;
    }
    // An enabled descriptor avatar at a pose; its ident.
    AvatarIndex_t DescriptorAvatar(const char* pszName, float x, float y, float fAngle = 0.0f)
    {
        owned.push_back(std::make_unique<AvatarHandle>());
        AvatarHandle& h = *owned.back();
        h.Create(kAS_Descriptor, -1);
        h.Enable();
        h.SetDescriptor(pszName);
        h.SetPosition({x, y});
        h.SetAngle(fAngle);
        h.GetAvatar().SetNewAngle(fAngle);
        h.SetCategoryBitsA(0xFFFFFFFFu);
        return h.GetIdent();
    }
    ~LandWorld()
    {
        for (auto& h : owned)
            if (h->IsOwner())
                h->Destroy();
    }

    std::vector<std::unique_ptr<AvatarDescriptor>> descriptors;
    std::vector<std::unique_ptr<AvatarHandle>> owned;
};
