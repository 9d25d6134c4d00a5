/*
 * Places, draws and animates the front end's forms, each cut into vertical bands (fragments) with
 * their own position and yaw. The constructor reads the bands and assigns the children to them;
 * ComputeTransform turns a band's placement into the matrix that LayoutFragment pushes as the
 * screen mode. Numbered events run the swing between screens in the order PrepareSwing,
 * BlendSwing, EndSwing, since the later steps use the yaws and position kept by the first. Layout
 * moves the dimming one step on, then draws band after band, handing the draw order along. The
 * weapon panel is a one-band form that leans with its users' selections.
 */
#include "grubs/frontend/FeBaseScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "grubs/Gui/FeAnimMeshImpl.h"
#include "grubs/Gui/FeBaseButtonImpl.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GadgetButton.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiTestItemImpl.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameState.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeScrollParent.h"
#include "grubs/frontend/FeStackState.h"
#include "qorhelp/IXCamera.h"
#include "xbase/XDebug.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
// Degrees in one radian: multiplying by it gives degrees, dividing by it gives radians. The
// fragments' yaws stay in degrees until the sine and cosine are taken.
constexpr float kDegrees = 180.0f / kPi;
// A form with this flag does not pass its dim level on to its mesh children in LayoutFragment.
constexpr uint32_t kFormFlag_NoDim = 0x10000000;
constexpr float kBackSeconds = 1.5f;

// The GUI camera's position: the forms stay in front of it.
void GuiCameraPosition(float afPosition[3])
{
    // Set first, so that without an application or a camera the forms are placed around the
    // origin.
    afPosition[0] = afPosition[1] = afPosition[2] = 0.0f;
    GameApp* pApp = GameApp::Get();
    IXCamera* pCamera = pApp ? pApp->GetCamera(2) : nullptr;
    if (!pCamera)
        return;
    const XVector3f& p = pCamera->GetPosition();
    afPosition[0] = p.x, afPosition[1] = p.y, afPosition[2] = p.z;
}
// Never null, since FeSetFormCameraSource puts the default back for a null argument; the callers
// use it without a test.
void (*g_pfnCameraSource)(float afPosition[3]) = &GuiCameraPosition;

// Compares hashes, not strings. The item must not be null; both callers test that first.
bool IsNamed(const Gui::BaseItemImpl* pItem, const char* const* ppszNames, size_t uCount)
{
    for (size_t i = 0; i < uCount; ++i)
        if (pItem->GetName() == Gui::Hash(ppszNames[i]))
            return true;
    return false;
}

const Gui::Hash c_LoadingScreen("LoadingScreen");

// The hint items a form may hold, shown only by screens that want them.
const char* const c_apszHints[] = {"ArrowUp.TextDescriptive",
                                   "ArrowDown.TextDescriptive",
                                   "BoxPadRS",
                                   "BoxPadLT",
                                   "BoxPadRT",
                                   "RB",
                                   "LB",
                                   "ButtonRB",
                                   "ButtonLB",
                                   "ArrowLeft.TextDescriptive",
                                   "ArrowRight.TextDescriptive"};

// A record may hold fewer values than its fragment count asks for; the missing ones read as 0
// instead of running past the end.
float Value(const std::vector<float>& values, size_t i)
{
    return i < values.size() ? values[i] : 0.0f;
}
} // namespace

// A form adds the camera point into its translation when its transforms are computed, so a new
// source shows on an existing form only after its next ComputeTransform.
void FeSetFormCameraSource(void (*pfnSource)(float afPosition[3]))
{
    g_pfnCameraSource = pfnSource ? pfnSource : &GuiCameraPosition;
}

// On these screens HandleEvent does not turn a cancel click into the back event.
bool FeIsPauseScreen(const Gui::BaseItemImpl* pScreen)
{
    static const char* const c_apsz[] = {"ScreenPause", "ScreenPauseSinglePlayer", "ScreenPauseOffline",
                                         "ScreenWeaponPanel"};
    return pScreen && IsNamed(pScreen, c_apsz, std::size(c_apsz));
}

