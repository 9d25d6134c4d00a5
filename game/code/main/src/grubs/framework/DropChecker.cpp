#include "grubs/framework/DropChecker.h"

#include "grubs/framework/EquipData.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"
#include "xbase/XTypes.h"

namespace
{
using Script::Datum;

DropCheckWorld* g_pWorld = nullptr;

enum : uint32_t
{
    kShape_Circle = 0,
    kShape_Box = 1,
    kShape_SpanArray = 2,
    kShape_Unknown = 3,
};

// The search steps: offsets grow by this share of the shape's size.
constexpr float kStep = 0.12f;
// Steps 0 .. 8 keep the fan's reach a = step x 0.12 within 1.0.
constexpr int32_t kFanSteps = 8;
constexpr uint32_t kMaxPushMoves = 10;

struct Shape
{
    float fRadius = 0.0f;
    float fWidth = 0.0f;
    float fHeight = 0.0f;
    uint32_t nShape = kShape_Unknown;
    const char* pszDesc = "";
};

template <class T>
void ReadKey(const Datum* pPayload, const char* pszKey, T* pValue)
{
    HRESULT Result = Script::ToNumber(pPayload, pszKey, pValue);
    QOR_ASSERT(XSUCCEEDED(Result));
}

Shape ReadShape(const Datum* pPayload)
{
    Shape shape;
    ReadKey(pPayload, "CollisionRadius", &shape.fRadius);
    ReadKey(pPayload, "CollisionWidth", &shape.fWidth);
    ReadKey(pPayload, "CollisionHeight", &shape.fHeight);
    HRESULT Result = Script::ToIndex(pPayload, "CollisionShape", &shape.nShape, 3, "Circle", "Box", "SpanArray");
    QOR_ASSERT(XSUCCEEDED(Result));
    if (shape.nShape == kShape_SpanArray)
    {
        Result = Script::AsText(pPayload, "CollisionDesc", &shape.pszDesc);
        QOR_ASSERT(XSUCCEEDED(Result));
    }
    return shape;
}

// The temporary avatar and the record it moves with.
class Probe
{
public:
    Probe(DropCheckWorld& world, uint32_t nAvatar, DropPlacement& drop)
        : m_World(world), m_nAvatar(nAvatar), m_Drop(drop)
    {
    }

    void MoveTo(float x, float y)
    {
        m_Drop.m_Position = {x, y, 0.0f};
        m_World.SetPosition(m_nAvatar, m_Drop.m_Position);
        m_World.UpdateBroadphase(m_nAvatar);
    }

    // True when a ray from the active grub to the probe hits something of
    // the categories. Without an active grub (a test fire in the editor,
    // outside a turn) there is no line to keep clear.
    bool IsRayBlocked(uint32_t nMask)
    {
        XVector3f grub;
        if (!m_World.GetActiveGrubPosition(grub))
            return false;
        return m_World.RayCast(grub, m_Drop.m_Position, nMask) > 0.0f;
    }

    // The fan of positions around (x0, y0): pass 0 above, pass 1 below.
    bool SearchLandscape(const Shape& shape)
    {
        if (!m_World.ExploreAvatar(m_nAvatar, DropChecker::kLandscapeMask))
            return true;
        const float x0 = m_Drop.m_Position.x, y0 = m_Drop.m_Position.y;
        const float fStepX = m_Drop.m_Facing == 0 ? -shape.fWidth : shape.fWidth;
        for (int32_t p = 0; p < 2; ++p)
        {
            const float fDirY = p == 0 ? 2.0f : -2.0f;
            for (int32_t a = 0; a <= kFanSteps; ++a)
            {
                for (int32_t t = p; t <= a; ++t)
                {
                    if (!m_World.ExploreAvatarInPlace(m_nAvatar, DropChecker::kLandscapeMask) &&
                        !IsRayBlocked(DropChecker::kLandscapeRayMask))
                        return true;
                    MoveTo(x0 + static_cast<float>(a - t) * kStep * fStepX,
                           y0 + fDirY * static_cast<float>(t) * kStep * shape.fHeight);
                }
            }
        }
        return false;
    }

