#include "grubs/Gui/GuiScreenImpl.h"

#include <vector>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "xbase/XDebug.h"

namespace Gui
{
namespace
{
constexpr uint32_t kMaxSpareNodes = 256;
constexpr int32_t kMaxRegistrationLocks = 5;

struct Projection
{
    float kx = 1.0f, ky = 1.0f, ox = 0.0f, oy = 0.0f;
    LayerView view;
};

struct HitNode
{
    BaseItemImpl* pItem; // no reference: the registry lives one layout
    Transform aTriangles[2];
};

struct CursorState
{
    BaseItemImpl* pItem = nullptr; // one reference
    Vector2 hotSpot;
    int32_t nIndex = -1;
};

ScreenLayers* g_pLayers = nullptr;
Vector2 g_GuiExtent = {1024.0f, 576.0f};
Vector2 g_LayerExtent = {512.0f, 288.0f};
Vector2 g_Scale = {0.5f, 0.5f};
Rect g_GuiRect = {-512.0f, -288.0f, 512.0f, 288.0f};
ScreenMode g_aModes[kMaxScreenModes];
Projection g_aProjections[kMaxScreenModes];
int32_t g_nModes = 0;
int32_t g_nLocks = 0;
std::vector<HitNode> g_Hits; // oldest first: tested from the back
CursorState g_aCursors[kMaxUsers];

// The plain layer: its camera takes the layer's 0..w, 0..h to -1..1 and its
// view rectangle is centred, so GUI units come back unchanged.
LayerView PlainLayer()
{
    LayerView view;
    view.fLeft = -g_LayerExtent.x * 0.5f;
    view.fRight = g_LayerExtent.x * 0.5f;
    view.fBottom = -g_LayerExtent.y * 0.5f;
    view.fTop = g_LayerExtent.y * 0.5f;
    view.fUnitFactor = 1.0f;
    view.aViewProjection[0][0] = 2.0f / g_LayerExtent.x;
    view.aViewProjection[0][3] = -1.0f;
    view.aViewProjection[1][1] = 2.0f / g_LayerExtent.y;
    view.aViewProjection[1][3] = -1.0f;
    return view;
}

void Project(int32_t nMode)
{
    Projection& p = g_aProjections[nMode];
    if (!g_pLayers || !g_pLayers->GetLayerView(g_aModes[nMode].pszLayer, &p.view))
        p.view = PlainLayer();
    const LayerView& v = p.view;
    const float f = v.fUnitFactor;
    p.ox = f * v.fLeft / g_Scale.x;
    p.oy = -f * v.fTop / g_Scale.y;
    p.kx = f * (v.fRight - v.fLeft) / (2.0f * g_Scale.x);
    p.ky = f * (v.fTop - v.fBottom) / (2.0f * g_Scale.y);
}

// A GUI point through the mode's matrix and its layer's camera, back in
// GUI units.
Vector2 ToScreen(const ScreenMode& mode, const Projection& p, const Vector2& g, float z)
{
    float l[3];
    for (int r = 0; r < 3; ++r)
        l[r] = mode.m[r][0] * g.x + mode.m[r][1] * g.y + mode.m[r][2] * z + mode.t[r];
    const auto& m = p.view.aViewProjection;
    float c[4];
    for (int r = 0; r < 4; ++r)
        c[r] = m[r][0] * l[0] + m[r][1] * l[1] + m[r][2] * l[2] + m[r][3];
    const float w = c[3] != 0.0f ? c[3] : 1.0f;
    return {(c[0] / w + 1.0f) * p.kx + p.ox, (c[1] / w + 1.0f) * p.ky + p.oy};
}

bool Degenerate(const Vector2& a, const Vector2& b, const Vector2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y) == 0.0f;
}

bool Inside(const Transform& triangle, const Vector2& p)
{
    const Vector2 uv = triangle.Apply(p);
    return uv.x >= 0.0f && uv.y >= 0.0f && uv.x + uv.y <= 1.0f;
}

void ReleaseCursor(CursorState& cursor)
{
    if (BaseItemImpl* pItem = cursor.pItem)
    {
        cursor.pItem = nullptr;
        pItem->FreeResources();
        pItem->Release();
    }
}

// The cursor item of the slot from the layout: its record, then the hot
// spot's two floats.
void CreateCursor(CursorState& cursor, const char* pszName)
{
    Data reader;
    if (!reader.Open(Hash::Of(pszName)))
        return;
    BaseItemImpl* pItem = CreateItemFromReader(reader, nullptr, 0, "false && \"Invalid gui Factory identifier\"");
    if (!pItem)
        return;
    pItem->AddRef();
    cursor.pItem = pItem;
    reader.Read(cursor.hotSpot.x);
    reader.Read(cursor.hotSpot.y);
}
} // namespace

void SetScreenLayers(ScreenLayers* pLayers)
{
    g_pLayers = pLayers;
    RecomputeProjections();
}

void ScreenSetup(const Config& config)
{
    g_GuiExtent = config.guiExtent;
    g_LayerExtent = config.screenHalfExtent;
    g_Scale = {g_LayerExtent.x / g_GuiExtent.x, g_LayerExtent.y / g_GuiExtent.y};
    g_GuiRect = {-g_GuiExtent.x * 0.5f, -g_GuiExtent.y * 0.5f, g_GuiExtent.x * 0.5f, g_GuiExtent.y * 0.5f};
    g_nLocks = 0;
    ScreenClearHits();
    InvalidateLayout();
    ScreenMode mode;
    mode.pszLayer = "PostProcess:Gui1";
    mode.m[0][0] = g_Scale.x;
    mode.m[1][1] = g_Scale.y;
    mode.t[0] = g_LayerExtent.x * 0.5f;
    mode.t[1] = g_LayerExtent.y * 0.5f;
    g_nModes = 0;
    PushScreenMode(mode);
}