bool FeUsesInMatchPlacement(const Gui::BaseItemImpl* pScreen)
{
    // The pause screens are laid out like the weapon panel, in the front
    // end's units at its distance: placed nearer, they would cover the
    // window five times over.
    static const char* const c_apsz[] = {"ScreenRandomLandscapeGenerator",
                                         "ScreenWeaponPanel",
                                         "ScreenHotseat",
                                         "ScreenRoundMatchResults",
                                         "LoadingScreen",
                                         "ScreenTextChat",
                                         "ScreenPause",
                                         "ScreenPauseSinglePlayer",
                                         "ScreenPauseOffline"};
    // The game state is read at the time of the call. The constructor asks once, so a form built
    // during a match keeps the near placement for its whole life, even when the state changes
    // later.
    const GameState* pState = GameState::GetInstance();
    return pScreen && pState && pState->GetCurrent() == kGameState_InMatch &&
           !IsNamed(pScreen, c_apsz, std::size(c_apsz));
}

FeBaseScreen* FeAsScreenForm(Gui::BaseItemImpl* pItem)
{
    // The kind test has to come before the cast, which checks nothing itself. Null and items of
    // other kinds give null.
    return pItem && pItem->IsKindOf(FeBaseScreen::g_TypeId) ? static_cast<FeBaseScreen*>(pItem) : nullptr;
}

