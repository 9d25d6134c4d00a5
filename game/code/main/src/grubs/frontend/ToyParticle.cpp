/*
 * Drives one particle effect as a moody toy. The effect is created on the first show that finds a
 * resource set, then kept: hiding suspends and unhooks it, and the next show hooks it up again and
 * resumes it. Attaching goes either to a named scene, through the toy links, or to another
 * positioned toy, which takes the effect through its own attach operation. Mood steps start and
 * stop emission through the visibility calls, so a shown toy need not be emitting.
 */
#include "grubs/frontend/ToyParticle.h"

#include <cstring>

#include "grubs/World/BaseParticleEffect.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ResourceGroupToys.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/frontend/ToyIds.h"
#include "grubs/frontend/ToyMan.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(ToyParticle, ToyMoody, XEntityClass, &CLSID_ToyParticle, &g_GameUnit)

namespace
{
const char* const kNoAttachments = "You can not attach to paricles in the toy system";

// These names are matched exactly, case included; Attach treats other text as a toy's GID.
bool IsSceneName(const char* psz)
{
    return std::strcmp(psz, "FOREGROUND") == 0 || std::strcmp(psz, "INTRO") == 0 || std::strcmp(psz, "BACKGROUND") == 0;
}
} // namespace

ToyParticle::ToyParticle()
{
    m_TypeMask |= kToyType_Particle;
}

ToyParticle::~ToyParticle() = default;

BaseParticleEffect* ToyParticle::GetEffect() const
{
    return m_pEffect.Get();
}

uint32_t ToyParticle::SaveData(uint8_t* pDest)
{
    // LoadData must read these fields in this same order, as the base block begins right where
    // they end.
    ToySnapWriter w(pDest);
    w(m_Resource);
    w(m_Attached);
    w(m_UseLighting);
    return w.Size() + ToyMoody::SaveData(w.Next());
}

uint32_t ToyParticle::LoadData(const uint8_t* pSource)
{
    ToySnapReader r(pSource);
    r(m_Resource);
    r(m_Attached);
    r(m_UseLighting);
    return r.Size() + ToyMoody::LoadData(r.Next());
}

void ToyParticle::PostLoad()
{
    if (m_SavedAttached == m_Attached || !m_pEffect)
        return;
    if (m_Attached)
        Attach();
    else
        m_pEffect->ClearBound();
}

void ToyParticle::Shutdown()
{
    UnloadSpeechBanks();
    if (m_Attached)
        Detach();
}

void ToyParticle::ReadParticleData(const ToyParticleData& data)
{
    m_Resource = Id(data.ParticleResource);
    // Read only when attaching, so a change shows at the next Attach.
    m_UseLighting = data.UseLighting ? 1 : 0;
    ReadMoodData(data);
}

void ToyParticle::CreateEffect()
{
    // An effect that exists is kept, so a resource ID changed later does not reload it; ~0u means
    // no resource.
    if (m_pEffect || m_Resource == ~0u)
        return;
    BaseParticleEffect* pEffect = static_cast<BaseParticleEffect*>(BaseParticleEffect::c_class.CreateInstance());
    if (!pEffect)
        return;
    // Must be set before Attach and SetVisibility below, which do nothing without it.
    m_pEffect = pEffect;
    pEffect->Initialise();
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->AddChild(this, pEffect);
    const XString resource = Text(m_Resource);
    pEffect->Load(resource);
    Attach();
    // A new effect waits for StartParticle.
    SetVisibility(false);
}

void ToyParticle::Detach()
{
    if (m_pEffect)
    {
        m_pEffect->ClearBound();
        // The effect's instance leaves the scene node it hung on.
        if (ParticleView* pView = m_pEffect->GetView())
            pView->Detach();
    }
    m_Attached = 0;
}

