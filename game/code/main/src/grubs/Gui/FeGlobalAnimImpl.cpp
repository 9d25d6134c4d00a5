/*
 * Moves pop-ups by copying an animated mesh's locator onto the pop-up's item, and keeps a small
 * screen stack for pop-ups. PlayAnim makes the mesh through a replaceable factory, starts the clip
 * and locks input; Update, called again while it returns true, moves the item, then clears
 * placement and lock when the clip ends. m_AnimId tells whether a clip is held, and so whether an
 * unlock is still owed. The stack functions try their front-end hook first and fall back on
 * g_apScreens.
 */
#include "grubs/Gui/FeGlobalAnimImpl.h"

#include <map>

#include "grubs/Gui/FeFrontEndHooks.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "xbase/QorPtr.h"
#include "xbase/XDebug.h"
#include "xmath/XMatrix.h"
#include "xrm/XMeshInstance.h"

namespace
{
constexpr const char* kPopupLayer = "PostProcess:Gui1";

class EngineAnimGraphics : public FeAnimGraphics
{
public:
    explicit EngineAnimGraphics(XMeshInstance* pInstance) : m_pInstance(pInstance) {}
    ~EngineAnimGraphics() override { m_pInstance->Release(); }
    bool PlayAnim(const char* pszClip, int32_t* pnHandle) override
    {
        *pnHandle = -1;
        return XSUCCEEDED(m_pInstance->PlayAnimByName(pszClip, false, 1.0f, 0.0f, 0.0f, pnHandle)) &&
               *pnHandle != -1;
    }
    void StopAnims(int32_t nHandle) override { m_pInstance->StopAnims(nHandle); }
    bool IsPlaying(int32_t nHandle) override { return m_pInstance->IsAnimPlaying(nHandle); }
    bool GetLocator(const char* pszLocator, Gui::Transform* pOut) override
    {
        XMatrix43f m;
        if (XFAILED(m_pInstance->GetLocatorTransform(pszLocator, &m)))
            return false;
        // The GUI's plane is the layer's x-y plane.
        pOut->m_Data[0][0] = m.m11, pOut->m_Data[0][1] = m.m21;
        // The 2x2 part is transposed on the way: a quarter turn with m12 = 1 and m21 = -1 gives
        // m_Data[0] = {0, -1} and m_Data[1] = {1, 0}. FeAnimGraphics::GetLocatorMatrix turns it
        // back the same way.
        pOut->m_Data[1][0] = m.m12, pOut->m_Data[1][1] = m.m22;
        pOut->m_Data[2][0] = m.m41, pOut->m_Data[2][1] = m.m42;
        pOut->m_fZ = 0.0f;
        return true;
    }
    bool GetLocatorMatrix(const char* pszLocator, XMatrix43f* pOut) override
    {
        return XSUCCEEDED(m_pInstance->GetLocatorTransform(pszLocator, pOut));
    }

private:
    XMeshInstance* m_pInstance; // one reference
};

FeAnimGraphics* CreateEngineAnim(const char* pszMesh)
{
    QorPtr<XMeshInstance> p;
    if (XFAILED(::GrmCreateInstance(pszMesh, p, kPopupLayer, false)) || !p)
        return nullptr;
    // The wrapper needs a reference of its own, since p gives up its one on return;
    // ~EngineAnimGraphics releases it.
    p->AddRef();
    return new EngineAnimGraphics(p.Get());
}

FeAnimGraphicsFactory g_pfnAnimFactory = &CreateEngineAnim;

// The item's place in its parent.
void SetPlacement(Gui::BaseItemImpl* pItem, const Gui::Transform& transform)
{
    Gui::ListItemImpl* pParent = pItem->GetParentImpl();
    if (!pParent)
        return;
    const int32_t nIndex = pParent->IndexOf(pItem);
    if (nIndex >= 0)
        pParent->SetChildTransform(nIndex, transform);
}

// Pop-ups by their words; words are never handed out twice (0 is none).
std::map<uint32_t, FeGlobalAnimImpl*>& PopupWords()
{
    // Made on first use inside a pop-up's constructor, so a pop-up with static lifetime can
    // register whatever the order of initialisation, and the map is destroyed after it.
    static std::map<uint32_t, FeGlobalAnimImpl*> words;
    return words;
}
uint32_t g_uNextWord = 0;

constexpr uint32_t kMaxScreenDepth = 32;
Gui::BaseItemImpl* g_apScreens[kMaxScreenDepth] = {}; // one reference each
uint32_t g_nScreenDepth = 0;
} // namespace

bool FeAnimGraphics::GetLocatorMatrix(const char* pszLocator, XMatrix43f* pOut)
{
    Gui::Transform place;
    if (!GetLocator(pszLocator, &place))
        return false;
    *pOut = {};
    pOut->m11 = place.m_Data[0][0], pOut->m21 = place.m_Data[0][1];
    pOut->m12 = place.m_Data[1][0], pOut->m22 = place.m_Data[1][1];
    pOut->m33 = 1.0f;
    pOut->m41 = place.m_Data[2][0], pOut->m42 = place.m_Data[2][1], pOut->m43 = place.m_fZ;
    return true;
}

void FeSetAnimGraphicsFactory(FeAnimGraphicsFactory pfnFactory)
{
    // The factory is asked only by a pop-up that has no mesh, so one already made stays in use
    // until ReleaseMesh.
    g_pfnAnimFactory = pfnFactory ? pfnFactory : &CreateEngineAnim;
}

FeGlobalAnimImpl::FeGlobalAnimImpl(const char* pszMesh, const char* pszLocator)
    : m_MeshName(pszMesh ? pszMesh : ""), m_LocatorName(pszLocator ? pszLocator : "")
{
    // The first word is 1. After 4294967295 the increment wraps to 0, which is stepped over
    // because 0 stands for no pop-up.
    if (++g_uNextWord == 0)
        ++g_uNextWord;
    m_UserData = g_uNextWord;
    PopupWords()[m_UserData] = this;
}

