#include "grubs/Gui/GuiScreenImpl.h"

#include <cmath>
#include <vector>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "qorhelp/IXCamera.h"
#include "xbase/XDebug.h"
#include "xbase/QorObjectHelpers.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"

namespace Gui
{
namespace
{
constexpr int32_t kMaxRegistrationLocks = 5;

struct Projection
{
    float kx = 1.0f, ky = 1.0f, ox = 0.0f, oy = 0.0f;
    LayerView view;
    // With a camera without perspective (its last row 0, 0, 0, 1) the whole
    // way from GUI units to the screen is one affine map: screen x =
    // a[0] . (x, y, z) + b[0], likewise y.
    bool bAffine = false;
    float a[2][3] = {};
    float b[2] = {};
};

// A registered item: the box around its quadrilateral, then the two
// triangles' maps to barycentric coordinates (u = a x + b y + c,
// v = d x + e y + f), tested inline.
struct HitNode
{
    BaseItemImpl* pItem; // no reference: the registry lives one layout
    float fMinX, fMinY, fMaxX, fMaxY;
    float aMaps[2][6];

    bool Contains(const Vector2& p) const
    {
        if (p.x < fMinX || p.x > fMaxX || p.y < fMinY || p.y > fMaxY)
            return false;
        for (const float* m : aMaps)
        {
            const float u = m[0] * p.x + m[1] * p.y + m[2];
            const float v = m[3] * p.x + m[4] * p.y + m[5];
            if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f)
                return true;
        }
        return false;
    }
};

struct CursorState
{
    BaseItemImpl* pItem = nullptr; // one reference
    Vector2 hotSpot;
    int32_t nIndex = -1;
};

// The render manager's layers: a layer's view rectangle and unit factor as
// the manager keeps them, and its camera's view-projection (the camera's
// matrices are for row vectors: their product is transposed). A layer
// without a view or a camera, or a program without a manager, gives no
// answer and the plain layer stands in.
class RenderManagerLayers : public ScreenLayers
{
public:
    bool GetLayerView(const char* pszLayer, LayerView* pOut) override
    {
        XOpenGLRenderManager* pManager = QorDynamicCast<XOpenGLRenderManager>(QorGetRenderManager());
        SceneLayerView view;
        if (!pManager || !pManager->GetLayerView(pszLayer, &view))
            return false;
        IXCamera* pCamera = pManager->GetLayerCamera(pszLayer);
        if (!pCamera)
            return false;
        XMatrix4f product;
        XMatrix4f::Multiply(product, pCamera->GetViewMatrix(), pCamera->GetProjectionMatrix());
        const float* m = &product.m11;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                pOut->aViewProjection[r][c] = m[c * 4 + r];
        pOut->fLeft = view.fLeft;
        pOut->fRight = view.fRight;
        pOut->fBottom = view.fBottom;
        pOut->fTop = view.fTop;
        pOut->fUnitFactor = view.fUnitFactor;
        return true;
    }
};
RenderManagerLayers g_RenderManagerLayers;
ScreenLayers* g_pLayers = &g_RenderManagerLayers;
Vector2 g_GuiExtent = {1024.0f, 576.0f};
Vector2 g_LayerExtent = {512.0f, 288.0f};
Vector2 g_Scale = {0.5f, 0.5f};
Rect g_GuiRect = {-512.0f, -288.0f, 512.0f, 288.0f};
ScreenMode g_aModes[kMaxScreenModes];
Projection g_aProjections[kMaxScreenModes];
int32_t g_nModes = 0;
int32_t g_nLocks = 0;
std::vector<HitNode> g_Hits; // oldest first: tested from the back
uint32_t g_uHitGeneration = 0; // changes with every change of the registry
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

Vector2 ToScreen(const ScreenMode& mode, const Projection& p, const Vector2& g, float z);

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
    const auto& m = v.aViewProjection;
    p.bAffine = m[3][0] == 0.0f && m[3][1] == 0.0f && m[3][2] == 0.0f && m[3][3] == 1.0f;
    if (!p.bAffine)
        return;
    // Sampled at the origin and the three unit points.
    p.bAffine = false;
    const Vector2 o = ToScreen(g_aModes[nMode], p, {0.0f, 0.0f}, 0.0f);
    const Vector2 ex = ToScreen(g_aModes[nMode], p, {1.0f, 0.0f}, 0.0f);
    const Vector2 ey = ToScreen(g_aModes[nMode], p, {0.0f, 1.0f}, 0.0f);
    const Vector2 ez = ToScreen(g_aModes[nMode], p, {0.0f, 0.0f}, 1.0f);
    p.a[0][0] = ex.x - o.x;
    p.a[0][1] = ey.x - o.x;
    p.a[0][2] = ez.x - o.x;
    p.a[1][0] = ex.y - o.y;
    p.a[1][1] = ey.y - o.y;
    p.a[1][2] = ez.y - o.y;
    p.b[0] = o.x;
    p.b[1] = o.y;
    p.bAffine = true;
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

void StoreMap(float* m, const Transform& t)
{
    m[0] = t.m_Data[0][0];
    m[1] = t.m_Data[0][1];
    m[2] = t.m_Data[2][0];
    m[3] = t.m_Data[1][0];
    m[4] = t.m_Data[1][1];
    m[5] = t.m_Data[2][1];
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
// The quadrilateral is a parallelogram: S, the item's own units to the
// screen, is inverted once, and the two triangles' maps follow from it
// (u and v run across the rectangle as halves of its extent).
void RegisterAffine(BaseItemImpl* pItem, const Transform& world, const Projection& p)
{
    const Vector2 size = pItem->GetStoredSize();
    const float (*w)[2] = world.m_Data;
    float s[2][3];
    for (int r = 0; r < 2; ++r)
    {
        s[r][0] = p.a[r][0] * w[0][0] + p.a[r][1] * w[1][0];
        s[r][1] = p.a[r][0] * w[0][1] + p.a[r][1] * w[1][1];
        s[r][2] = p.a[r][0] * w[2][0] + p.a[r][1] * w[2][1] + p.a[r][2] * world.m_fZ + p.b[r];
    }
    const float det = s[0][0] * s[1][1] - s[0][1] * s[1][0];
    // A rectangle with no area covers nothing.
    if (det == 0.0f || size.x == 0.0f || size.y == 0.0f)
        return;
    HitNode node;
    node.pItem = pItem;
    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    const float ex = std::fabs(s[0][0] * hx) + std::fabs(s[0][1] * hy);
    const float ey = std::fabs(s[1][0] * hx) + std::fabs(s[1][1] * hy);
    node.fMinX = s[0][2] - ex;
    node.fMaxX = s[0][2] + ex;
    node.fMinY = s[1][2] - ey;
    node.fMaxY = s[1][2] + ey;
    // The inverse: local x = i00 X + i01 Y + i02, local y likewise.
    const float k = 1.0f / det;
    const float i00 = s[1][1] * k, i01 = -s[0][1] * k, i10 = -s[1][0] * k, i11 = s[0][0] * k;
    const float i02 = -(i00 * s[0][2] + i01 * s[1][2]), i12 = -(i10 * s[0][2] + i11 * s[1][2]);
    const float fx = 1.0f / size.x, fy = 1.0f / size.y;
    // Triangle (c0, c2, c1): u = y / h + 1/2, v = x / w + 1/2.
    float* m0 = node.aMaps[0];
    m0[0] = i10 * fy, m0[1] = i11 * fy, m0[2] = i12 * fy + 0.5f;
    m0[3] = i00 * fx, m0[4] = i01 * fx, m0[5] = i02 * fx + 0.5f;
    // Triangle (c3, c2, c1): u = 1/2 - x / w, v = 1/2 - y / h.
    float* m1 = node.aMaps[1];
    m1[0] = -i00 * fx, m1[1] = -i01 * fx, m1[2] = 0.5f - i02 * fx;
    m1[3] = -i10 * fy, m1[4] = -i11 * fy, m1[5] = 0.5f - i12 * fy;
    g_Hits.push_back(node);
    ++g_uHitGeneration;
}
} // namespace

void SetScreenLayers(ScreenLayers* pLayers)
{
    g_pLayers = pLayers ? pLayers : &g_RenderManagerLayers;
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

void SetScreenRect(float fWidth, float fHeight, float fCentreX, float fCentreY)
{
    SetGuiRect({fCentreX, fCentreY}, {fWidth, fHeight});
}

void ReapplyTransforms()
{
    RecomputeProjections();
    InvalidateLayout();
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
    if (p.bAffine)
    {
        RegisterAffine(pItem, world, p);
        return;
    }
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
    node.fMinX = node.fMaxX = c[0].x;
    node.fMinY = node.fMaxY = c[0].y;
    for (const Vector2& corner : c)
    {
        node.fMinX = corner.x < node.fMinX ? corner.x : node.fMinX;
        node.fMaxX = corner.x > node.fMaxX ? corner.x : node.fMaxX;
        node.fMinY = corner.y < node.fMinY ? corner.y : node.fMinY;
        node.fMaxY = corner.y > node.fMaxY ? corner.y : node.fMaxY;
    }
    StoreMap(node.aMaps[0], Transform::FromTriangle(c[0], c[2], c[1]));
    StoreMap(node.aMaps[1], Transform::FromTriangle(c[3], c[2], c[1]));
    g_Hits.push_back(node);
    ++g_uHitGeneration;
}

void ScreenClearHits()
{
    // The storage stays for the next layout (as large as the largest tree
    // registered): giving it back and growing it again at every relayout
    // would cost more than the registration itself.
    g_Hits.clear();
    ++g_uHitGeneration;
}

uint32_t GetHitGeneration()
{
    return g_uHitGeneration;
}

uint32_t GetHitCount()
{
    return static_cast<uint32_t>(g_Hits.size());
}

BaseItemImpl* HitTest(const Vector2& position)
{
    for (size_t i = g_Hits.size(); i-- > 0;)
        if (g_Hits[i].Contains(position))
            return g_Hits[i].pItem;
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