FeBaseScreen::FeBaseScreen(Gui::Data& reader) : Gui::FormItemImpl(reader)
{
    // The base constructor has already taken its part from the reader, so these fields must be
    // read after it and in the record's order. The name, size and children used below are in place
    // for the same reason.
    FeBaseScreenRecord record;
    Gui::ReadFields(record, reader);
    m_Overlay = record.uOverlay != 0;
    m_Contents = record.contents;
    m_DefaultItem = record.uDefaultItem;
    // The record gives a corner and the form keeps its centre: an origin of 100 with a width of
    // 400 becomes 300.
    m_Origin[0] = record.afOrigin[0] + m_Size.x * 0.5f;
    m_Origin[1] = record.afOrigin[1] + m_Size.y * 0.5f;
    m_Origin[2] = record.afOrigin[2];
    // These angles are kept in radians, unlike the fragments' yaws: 90 in the record becomes about
    // 1.571.
    m_Angles[0] = record.afAngles[0] / kDegrees;
    m_Angles[1] = record.afAngles[1] / kDegrees;
    // Out-of-range counts are reported and clamped; the surplus values of a
    // record with more fragments were read and are passed over.
    const uint32_t uMax = record.uMaxFragments;
    QOR_CHECK(uMax <= kMaxFragments, "uMaxFragments <= kMaxFragments");
    uint32_t uCount = record.uNumFragments;
    if (!QOR_CHECK(uCount <= uMax, "m_uNumFragments <= uMaxFragments"))
        uCount = uMax;
    // Needed even after the check above, because the record's own maximum may be larger than the
    // m_Fragments array.
    uCount = std::min(uCount, kMaxFragments);
    // A count of 0 would leave the form without a panel to draw on.
    if (!QOR_CHECK(uCount != 0, "m_uNumFragments != 0"))
        uCount = 1;
    // At least 1 from here on; the code below and GetChildFragment rely on it when they take
    // m_uNumFragments - 1 as the last index.
    m_uNumFragments = uCount;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        Fragment& fragment = m_Fragments[i];
        // Neighbouring bands share an edge, so n bands need n + 1 edges: edges 0, 400, 1000 make
        // the bands 0 to 400 and 400 to 1000.
        fragment.fLeft = Value(record.edges, i);
        fragment.fRight = Value(record.edges, i + 1);
        // Each fragment takes four values in a row, x, y, z and yaw, so fragment 2 starts at value
        // 8.
        for (uint32_t k = 0; k < 3; ++k)
            fragment.afPosition[k] = Value(record.fragments, 4 * i + k);
        fragment.fYaw = Value(record.fragments, 4 * i + 3);
        fragment.fYawStart = fragment.fYawEnd = fragment.fYaw;
    }
    if (FeUsesInMatchPlacement(this))
    {
        // Taken before the count drops to 1, so that the single band left reaches from the first
        // band's left edge to the last one's right edge.
        const float fRight = m_Fragments[m_uNumFragments - 1].fRight;
        // The layouts are made for the distance their record places them
        // at: a form laid out further away is drawn smaller near the camera,
        // at the size it would have had there (else a dialog laid out at
        // the front end's distance covers the window five times over).
        const float fLaidOutAt = m_Fragments[0].afPosition[2];
        // Forms lie at negative z. One laid out at twice the near distance gets the scale 0.5; one
        // laid out at the near distance or closer keeps 1, so the scale only ever shrinks.
        m_fNearScale = fLaidOutAt < -kNearDistance ? kNearDistance / -fLaidOutAt : 1.0f;
        m_uNumFragments = 1;
        Fragment& only = m_Fragments[0];
        only.fRight = fRight;
        only.fYaw = only.fYawStart = only.fYawEnd = 0.0f;
        only.afPosition[0] = 0.0f, only.afPosition[1] = 20.0f, only.afPosition[2] = -kNearDistance;
    }
    // Sized for the children present now. GetChildFragment sends an index outside this table to
    // the last band.
    m_ChildFragments.assign(static_cast<size_t>(GetCount()), 0);
    for (int32_t c = 0; c < GetCount(); ++c)
    {
        const float x = GetChildPosition(c).x;
        uint32_t uFragment = m_uNumFragments - 1;
        // Child positions count from the form's centre and edges from its left side, hence the
        // half width taken off. With width 1000 and right edges 400 and 1000 the limits are -100
        // and 500: a child at x = -200 goes to band 0, one at 0 to band 1. A child beyond the last
        // edge stays in the last band.
        for (uint32_t i = 0; i < m_uNumFragments; ++i)
            if (m_Fragments[i].fRight - m_Size.x * 0.5f >= x)
            {
                uFragment = i;
                break;
            }
        m_ChildFragments[static_cast<size_t>(c)] = static_cast<uint8_t>(uFragment);
    }
    // Every user starts on the default item. When no child has that name, the selections stay as
    // they were.
    if (Gui::BaseItemImpl* pDefault = FindChild(Gui::Hash(m_DefaultItem)))
        for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
            SetSelectedIndex(u, IndexOf(pDefault));
    // "POSITION" is a marker in the record and not kept as a contents name; on an overlay it also
    // means that the form has no contents.
    if (m_Contents == Gui::Text("POSITION"))
    {
        m_Contents.Clear();
        if (m_Overlay)
            m_HasContents = false;
    }
    // Has to follow the near placement above, which changes the positions, the yaws and the scale
    // that the matrices are made from.
    ComputeTransforms();
    for (const char* pszHint : c_apszHints)
        if (Gui::BaseItemImpl* pHint = FindItem(pszHint))
            pHint->ModifyFlags(Gui::kBaseFlag_Visible, 0);
}

FeBaseScreen::~FeBaseScreen() = default;

int32_t FeBaseScreen::GetChildFragment(int32_t nChild) const
{
    return nChild >= 0 && static_cast<size_t>(nChild) < m_ChildFragments.size()
               ? m_ChildFragments[static_cast<size_t>(nChild)]
               : static_cast<int32_t>(m_uNumFragments) - 1;
}