FeGlobalAnimImpl::~FeGlobalAnimImpl()
{
    PopupWords().erase(m_UserData);
    StopAnim();
    delete m_AnimMesh;
}

FeGlobalAnimImpl* FeGlobalAnimImpl::FromUserData(uint32_t uUserData)
{
    const auto it = PopupWords().find(uUserData);
    return it == PopupWords().end() ? nullptr : it->second;
}

bool FeGlobalAnimImpl::PlayAnim(const char* pszClip, const Gui::BaseItem& screenItem)
{
    QOR_ASSERT(m_AnimId == kNoAnim);
    StopAnim();
    if (!m_AnimMesh)
    {
        m_AnimMesh = g_pfnAnimFactory(m_MeshName);
        if (!m_AnimMesh)
            return false;
    }
    int32_t nHandle = kNoAnim;
    if (pszClip && m_AnimMesh->PlayAnim(pszClip, &nHandle) && nHandle != kNoAnim)
    {
        // Handle and lock are set together and undone together, in StopAnim or at the end of
        // Update, so one started clip gives one unlock.
        m_AnimId = nHandle;
        Gui::LockInputAllUsers(true);
    }
    // Places the item at the locator within this call instead of a pump later; when no clip
    // started, it returns false at once.
    return Update(screenItem);
}

bool FeGlobalAnimImpl::Update(const Gui::BaseItem& screenItem)
{
    if (m_AnimId == kNoAnim)
        return false;
    QOR_CHECK(screenItem.IsValid(), "ScreenItem.IsValid()");
    // The front end places its screen forms by the locator's 3-D placement;
    // without it the pop-up moves in its parent.
    const auto pfnPlace = FeGetFrontEndHooks().pfnPlaceScreen;
    if (m_AnimMesh->IsPlaying(m_AnimId))
    {
        if (pfnPlace)
        {
            XMatrix43f matrix;
            if (m_AnimMesh->GetLocatorMatrix(m_LocatorName, &matrix))
            {
                if (screenItem.IsValid())
                {
                    screenItem->RequestPump();
                    QOR_CHECK(pfnPlace(screenItem.Get(), &matrix), "ScreenItem->IsKindOf(FeBaseScreen::g_TypeId)");
                }
                return true;
            }
        }
        else if (Gui::Transform place; m_AnimMesh->GetLocator(m_LocatorName, &place))
        {
            if (screenItem.IsValid())
            {
                screenItem->RequestPump();
                SetPlacement(screenItem.Get(), place);
            }
            return true;
        }
    }
    // Reached when the clip has ended, but also when the locator is missing, so a mesh without it
    // does not hold the input lock.
    m_AnimId = kNoAnim;
    if (screenItem.IsValid())
    {
        if (pfnPlace)
            pfnPlace(screenItem.Get(), nullptr);
        else
            SetPlacement(screenItem.Get(), Gui::Transform::Identity());
    }
    Gui::LockInputAllUsers(false);
    return false;
}

void FeGlobalAnimImpl::StopAnim()
{
    if (!m_AnimMesh || m_AnimId == kNoAnim)
        return;
    m_AnimMesh->StopAnims(m_AnimId);
    m_AnimId = kNoAnim;
    Gui::LockInputAllUsers(false);
}

void FeGlobalAnimImpl::ReleaseMesh()
{
    // The handle belongs to this mesh, so the clip has to be stopped before the mesh is deleted.
    StopAnim();
    delete m_AnimMesh;
    m_AnimMesh = nullptr;
}

void FePushPopupScreen(const Gui::ListItem& parent, Gui::Hash name)
{
    if (const auto pfnPush = FeGetFrontEndHooks().pfnPushPopupScreen)
        return pfnPush(parent, name);
    if (!QOR_CHECK(g_nScreenDepth < kMaxScreenDepth, "(g_nScreenDepth < kMaxScreenDepth) && \"out of space in the "
                                                     "screen stack\""))
        return;
    Gui::BaseItemImpl* pItem = parent.IsValid() ? parent->FindChild(name) : nullptr;
    if (pItem)
        pItem->AddRef();
    g_apScreens[g_nScreenDepth++] = pItem;
}

void FePopPopupScreen(Gui::Hash name)
{
    if (const auto pfnPop = FeGetFrontEndHooks().pfnPopPopupScreen)
        return pfnPop(name);
    if (!QOR_CHECK(g_nScreenDepth > 0, "(g_nScreenDepth > 0) && \"Something bad has happened\""))
        return;
    // Only the top can go: with A below B, popping A changes nothing until B has been popped.
    Gui::BaseItemImpl* pTop = g_apScreens[g_nScreenDepth - 1];
    if (!pTop || pTop->GetName() != name)
        return;
    // The slot is emptied and the depth lowered before the release, so anything that runs when the
    // item dies no longer finds it on the stack.
    g_apScreens[--g_nScreenDepth] = nullptr;
    pTop->Release();
}

uint32_t FeGetScreenDepth()
{
    if (const auto pfnDepth = FeGetFrontEndHooks().pfnGetScreenDepth)
        return pfnDepth();
    return g_nScreenDepth;
}

Gui::BaseItemImpl* FeGetScreen(uint32_t uIndex)
{
    if (const auto pfnScreen = FeGetFrontEndHooks().pfnGetScreen)
        return pfnScreen(uIndex);
    // Index 0 is the bottom entry. The own list adds no reference for the caller; past the depth
    // the answer is null.
    return uIndex < g_nScreenDepth ? g_apScreens[uIndex] : nullptr;
}