bool PushScreenMode(const ScreenMode& mode)
{
    if (!QOR_CHECK(g_nModes < kMaxScreenModes, "g_ModeCount < kMaxScreenModes"))
        return false;
    g_aModes[g_nModes] = mode;
    Project(g_nModes);
    ++g_nModes;
    return true;
}

void PopScreenMode()
{
    if (QOR_CHECK(g_nModes > 1, "g_ModeCount > 1"))
        --g_nModes;
}

int32_t GetScreenModeCount()
{
    return g_nModes;
}

const ScreenMode& GetScreenMode()
{
    return g_aModes[g_nModes > 0 ? g_nModes - 1 : 0];
}

void RecomputeProjections()
{
    for (int32_t i = 0; i < g_nModes; ++i)
        Project(i);
}

void SetGuiRect(const Vector2& centre, const Vector2& size)
{
    g_GuiRect = {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, centre.x + size.x * 0.5f,
                 centre.y + size.y * 0.5f};
    InvalidateLayout();
}

Rect GetGuiRect()
{
    return g_GuiRect;
}

Vector2 GetGlobalScale()
{
    return g_Scale;
}

Vector2 GetGuiExtent()
{
    return g_GuiExtent;
}

Vector2 GetLayerExtent()
{
    return g_LayerExtent;
}

Vector2 NormalisedToGui(const Vector2& n)
{
    const Projection& p = g_aProjections[g_nModes > 0 ? g_nModes - 1 : 0];
    return {(n.x + 1.0f) * p.kx + p.ox, (n.y + 1.0f) * p.ky + p.oy};
}

void LockRegistration(bool bLock)
{
    g_nLocks += bLock ? 1 : -1;
    QOR_CHECK((0 <= g_nLocks) && (g_nLocks <= kMaxRegistrationLocks), "(0 <= g_Locks) && (g_Locks <= 5)");
}

void ScreenRegister(BaseItemImpl* pItem, const Transform& world)
{
    if (g_nLocks > 0 || g_nModes <= 0)
        return;
    const ScreenMode& mode = g_aModes[g_nModes - 1];
    const Projection& p = g_aProjections[g_nModes - 1];
    const Vector2 size = pItem->GetStoredSize();
    const float w = size.x * 0.5f, h = size.y * 0.5f;
    Vector2 c[4];
    const Vector2 corners[4] = {{-w, -h}, {w, -h}, {-w, h}, {w, h}};
    for (int i = 0; i < 4; ++i)
        c[i] = ToScreen(mode, p, world.Apply(corners[i]), world.m_fZ);
    // A rectangle with no area covers nothing.
    if (Degenerate(c[0], c[2], c[1]))
        return;
    HitNode node;
    node.pItem = pItem;
    node.aTriangles[0] = Transform::FromTriangle(c[0], c[2], c[1]);
    node.aTriangles[1] = Transform::FromTriangle(c[3], c[2], c[1]);
    g_Hits.push_back(node);
}

void ScreenClearHits()
{
    if (g_Hits.size() > kMaxSpareNodes)
    {
        // The spare nodes kept between layouts are bounded.
        std::vector<HitNode> spare;
        spare.reserve(kMaxSpareNodes);
        g_Hits.swap(spare);
    }
    g_Hits.clear();
}

uint32_t GetHitCount()
{
    return static_cast<uint32_t>(g_Hits.size());
}

BaseItemImpl* HitTest(const Vector2& position)
{
    for (size_t i = g_Hits.size(); i-- > 0;)
    {
        const HitNode& node = g_Hits[i];
        if (Inside(node.aTriangles[0], position) || Inside(node.aTriangles[1], position))
            return node.pItem;
    }
    return nullptr;
}

void CursorPass(uint32_t uUser)
{
    const Config& config = GetConfig();
    if (config.nPointerX < 0 || config.nPointerY < 0 || uUser >= kMaxUsers)
        return;
    LockRegistration(true);
    ScreenMode mode = GetScreenMode();
    mode.pszLayer = "PostProcess:Gui2";
    const bool bPushed = PushScreenMode(mode);
    CursorState& cursor = g_aCursors[uUser];
    BaseItemImpl* pHover = GetUserHoverImpl(uUser);
    const int32_t nWanted = IsUserEnabled(uUser) && pHover && IsUserPointerActive(uUser) &&
                                    IsUserPointerEnabled(uUser)
                                ? pHover->GetCursor()
                                : -1;
    if (nWanted != cursor.nIndex)
    {
        ReleaseCursor(cursor);
        cursor.nIndex = nWanted;
        if (nWanted >= 0 && nWanted < kMaxCursors)
            if (const char* pszName = config.apszCursors[uUser * kMaxCursors + static_cast<uint32_t>(nWanted)])
                CreateCursor(cursor, pszName);
    }
    if (cursor.pItem)
    {
        Transform place;
        place.SetTranslation(GetUserPointer(uUser) - cursor.hotSpot);
        cursor.pItem->Layout(0, place);
    }
    if (bPushed)
        PopScreenMode();
    LockRegistration(false);
}

BaseItemImpl* GetUserCursorItem(uint32_t uUser)
{
    return uUser < kMaxUsers ? g_aCursors[uUser].pItem : nullptr;
}

int32_t GetUserCursorIndex(uint32_t uUser)
{
    return uUser < kMaxUsers ? g_aCursors[uUser].nIndex : -1;
}

void CursorsDone()
{
    for (CursorState& cursor : g_aCursors)
    {
        ReleaseCursor(cursor);
        cursor = CursorState();
    }
}
} // namespace Gui