// Builds a matrix for column vectors from the band's position and yaw: scale, then the extra
// transform, then the camera point. The band's left edge lands at afPosition[0] - k * W / 2
// whatever the yaw, because the h * c and h * s terms of b cancel the turn there. At yaw 0 and
// near scale 1 a point x ends at x - fLeft + afPosition[0], so a band whose position equals its
// left edge stays where it was laid out. A positive yaw takes the right edge to a lower z.
void FeBaseScreen::ComputeTransform(Fragment& f) const
{
    const float W = m_Size.x, H = m_Size.y;
    const float h = (f.fRight - f.fLeft) * 0.5f;
    const float fRadians = f.fYaw / kDegrees;
    f.fCos = std::cos(fRadians);
    f.fSin = std::sin(fRadians);
    const float c = f.fCos, s = f.fSin;
    // Content translated so the band is centred, turned about the vertical
    // axis and placed so that it swings about its left edge.
    const float a[3] = {W * 0.5f - (f.fLeft + f.fRight) * 0.5f, H * 0.5f, 0.0f};
    // Near the camera the content shrinks by the near scale about the
    // placement point, so that it keeps the size it was laid out for.
    const float k = m_fNearScale;
    const float b[3] = {f.afPosition[0] + k * (h * c - W * 0.5f), f.afPosition[1] - k * H * 0.5f,
                        f.afPosition[2] - k * h * s};
    const float ry[3][3] = {{k * c, 0.0f, k * s}, {0.0f, k, 0.0f}, {-k * s, 0.0f, k * c}};
    const Gui::Vector2 scale = Gui::GetGlobalScale();
    // Depth has no scale of its own and uses the horizontal one, so that a turned band keeps its
    // proportions between x and z.
    const float afScale[3] = {scale.x, scale.y, scale.x};
    float m[3][3], t[3];
    for (int r = 0; r < 3; ++r)
    {
        for (int k = 0; k < 3; ++k)
            m[r][k] = afScale[r] * ry[r][k];
        // The scale also applies to the placement b, so positions are in layout units, not in
        // those of the scene.
        t[r] = afScale[r] * (ry[r][0] * a[0] + ry[r][1] * a[1] + ry[r][2] * a[2] + b[r]);
    }
    if (m_bExtraApplied)
    {
        // The extra transform takes row vectors: its columns are our rows.
        const float e[3][3] = {{m_Extra.m11, m_Extra.m21, m_Extra.m31},
                               {m_Extra.m12, m_Extra.m22, m_Extra.m32},
                               {m_Extra.m13, m_Extra.m23, m_Extra.m33}};
        const float et[3] = {m_Extra.m41, m_Extra.m42, m_Extra.m43};
        float m2[3][3], t2[3];
        for (int r = 0; r < 3; ++r)
        {
            for (int k = 0; k < 3; ++k)
                m2[r][k] = e[r][0] * m[0][k] + e[r][1] * m[1][k] + e[r][2] * m[2][k];
            t2[r] = e[r][0] * t[0] + e[r][1] * t[1] + e[r][2] * t[2] + et[r];
        }
        std::memcpy(m, m2, sizeof(m));
        std::memcpy(t, t2, sizeof(t));
    }
    float afCamera[3];
    g_pfnCameraSource(afCamera);
    for (int r = 0; r < 3; ++r)
    {
        for (int k = 0; k < 3; ++k)
            f.afMatrix[r][k] = m[r][k];
        // The camera point is added last, so the extra transform turns and moves the form about
        // the camera and not about the world's origin.
        f.afTranslation[r] = t[r] + afCamera[r];
    }
}

void FeBaseScreen::ComputeTransforms()
{
    for (uint32_t i = 0; i < m_uNumFragments; ++i)
        ComputeTransform(m_Fragments[i]);
}

// The matrix is copied, so the caller need not keep it. Null switches the extra transform off. All
// bands are recomputed at once, since it is part of their stored matrices.
void FeBaseScreen::SetExtraTransform(const XMatrix43f* pMatrix)
{
    m_bExtraApplied = pMatrix != nullptr;
    if (pMatrix)
        m_Extra = *pMatrix;
    ComputeTransforms();
    Gui::InvalidateLayout();
}

