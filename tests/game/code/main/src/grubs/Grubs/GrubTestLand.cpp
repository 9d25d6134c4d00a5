#include "GrubTestLand.h"

#include <vector>

#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/framework/StaticToken.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"

namespace
{
constexpr int32_t kColumns = 1536;
constexpr int32_t kRows = 768;
constexpr float kPixelsPerUnit = 2.0f;

// The row of the top pixel of ground whose surface lies at y.
int32_t RowOfSurface(float y) { return kRows - 1 - static_cast<int32_t>(y * kPixelsPerUnit); }

// The landscape's surface height per column.
float CourseSurface(int32_t c)
{
    const float x = static_cast<float>(c) / kPixelsPerUnit;
    const float f = GrubTestLand::kFlatY;
    if (x >= GrubTestLand::kStep20X && x < 170.0f)
        return f + 2.0f;
    if (x >= GrubTestLand::kSlopeX && x < 360.0f)
        return f + 2.0f * (x - GrubTestLand::kSlopeX);
    if (x >= 360.0f && x < GrubTestLand::kBasinX)
        return f + 60.0f;
    if (x >= GrubTestLand::kBasinX && x < GrubTestLand::kBasinEndX)
        return f - 20.0f;
    return f;
}

// Triangle waves of periods 40 and 130 units, at most 9 units high.
float RoughSurface(int32_t c)
{
    const int32_t a = c % 80, b = c % 260;
    const float w1 = static_cast<float>(a < 40 ? a : 80 - a) / 40.0f;
    const float w2 = static_cast<float>(b < 130 ? b : 260 - b) / 130.0f;
    return GrubTestLand::kFlatY + 3.0f * w1 + 6.0f * w2;
}

// A still pool: the part of a box below the surface inside the basin.
class Pool : public PhysicsWater
{
public:
    bool m_bOn = true;
    void TouchWater(const XVector2f& vMin, const XVector2f& vMax, float, const XVector2f&, XVector2f& rFlow,
                    float& rDepth, float& rSurface) override
    {
        rFlow = {0.0f, 0.0f};
        rDepth = 0.0f;
        rSurface = GrubTestLand::kWaterY;
        if (!m_bOn || vMax.x < GrubTestLand::kBasinX || vMin.x > GrubTestLand::kBasinEndX)
            return;
        if (vMin.y < GrubTestLand::kWaterY)
            rDepth = GrubTestLand::kWaterY - vMin.y;
    }
};
} // namespace

struct GrubTestLand::Impl
{
    Postmaster* m_pPost = nullptr;
    PhysicsMan* m_pMan = nullptr;
    std::unique_ptr<BaseLandscape> m_pLand;
    LodLandFactory m_pLodFactory = nullptr;
    AvatarHandle m_Box;
    Pool m_Pool;
};

GrubTestLand::GrubTestLand(eProfile Profile) : m_pImpl(std::make_unique<Impl>())
{
    Impl& r = *m_pImpl;
    StaticToken::ClearAll();
    Postmaster_ClearTables();
    r.m_pPost = new Postmaster();
    r.m_pPost->AddRef();
    r.m_pPost->Initialise();
    r.m_pMan = new PhysicsMan();
    r.m_pMan->AddRef();
    r.m_pMan->Initialise();

    // Only the collision map: no visual landscape.
    r.m_pLodFactory = GetLodLandFactory();
    SetLodLandFactory(nullptr);
    r.m_pLand = std::make_unique<BaseLandscape>();
    r.m_pLand->SetScale(1.0f / kPixelsPerUnit);
    r.m_pLand->InitLandscape(false);
    SpanArray& spans = r.m_pLand->GetCollisionMap();
    spans.BeginBuild(kRows);
    for (int32_t c = 0; c < kColumns; ++c)
    {
        const float y = Profile == kProfile_Course ? CourseSurface(c) : RoughSurface(c);
        spans.NewLine(c);
        spans.OpenSpan(static_cast<uint32_t>(RowOfSurface(y) + 1));
        spans.CloseSpan(kRows - 1);
    }

    if (Profile == kProfile_Course)
    {
        // The box step: its top exactly 2.01 above the flat ground as the
        // ray finds it.
        const float fGround = GroundY(kStep201X + 25.0f);
        r.m_Box.Create(kAS_Box, -1);
        r.m_Box.SetExtents(25.0f, 5.0f);
        r.m_Box.SetPosition({kStep201X + 25.0f, fGround + 2.01f - 5.0f});
        r.m_Box.GetAvatar().MakeImmovable();
        Postmaster::ClassifyAvatar("<Landscape>", r.m_Box);
        r.m_Box.Enable();
        r.m_pMan->RefreshBroadphase(r.m_Box.GetIdent());
        r.m_pMan->SetWater(&r.m_Pool);
    }
    else
        r.m_Pool.m_bOn = false;
}

GrubTestLand::~GrubTestLand()
{
    Impl& r = *m_pImpl;
    r.m_pMan->SetWater(nullptr);
    if (r.m_Box.IsOwner())
        r.m_Box.Destroy();
    r.m_pMan->Release();
    r.m_pPost->Release();
    r.m_pLand.reset();
    SetLodLandFactory(r.m_pLodFactory);
}

PhysicsMan& GrubTestLand::Man() { return *m_pImpl->m_pMan; }

float GrubTestLand::GroundY(float x, float fFromY)
{
    const uint32_t uSensor = Postmaster_GetSensorId("LocationExplorer");
    const int32_t nLand = Postmaster_FindCategory("LocationExplorer", "Landscape");
    RayCastResult hit;
    const float f = m_pImpl->m_pMan->RayCast({x, fFromY}, {x, 0.0f}, uSensor, 1u << (nLand & 31), &hit);
    return f < 0.0f ? fFromY : hit.m_vPoint.y;
}

void GrubTestLand::SetWaterOn(bool bOn) { m_pImpl->m_Pool.m_bOn = bOn; }

void GrubTestLand::Step() { m_pImpl->m_pMan->LogicalUpdate(0); }