void ToyParticle::Attach()
{
    // Cleared first so that each early return below leaves the toy marked as unattached.
    m_Attached = 0;
    if (!m_pEffect || m_AttachTo == ~0u)
        return;
    // Hung again from where it is: an instance takes one parent.
    if (ParticleView* pView = m_pEffect->GetView())
        pView->Detach();
    const XString attachTo = GetAttachToName();
    if (attachTo.IsEmpty() || attachTo == "NOTHING")
        return;
    const XString locator = GetLocatorName();
    ToyMan* pMan = ToyMan::GetInstance();
    const bool bInGame = pMan && pMan->IsInGame();
    if (IsSceneName(attachTo))
    {
        const ToyLinks& links = ToyGetLinks();
        // The link may be null, which counts as not attached. With no game running, "INTRO" and no
        // title, bAttached may be false while bNoTitle is true, and m_Attached still becomes 1.
        const bool bAttached = links.pfnAttachEffect &&
                               links.pfnAttachEffect(bInGame, attachTo, locator, m_pEffect.Get(), m_UseLighting != 0);
        // The title's intro scene gone: nothing to attach to, but the effect
        // counts as placed.
        const bool bNoTitle = !bInGame && attachTo == "INTRO" && !(links.pfnHasTitle && links.pfnHasTitle());
        m_Attached = bAttached || bNoTitle ? 1 : 0;
        return;
    }
    uint32_t uCursor = 0;
    ToyBase* pTarget = pMan ? pMan->FindNextToy(&uCursor, attachTo, false) : nullptr;
    if (!QOR_CHECK(pTarget != nullptr, "There is no toy with that GID"))
        return;
    if (pTarget->IsType(kToyType_Positioned))
    {
        AttachToToy(static_cast<ToyPositioned*>(pTarget), locator);
        m_Attached = 1;
    }
}

void ToyParticle::Reattach()
{
    if (m_pEffect)
        Attach();
}

void ToyParticle::Show(bool bRestart)
{
    if (IsToyActive())
        return;
    if (m_pEffect)
    {
        // Hide drops the attachment, so it has to be made anew before the effect resumes.
        Attach();
        m_pEffect->Resume();
    }
    else
    {
        CreateEffect();
        // Has to follow CreateEffect, since SetPosition ignores the call while there is no effect.
        SetPosition(m_BasePosition.x, m_BasePosition.y, m_BasePosition.z);
    }
    ToyMoody::Show(bRestart);
}

void ToyParticle::Hide(bool bRelease)
{
    if (m_pEffect)
    {
        if (bRelease)
            m_pEffect->Kill();
        m_pEffect->Suspend();
        if (m_Attached)
            Detach();
    }
    // The effect above is suspended even when the toy is inactive; only the base part depends on
    // the active state.
    if (IsToyActive())
        ToyMoody::Hide(bRelease);
}

HRESULT ToyParticle::AttachParticle(BaseParticleEffect*, const char*, bool)
{
    // A particle toy can hang on others but carries nothing itself, so all three attach operations
    // report the check and fail.
    QOR_CHECK_TEXT(false, kNoAttachments);
    return E_FAIL;
}

HRESULT ToyParticle::AttachMesh(BaseMesh*, const char*, bool)
{
    QOR_CHECK_TEXT(false, kNoAttachments);
    return E_FAIL;
}

HRESULT ToyParticle::AttachInstance(MeshView*, const char*, bool)
{
    QOR_CHECK_TEXT(false, kNoAttachments);
    return E_FAIL;
}

HRESULT ToyParticle::AttachToToy(ToyPositioned* pTarget, const char* pszLocator)
{
    if (!QOR_CHECK(m_pEffect, "No mesh yet to attach"))
        return E_FAIL;
    if (!QOR_CHECK(pTarget && pTarget->IsType(kToyType_Positioned), "Attaching to a toy that you can't attach to"))
        return E_FAIL;
    // The target decides how to hold the effect; if it is itself a particle toy, this returns
    // E_FAIL.
    return pTarget->AttachParticle(m_pEffect.Get(), pszLocator, m_UseLighting != 0);
}

void ToyParticle::SetPosition(float x, float y, float z)
{
    // Without an effect the base position stays unchanged too.
    if (!m_pEffect)
        return;
    m_pEffect->SetPosition(x, y, z);
    ToyPositioned::SetPosition(x, y, z);
}

HRESULT ToyParticle::SetVisibility(bool bVisible)
{
    if (m_pEffect)
    {
        // Visibility here means emission: hiding stops new particles but neither suspends nor
        // detaches the effect.
        if (bVisible)
            m_pEffect->Start();
        else
            m_pEffect->StopEmitting();
    }
    return S_OK;
}

bool ToyParticle::IsVisible()
{
    return m_pEffect && m_pEffect->IsEffectActive();
}

bool ToyParticle::IsIdle()
{
    // Without an effect this is false, unlike the base class's default, and IsVisible is false as
    // well; with one, the two are opposites.
    return m_pEffect && !m_pEffect->IsEffectActive();
}

HRESULT ToyParticle::CustomCommand(const char* pszCommand, const char*)
{
    // Case-sensitive, and the parameter is ignored. The command succeeds even if Attach found
    // nothing to hang on.
    if (pszCommand && std::strcmp(pszCommand, "REATTACH") == 0)
    {
        Attach();
        return S_OK;
    }
    return E_FAIL;
}