// Sets each band's start and end yaw and puts the form at the start of the swing. Outgoing bands
// turn from their resting yaw to the swung-out angle, incoming ones the other way. It must be
// called with the bands at rest, because the current yaw and position are taken as the ones to
// come back to.
void FeBaseScreen::PrepareSwing(bool bDirection, bool bOutgoing)
{
    float afCamera[3];
    g_pfnCameraSource(afCamera);
    const Gui::Vector2 scale = Gui::GetGlobalScale();
    for (uint32_t i = 0; i < m_uNumFragments; ++i)
    {
        Fragment& f = m_Fragments[i];
        // A band with a positive yaw turns about its left edge, which ComputeTransform does with
        // the position unchanged. The others turn about their right edge, which BlendSwing does by
        // moving the position, so theirs is saved here for EndSwing.
        f.bHinged = f.fYaw > 0.0f;
        if (!f.bHinged)
            std::copy(f.afPosition, f.afPosition + 3, f.afSavedPosition);
        float fAngle = bDirection ? -90.0f : 90.0f;
        if (!f.bHinged)
            fAngle = -fAngle;
        // The pivot as the layer sees it, against the camera point.
        const float fPivotX = afCamera[0] + scale.x * (f.afPosition[0] - m_Size.x * 0.5f);
        const float fPivotZ = afCamera[2] + scale.x * f.afPosition[2];
        const float dx = afCamera[0] - fPivotX, dz = afCamera[2] - fPivotZ;
        // Adds the slope of the line between pivot and camera. With the pivot 100 to the left of
        // the camera and 100 behind it in z, dx and dz are both 100, so 45 degrees are added and
        // 90 becomes 135. The test avoids dividing by about zero when the pivot is straight ahead.
        if (std::fabs(dx) > 0.00001f)
            fAngle += std::atan(dz / dx) * kDegrees;
        if (bOutgoing)
        {
            f.fYawStart = f.fYaw;
            f.fYawEnd = fAngle;
        }
        else
        {
            f.fYawStart = fAngle;
            f.fYawEnd = f.fYaw;
        }
    }
    // Step 0 gives the start yaw in both directions. An incoming form would otherwise show at rest
    // until its first blend event.
    BlendSwing(0.0f, bOutgoing);
}

void FeBaseScreen::BlendSwing(float t, bool bOutgoing)
{
    // Only the upper end is clamped, so a late step cannot overshoot the end yaw.
    t = std::min(t, 1.0f);
    // c is the share of the start yaw still left, from 1 at t = 0 to 0 at t = 1. Halfway, an
    // outgoing form has c of about 0.71 and has done 29 percent of its turn, gaining speed; an
    // incoming one has 0.29 left and is slowing down.
    const float c = bOutgoing ? std::cos(t * kPi * 0.5f) : 1.0f - std::sin(t * kPi * 0.5f);
    for (uint32_t i = 0; i < m_uNumFragments; ++i)
    {
        Fragment& f = m_Fragments[i];
        const float fOldYaw = f.fYaw;
        f.fYaw = f.fYawEnd + (f.fYawStart - f.fYawEnd) * c;
        if (!f.bHinged)
        {
            // Keeps turning about its right edge: the edge stays put.
            const float h2 = f.fRight - f.fLeft;
            const float fOld = fOldYaw / kDegrees, fNew = f.fYaw / kDegrees;
            // The shift goes from the last yaw to the new one, so the steps add up to the same
            // total however many there are. This holds only while yaw and position change
            // together; setting one of them alone during a swing displaces the band.
            f.afPosition[0] += h2 * (std::cos(fOld) - std::cos(fNew));
            f.afPosition[2] -= h2 * (std::sin(fOld) - std::sin(fNew));
        }
        ComputeTransform(f);
    }
    Gui::InvalidateLayout();
}

// Puts the bands back at rest in both directions: an outgoing form returns to the yaw it started
// from, ready to be shown again. The saved position is copied back rather than reached by steps,
// which drops their rounding errors.
void FeBaseScreen::EndSwing(bool bOutgoing)
{
    for (uint32_t i = 0; i < m_uNumFragments; ++i)
    {
        Fragment& f = m_Fragments[i];
        f.fYaw = bOutgoing ? f.fYawStart : f.fYawEnd;
        if (!f.bHinged)
            std::copy(f.afSavedPosition, f.afSavedPosition + 3, f.afPosition);
        ComputeTransform(f);
    }
    Gui::InvalidateLayout();
}