    // Steps up-left by half the payload's extent while it overlaps; the
    // eleventh overlapping position in a row gives way to the fallback.
    void PushOut(float fFallbackX, float fFallbackY)
    {
        uint32_t nMoves = 0;
        for (;;)
        {
            bool bMoved = false;
            while (m_World.ExploreAvatar(m_nAvatar, DropChecker::kPushOutMask))
            {
                bMoved = true;
                if (++nMoves > kMaxPushMoves)
                {
                    MoveTo(fFallbackX, fFallbackY);
                    break;
                }
                MoveTo(m_Drop.m_Position.x - 0.5f * m_Drop.m_ExtentWidth,
                       m_Drop.m_Position.y - 0.5f * m_Drop.m_ExtentHeight);
            }
            if (!IsRayBlocked(DropChecker::kPushOutRayMask))
                return;
            // A blocked line with nothing to push away from still counts,
            // so the search ends after at most ten passes.
            if (!bMoved)
                ++nMoves;
            if (nMoves >= kMaxPushMoves)
                return;
        }
    }

private:
    DropCheckWorld& m_World;
    uint32_t m_nAvatar;
    DropPlacement& m_Drop;
};
} // namespace

namespace DropChecker
{
void SetWorld(DropCheckWorld* pWorld)
{
    g_pWorld = pWorld;
}
DropCheckWorld* GetWorld()
{
    return g_pWorld;
}

bool CheckDrop(int32_t EquipID, uint32_t& rAvatarSlot, DropPlacement& rDrop, float fFallbackX, float fFallbackY)
{
    // Without physics there is nothing a payload could be dropped inside.
    if (!g_pWorld)
        return true;
    DropCheckWorld& world = *g_pWorld;
    const Datum* pItem = EquipData::GetDatum(EquipID);
    const Datum* pPayload = pItem ? pItem->FindNext("Payload", nullptr) : nullptr;
    const Shape shape = ReadShape(pPayload);

    switch (shape.nShape)
    {
    case kShape_Circle:
        world.CreateAvatar(rAvatarSlot, DropCheckWorld::kAvatar_Circle, -1);
        world.SetRadius(rAvatarSlot, shape.fRadius);
        break;
    case kShape_Box:
        world.CreateAvatar(rAvatarSlot, DropCheckWorld::kAvatar_Box, -1);
        world.SetHalfExtents(rAvatarSlot, shape.fWidth, shape.fHeight);
        break;
    case kShape_SpanArray:
        world.CreateAvatar(rAvatarSlot, DropCheckWorld::kAvatar_Descriptor, -1);
        world.SetDescriptor(rAvatarSlot, shape.pszDesc);
        break;
    default:
        // Still a body to test with: a circle that keeps the physics
        // defaults, rather than no avatar at all.
        QOR_CHECK(false, "false && \"Incorrect Shape Selected!\"");
        world.CreateAvatar(rAvatarSlot, DropCheckWorld::kAvatar_Circle, -1);
        break;
    }
    const uint32_t nAvatar = rAvatarSlot;
    world.SetClassification(nAvatar, 0x1FF, 0);
    world.Disable(nAvatar);
    world.SetFlagBits(nAvatar, 0x2);
    world.SetPosition(nAvatar, rDrop.m_Position);
    world.UpdateBroadphase(nAvatar);

    bool bInLandscape = false;
    HRESULT Result = Script::ToBool(pPayload, "CheckForPlacementInLandscape", &bInLandscape);
    QOR_ASSERT(XSUCCEEDED(Result));

    Probe probe(world, nAvatar, rDrop);
    bool bResult = true;
    if (bInLandscape)
        bResult = probe.SearchLandscape(shape);
    else
        probe.PushOut(fFallbackX, fFallbackY);
    world.DestroyAvatar(rAvatarSlot);
    return bResult;
}
} // namespace DropChecker