bool FeBaseScreen::HandleEvent(Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    switch (nType)
    {
    case Gui::kGuiEvent_KillQuery:
        for (int32_t i = 0; i < GetCount(); ++i)
            if (Gui::BaseItemImpl* pChild = GetChild(i); pChild && pChild->IsKindOf(FeBaseButtonImpl::g_TypeId))
                static_cast<FeBaseButtonImpl*>(pChild)->Kill();
        return Gui::FormItemImpl::HandleEvent(pEvent);
    // Hovering counts only in pointer mode, which a pointer move switches on and a navigation
    // event switches off. A resting pointer therefore cannot take the selection from a user who
    // navigates by keys or pad.
    case Gui::kGuiEvent_PointerOver:
        if (!FeIsPointerMode())
            return true;
        return Gui::FormItemImpl::HandleEvent(pEvent);
    case 48:
        return true;
    case Gui::kGuiEvent_PointerMove:
        FeSetPointerMode(true);
        return Gui::FormItemImpl::HandleEvent(pEvent);
    case Gui::kGuiEvent_NavigateUp:
    case Gui::kGuiEvent_NavigateDown:
    case Gui::kGuiEvent_NavigateLeft:
    case Gui::kGuiEvent_NavigateRight:
        FeSetPointerMode(false);
        return Gui::FormItemImpl::HandleEvent(pEvent);
    case 34:
    case 35:
    case 39:
    case 40:
        // 34 and 35 start an outgoing swing, 39 and 40 an incoming one; 34 and 39 turn in the
        // first direction. The base handler still sees swing events, but its answer is ignored and
        // they count as handled.
        PrepareSwing(nType == 34 || nType == 39, nType == 34 || nType == 35);
        Gui::FormItemImpl::HandleEvent(pEvent);
        return true;
    case 36:
    case 42:
        BlendSwing(FeEventFloat(pEvent), nType == 36);
        Gui::FormItemImpl::HandleEvent(pEvent);
        return true;
    case 37:
    case 43:
        EndSwing(nType == 37);
        Gui::FormItemImpl::HandleEvent(pEvent);
        return true;
    // Makes the present placement both start and end of the swing, so blend and end events that
    // follow leave the form where it is.
    case 41:
        for (uint32_t i = 0; i < m_uNumFragments; ++i)
        {
            Fragment& f = m_Fragments[i];
            f.fYawStart = f.fYawEnd = f.fYaw;
            std::copy(f.afPosition, f.afPosition + 3, f.afSavedPosition);
        }
        return true;
    case 45:
        // Level and target are set together, so the dimming jumps to the value instead of stepping
        // towards it in Layout.
        m_fDim = m_fTargetDim = FeEventFloat(pEvent);
        Gui::InvalidateLayout();
        return true;
    default:
        break;
    }
    // The base handler goes first, so whatever it handles, a cancel click or event 30 included,
    // never reaches the default back behaviour below.
    if (Gui::FormItemImpl::HandleEvent(pEvent))
        return true;
    const uint32_t uUser = FeEventUser(pEvent, 0);
    if (nType == Gui::kGuiEvent_InputClick && pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId) &&
        static_cast<const Gui::InputEventImpl*>(pEvent)->GetChannel() == FeCancelChannel() &&
        FeCancelChannel() >= 0 && !FeIsPauseScreen(this))
    {
        FePlaySound("Fendle/Frontend/FE_Back");
        // Going back is sent as an event rather than done here, so that handlers of event 30 get
        // their turn before the pop below.
        FeSendUserEvent(this, 30, uUser);
        return true;
    }
    if (nType == 30)
    {
        FePopScreen(kBackSeconds, uUser);
        return true;
    }
    // During a transition focus changes leave the dimming alone. The event is not marked as
    // handled, so false is still returned.
    if ((nType == Gui::kGuiEvent_FocusGained || nType == Gui::kGuiEvent_FocusLost) && !FeIsTransitioning())
    {
        m_fTargetDim = nType == Gui::kGuiEvent_FocusGained ? 0.0f : kDimmed;
        Gui::InvalidateLayout();
    }
    return false;
}

int32_t FeBaseScreen::LayoutFragment(uint32_t uFragment, int32_t nDrawOrder)
{
    const Fragment& f = m_Fragments[uFragment];
    Gui::ScreenMode mode;
    const bool bLoading = GetName() == c_LoadingScreen;
    mode.pszLayer = bLoading ? "PostProcess:Gui2" : "PostProcess:Gui1";
    for (int r = 0; r < 3; ++r)
    {
        for (int k = 0; k < 3; ++k)
            mode.m[r][k] = f.afMatrix[r][k];
        mode.t[r] = f.afTranslation[r];
    }
    // Without a pushed mode nothing is drawn and nothing may be popped, so this returns before
    // PopScreenMode with the draw order unchanged.
    if (!Gui::PushScreenMode(mode))
        return nDrawOrder;
    const bool bDim = !AreAnyFlags(kFormFlag_NoDim);
    for (int32_t i = 0; i < GetCount(); ++i)
    {
        if (GetChildFragment(i) != static_cast<int32_t>(uFragment))
            continue;
        Gui::BaseItemImpl* pChild = GetChild(i);
        if (bDim && pChild->IsKindOf(FeAnimMeshImpl::g_TypeId))
            static_cast<FeAnimMeshImpl*>(pChild)->SetFade(m_fDim);
        // Children are laid out relative to the form alone: the form's place in the scene comes
        // from the pushed mode, and adding it here too would apply it twice.
        const Gui::Transform world = Gui::Transform::Compose(Gui::Transform::Identity(), GetChildTransform(i));
        // On the loading screen each child is laid out from order 0 and the running order does not
        // advance in this pass.
        const int32_t nOrder = pChild->Layout(bLoading ? 0 : nDrawOrder, world);
        if (!bLoading)
            nDrawOrder = nOrder;
    }
    // The second pass: highlighted buttons lifted into their overlay, the
    // weapon panel cells' icons and numbers, the panels' dimming cover-ups,
    // the scroll grids' overlays.
    for (int32_t i = 0; i < GetCount(); ++i)
    {
        if (GetChildFragment(i) != static_cast<int32_t>(uFragment))
            continue;
        Gui::BaseItemImpl* pChild = GetChild(i);
        const Gui::Transform world = Gui::Transform::Compose(Gui::Transform::Identity(), GetChildTransform(i));
        if (pChild->IsKindOf(FeButtonItemImpl::g_TypeId) && pChild->AreAnyFlags(Gui::kBaseFlag_Visible))
            nDrawOrder = static_cast<FeButtonItemImpl*>(pChild)->LayoutOverlay(nDrawOrder, world);
        else if (pChild->IsKindOf(GadgetButton::g_TypeId))
            nDrawOrder = static_cast<GadgetButton*>(pChild)->LayoutOverlay(nDrawOrder, world);
        else if (pChild->IsKindOf(FeAnimMeshImpl::g_TypeId))
            nDrawOrder = static_cast<FeAnimMeshImpl*>(pChild)->LayoutCoverup(nDrawOrder, world);
        else if (pChild->IsKindOf(FeScrollParent::g_TypeId))
            nDrawOrder = static_cast<FeScrollParent*>(pChild)->LayoutOverlays(nDrawOrder, world);
    }
    Gui::PopScreenMode();
    return nDrawOrder;
}

// The world transform serves only to register the hit area, and only for a form both visible and
// active. A hidden form frees its resources and uses up no draw order.
int32_t FeBaseScreen::Layout(int32_t nDrawOrder, const Gui::Transform& world)
{
    if (AreAllFlags(Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active))
        Gui::CoreRegisterHit(this, world);
    if (!AreAnyFlags(Gui::kBaseFlag_Visible))
    {
        FreeResources();
        return nDrawOrder;
    }
    // The dimming advances once per layout, not by time. The min and max make the last step land
    // exactly on the target, so the comparison below becomes equal and the repeated layouts stop.
    if (m_fDim < m_fTargetDim)
        m_fDim = std::min(m_fDim + kDimStep, m_fTargetDim);
    else if (m_fDim > m_fTargetDim)
        m_fDim = std::max(m_fDim - kDimStep, m_fTargetDim);
    if (m_fDim != m_fTargetDim)
        Gui::InvalidateLayout();
    for (uint32_t i = 0; i < m_uNumFragments; ++i)
        nDrawOrder = LayoutFragment(i, nDrawOrder);
    return nDrawOrder;
}

bool FeBaseScreen::Register()
{
    return Gui::RegisterType("FeBaseScreen", [](Gui::Data& reader) -> Gui::BaseItemImpl* {
        return new FeBaseScreen(reader);
    });
}

FeWeaponPanelScreen::FeWeaponPanelScreen(Gui::Data& reader) : FeBaseScreen(reader)
{
    QOR_CHECK(m_uNumFragments == 1,
              "(m_uNumFragments == 1) && \"code to handler weapon panel assumes that there is only one fragment\"");
    // The position as the base constructor left it; Layout works out each lean from this copy, so
    // the offsets never pile up.
    std::copy(m_Fragments[0].afPosition, m_Fragments[0].afPosition + 3, m_afHome);
}

int32_t FeWeaponPanelScreen::Layout(int32_t nDrawOrder, const Gui::Transform& world)
{
    if (AreAnyFlags(Gui::kBaseFlag_Visible))
    {
        float fSum = 0.0f;
        int32_t nSelected = 0;
        for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
        {
            if (!(GetUserMask() & (1u << u)))
                continue;
            // On an empty form the last child is -1: no selection.
            const int32_t nIndex = std::min(GetSelectedIndex(u), GetCount() - 1);
            if (nIndex < 0)
                continue;
            fSum += GetChildPosition(nIndex).x;
            ++nSelected;
        }
        const float fHalf = m_Size.x * 0.5f;
        // The yaw follows the mean x of the selections, up to 7 degrees at the form's edge. With a
        // width of 1000, one selection at x = 250 gives -3.5 degrees, while two at -250 and 250
        // cancel out to 0. Without a selection, or with a width of 0, the panel goes back to
        // facing straight.
        m_fTargetYaw = nSelected > 0 && fHalf > 0.0f ? -7.0f * (fSum / static_cast<float>(nSelected)) / fHalf : 0.0f;
        Fragment& f = m_Fragments[0];
        // Each layout covers a tenth of the remaining way: towards -3.5 the yaw goes from 0 to
        // -0.35, then to -0.665. It never quite arrives, so new layouts are requested only while
        // 0.01 degrees or more are left.
        f.fYaw += 0.1f * (m_fTargetYaw - f.fYaw);
        const float h = (f.fRight - f.fLeft) * 0.5f;
        const float fRadians = f.fYaw / (180.0f / kPi);
        // ComputeTransform turns a band about its left edge. These offsets move that edge so that
        // the band's middle stays in place instead, and they overwrite any position set elsewhere.
        f.afPosition[0] = m_afHome[0] + (1.0f - std::cos(fRadians)) * h;
        f.afPosition[1] = m_afHome[1];
        f.afPosition[2] = m_afHome[2] + std::sin(fRadians) * h;
        ComputeTransform(f);
        if (std::fabs(f.fYaw - m_fTargetYaw) >= 0.01f)
            Gui::InvalidateLayout();
    }
    return FeBaseScreen::Layout(nDrawOrder, world);
}

bool FeWeaponPanelScreen::Register()
{
    return Gui::RegisterType("FeWeaponPanelScreen", [](Gui::Data& reader) -> Gui::BaseItemImpl* {
        return new FeWeaponPanelScreen(reader);
    });
}
