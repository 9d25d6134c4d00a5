/*
 * Runs particle effects for the game, with logical state kept apart from the engine objects that
 * draw it. BaseParticleEffect holds a plain record (flags, times, position, names) that snapshots
 * copy byte for byte, and drives a ParticleView made by a replaceable factory. Calls go to the
 * record first or alone when no view exists, so the logic runs without one. The usual order is
 * Initialise, Load, Activate, then LogicalUpdate each step until the run times out; LoadData must
 * be followed by PostLoad, which brings the view back in line with the record.
 * TransientParticleEffect is a thin holder of a view, with no run times or flags of its own.
 */
#include "grubs/World/BaseParticleEffect.h"

#include <cstring>
#include <string>

#include "grubs/World/BaseMesh.h"
#include "grubs/World/WorldClock.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "particles/XPfxEmitter.h"
#include "particles/XPfxEmitterGeom.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xrm/XMeshInstance.h"
#include "xmath/XMatrix.h"
#include "xrm/XResourceInstance.h"
#include "xs/XS_Core.h"

QOR_IMPLEMENT_TASK_CLASS(BaseParticleEffect, BaseEntity, XEntityClass, &CLSID_BaseParticleEffect, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(TransientParticleEffect, TaskObject, XEntityClass, &CLSID_TransientParticleEffect,
                         &g_GameUnit)

const char* const g_pszParticleLayerMap = "RenderPressureInput:SmokePressure,RenderVelocityInput:SmokeVelocity,"
                                          "RenderSmokeInput:ForegroundParticles,MainBack2:Weapons,"
                                          "ForegroundShadow:Shadow";

// Accepts exactly one flag: 2 gives "SMOP", but a combination such as 3, or 0, is reported and
// answers null.
const char* ParticleRenderBin(uint32_t uRenderAs)
{
    switch (uRenderAs)
    {
    case 1: return "NORM";
    case 2: return "SMOP";
    case 4: return "VELP";
    case 8: return "PREP";
    case 32: return "POST";
    default: break;
    }
    QOR_CHECK(false, "Invalid 'RenderAs' flags");
    return nullptr;
}

namespace
{
// Visits the node itself before its children, depth first, and calls fn for each node of type T. A
// null node ends that branch.
template <class T, class F> void WalkNodes(XContainer* pNode, F fn)
{
    if (!pNode)
        return;
    if (T* p = QorDynamicCast<T>(pNode))
        fn(p);
    if (XInteriorNode* pInterior = QorDynamicCast<XInteriorNode>(pNode))
        for (uint32_t i = 0; i < pInterior->m_Children.GetCount(); ++i)
            WalkNodes<T>(static_cast<XContainer*>(pInterior->m_Children.Elements<IXSerializable*>()[i]), fn);
}

// The engine's instance of an effect resource and the effect inside it.
class EngineParticleView final : public ParticleView
{
public:
    // Succeeds as soon as the instance exists, even when no effect is found in it; both effect
    // pointers then stay null and the calls that need one do nothing. The instance starts hidden
    // and the effect inactive, so nothing shows before a start.
    bool Load(const char* pszName)
    {
        QorPtr<XMeshInstance> pInst;
        const HRESULT hRes = GrmCreateInstance<XMeshInstance>(pszName, pInst, g_pszParticleLayerMap, false);
        if (XFAILED(hRes) || !pInst)
        {
            QOR_CHECK(false, "Couldn't initialise particle effect!");
            return false;
        }
        m_pInst = pInst;
        m_pInst->SetVisible(false);
        XPfxEffect* pNew = nullptr;
        XPfxParticleEffect* pOld = nullptr;
        // The first match in the walk is kept here, while the older form below keeps the last. The
        // older form is looked for only when there is no newer one.
        WalkNodes<XPfxEffect>(m_pInst->GetRoot(), [&](XPfxEffect* p) {
            if (!pNew)
                pNew = p;
        });
        if (!pNew)
            WalkNodes<XPfxParticleEffect>(m_pInst->GetRoot(), [&](XPfxParticleEffect* p) { pOld = p; });
        if (pNew)
        {
            m_pNew = pNew;
            m_pNew->m_bActive = false;
            m_pNew->BindEmitters();
            for (uint32_t i = m_pNew->GetEmitterCount(); i-- > 0;)
                if (XPfxEmitter* e = m_pNew->GetEmitter(i))
                    ParticleRenderBin(e->m_uRenderAsFlags);
        }
        else if (pOld)
        {
            m_pOld = pOld;
            m_pOld->m_bActive = false;
            m_pOld->BindEmitters();
            // Only the older form gets a scene name; BaseParticleEffect records it so that
            // PostLoad can make the view again.
            m_strScene = pszName;
        }
        return true;
    }

    bool IsOlderForm() const override { return m_pOld.Get() != nullptr; }
    const char* GetSceneName() const override { return m_strScene.c_str(); }
    void SetVisible(bool bVisible) override { m_pInst->SetVisible(bVisible); }
    void SetPosition(const XVector3f& v) override
    {
        if (m_pNew)
            m_pNew->SetEffectPosition(v.x, v.y, v.z);
        if (m_pOld)
            m_pOld->SetEffectPosition(v.x, v.y, v.z);
        m_Position = v;
    }
    // Turns the whole instance, and only for the older form. SetInstanceRotation turns it for
    // either form.
    void SetRotation(const XVector3f& v) override
    {
        if (m_pOld)
            m_pInst->SetRotation(v, false);
    }
    void SetWind(const XVector3f& v) override
    {
        if (m_pNew)
            m_pNew->SetWind(v.x, v.y, v.z);
        if (m_pOld)
            m_pOld->SetWind(v.x, v.y, v.z);
    }
    void Restart() override
    {
        if (m_pNew)
        {
            m_pNew->Reset();
            m_pNew->ApplyPosition();
        }
        if (m_pOld)
        {
            m_pOld->Reset();
            m_pOld->ApplyTransform();
        }
    }
    float GetDuration() override
    {
        if (m_pNew)
            return m_pNew->m_fMaxDuration;
        return m_pOld ? m_pOld->m_fMaxDuration : 0.0f;
    }
    // The newer form always answers false, so its run always gets an end time from GetDuration.
    bool EmitsForever() override { return m_pOld && (m_pOld->HasEndlessEmitter() || m_pOld->HasLoopingEmitter()); }
    void StopEmitting() override
    {
        if (m_pNew)
            m_pNew->StopEmitters();
        if (m_pOld)
            m_pOld->StopEmitters();
    }
    void ResetEmitters() override
    {
        if (m_pOld)
        {
            m_pOld->ResetEmitters();
            m_pOld->m_bActive = false;
        }
    }
    // The newer form is reset whatever bReset says; the older one is only stopped when bReset is
    // false.
    void Clear(bool bReset) override
    {
        if (m_pNew)
        {
            m_pNew->Stop();
            m_pNew->Reset();
        }
        if (m_pOld)
        {
            m_pOld->Stop();
            if (bReset)
                m_pOld->Reset();
        }
    }
    bool IsAlive() override
    {
        if (m_pNew)
            return m_pNew->m_bActive;
        return m_pOld && m_pOld->m_bActive;
    }
    void Rebind() override
    {
        if (m_pNew)
        {
            m_pNew->BindEmitters();
            m_pNew->Reset();
        }
        if (m_pOld)
        {
            m_pOld->BindEmitters();
            m_pOld->Reset();
        }
    }
    bool AttachTo(MeshView* pMesh, const char* pszNode) override
    {
        XMeshInstance* pParent = pMesh ? pMesh->GetEngineInstance() : nullptr;
        return pParent && XSUCCEEDED(pParent->AttachChild(m_pInst.Get(), pszNode));
    }
    void Detach() override
    {
        if (IXResourceInstance* pParent = m_pInst->GetParent())
            pParent->DetachChild(m_pInst.Get());
    }
    // The translation row of the instance's world matrix. Without a parent it answers false, and
    // the caller falls back on its own position.
    bool GetBoundPosition(XVector3f* pOut) override
    {
        XMatrix43f m;
        if (!m_pInst->GetParent() || XFAILED(m_pInst->GetWorldMatrix(&m)))
            return false;
        *pOut = XVector3f{m.m41, m.m42, m.m43};
        return true;
    }
    void SetInstanceRotation(const XVector3f& v) override { m_pInst->SetRotation(v, false); }
    bool AttachToNode(LocatorNode* pNode) override
    {
        IXResourceInstance* pParent = pNode ? pNode->GetEngineInstance() : nullptr;
        return pParent && XSUCCEEDED(pParent->AttachChild(m_pInst.Get(), nullptr));
    }
    void SetTransform(const XMatrix43f& m) override { m_pInst->SetParentMatrix(m); }

    // The effect is reset and made inactive before the instance leaves its parent. The instance is
    // null when Load failed, and Detach would dereference it, hence the test.
    ~EngineParticleView() override
    {
        if (m_pNew)
        {
            m_pNew->Reset();
            m_pNew->m_bActive = false;
        }
        if (m_pOld)
        {
            m_pOld->Reset();
            m_pOld->m_bActive = false;
        }
        if (m_pInst)
            Detach();
    }

private:
    QorPtr<XMeshInstance> m_pInst;
    // Load sets at most one of these two, and every call picks its path by which one is set.
    QorPtr<XPfxEffect> m_pNew;
    QorPtr<XPfxParticleEffect> m_pOld;
    std::string m_strScene;
    XVector3f m_Position = {0.0f, 0.0f, 0.0f};
};

// An empty or unknown name answers null quietly, before Load could report a failure.
std::unique_ptr<ParticleView> EngineFactory(const char* pszName, bool bScene)
{
    if (!pszName || !*pszName || !QorHelp::GrmFindResourceId(pszName))
        return nullptr;
    auto p = std::make_unique<EngineParticleView>();
    if (!p->Load(pszName))
        return nullptr;
    return p;
}

ParticleViewFactory g_pfnFactory = &EngineFactory;

// Copies a name into a field, cut to the field after the report.
template <size_t N> void CopyCut(char (&acField)[N], const char* pszName)
{
    const char* psz = pszName ? pszName : "";
    size_t n = std::strlen(psz);
    QOR_CHECK(n < N, "QorStrlen( pszName ) < sizeof( m_Name )");
    if (n >= N)
        n = N - 1;
    std::memset(acField, 0, N);
    std::memcpy(acField, psz, n);
}
} // namespace

ParticleViewFactory BaseParticleEffect::SetViewFactory(ParticleViewFactory pfn)
{
    // Null puts the engine's factory back. The previous factory is returned so that a caller can
    // restore it; views already made are not affected.
    ParticleViewFactory pOld = g_pfnFactory;
    g_pfnFactory = pfn ? pfn : &EngineFactory;
    return pOld;
}

std::unique_ptr<ParticleView> BaseParticleEffect::MakeView(const char* pszName, bool bScene)
{
    return g_pfnFactory(pszName, bScene);
}

// ---------------------------------------------------------------------------
// BaseParticleEffect

BaseParticleEffect::BaseParticleEffect()
{
    // Clears the padding as well as the fields, since SaveData copies the record as raw bytes. A
    // time of -1 means "not set".
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    m_Ld.StartTime = m_Ld.EndTime = -1;
}

BaseParticleEffect::~BaseParticleEffect()
{
    m_pView.reset();
}

void BaseParticleEffect::SetFlag(uint8_t uFlag, bool bOn)
{
    if (bOn)
        m_Ld.m_Flags[0] |= uFlag;
    else
        m_Ld.m_Flags[0] &= static_cast<uint8_t>(~uFlag);
}

// Replaces both flag bytes, so Initialised and Bound are dropped along with the rest. A second
// call is reported but still resets the record.
void BaseParticleEffect::Initialise()
{
    QOR_CHECK(!(m_Ld.m_Flags[1] & kFlag_DoubleInit), "!m_Ld.m_Flags.IsSet(kFlag_DoubleInit)");
    m_Ld.m_Flags[0] = kFlag_ClearWhenFinished | kFlag_TimedFinish | kFlag_Reload;
    m_Ld.m_Flags[1] = kFlag_DoubleInit;
    m_Ld.StartTime = m_Ld.EndTime = -1;
    m_Ld.Position[0] = m_Ld.Position[1] = m_Ld.Position[2] = 0.0f;
    // Elements 0, 4 and 8 become 1: the identity matrix. SetRotation later stores its three angles
    // in elements 0 to 2 of the same array.
    for (int32_t i = 0; i < 9; ++i)
        m_Ld.Orientation[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    m_Ld.Now = 1;
}

// Does nothing on an effect already loaded; ReleaseEffect must come first to change the resource.
// The flags are set even when no view could be made, so the logical state does not depend on the
// view.
void BaseParticleEffect::Load(const char* pszName)
{
    if (m_Ld.m_Flags[0] & kFlag_Initialised)
        return;
    m_pView = g_pfnFactory(pszName, false);
    m_Ld.m_Flags[0] |= kFlag_Initialised | kFlag_InUse | kFlag_ClearWhenFinished | kFlag_Reload;
    if (m_pView && m_pView->IsOlderForm())
    {
        CopyCut(m_Ld.m_Name, pszName);
        CopyCut(m_Ld.SceneName, m_pView->GetSceneName());
    }
}

// While the world is simulating neither the record nor the view changes.
void BaseParticleEffect::SetPosition(float x, float y, float z)
{
    if (WorldIsSimulating())
        return;
    m_Ld.Position[0] = x;
    m_Ld.Position[1] = y;
    m_Ld.Position[2] = z;
    if (m_pView)
        m_pView->SetPosition(XVector3f{x, y, z});
}

void BaseParticleEffect::SetRotation(float x, float y, float z)
{
    m_Ld.Orientation[0] = x;
    m_Ld.Orientation[1] = y;
    m_Ld.Orientation[2] = z;
    m_Ld.m_Flags[0] &= static_cast<uint8_t>(~kFlag_RotationPending);
    if (m_pView && m_pView->IsOlderForm())
        m_pView->SetRotation(XVector3f{x, y, z});
}

void BaseParticleEffect::SetWind(float x, float y, float z)
{
    if (m_pView)
        m_pView->SetWind(XVector3f{x, y, z});
}

void BaseParticleEffect::Start()
{
    if (m_pView)
    {
        m_pView->SetVisible(true);
        m_pView->Restart();
    }
    m_Ld.m_Flags[0] |= kFlag_Active | kFlag_Clocked;
    // Now is the time of the last LogicalUpdate (1 before the first), so a run is counted from
    // that step.
    m_Ld.StartTime = static_cast<int32_t>(m_Ld.Now);
    // An endless effect gets no end time, so LogicalUpdate never times it out.
    if (m_pView && m_pView->IsOlderForm() && m_pView->EmitsForever())
        m_Ld.EndTime = -1;
    else
    {
        // Seconds become milliseconds: started at 2000 with a duration of 1.5, the run ends at
        // 3500. Without a view the duration is 0 and the next update ends the run.
        const float fDuration = m_pView ? m_pView->GetDuration() : 0.0f;
        m_Ld.EndTime = static_cast<int32_t>(m_Ld.Now) + static_cast<int32_t>(fDuration * 1000.0f);
    }
}

// Needs a Load before it. Without bStart the effect is only marked as in use and does not run.
void BaseParticleEffect::Activate(bool bStart)
{
    if (WorldIsSimulating())
        return;
    QOR_CHECK((m_Ld.m_Flags[0] & kFlag_Initialised) != 0, "m_Ld.m_Flags.IsSet(kFlag_Initialised)");
    m_Ld.m_Flags[0] |= kFlag_InUse;
    if (bStart)
        Start();
}

// Ends emission but leaves the view visible and uncleared, so particles already out can live on.
// With Active gone, LogicalUpdate no longer moves the effect or watches its end time.
void BaseParticleEffect::StopEmitting()
{
    if (WorldIsSimulating())
        return;
    if (m_pView)
        m_pView->StopEmitting();
    ClearBound();
    m_Ld.m_Flags[0] &= static_cast<uint8_t>(~kFlag_Active);
}

// Unlike StopEmitting, this also forgets the run times and hides the view at once. The view and
// the Initialised flag stay, so the effect can be started again without a Load.
void BaseParticleEffect::Kill()
{
    if (WorldIsSimulating())
        return;
    m_Ld.StartTime = m_Ld.EndTime = -1;
    m_Ld.m_Flags[0] &= static_cast<uint8_t>(~kFlag_Clocked);
    if (m_pView)
    {
        m_pView->StopEmitting();
        m_pView->ResetEmitters();
        m_pView->SetVisible(false);
    }
    ClearBound();
    m_Ld.m_Flags[0] &= static_cast<uint8_t>(~kFlag_Active);
}

// bHide also asks the view for a full reset; without it an older-form effect is stopped but not
// reset, and stays visible.
void BaseParticleEffect::Clear(bool bHide)
{
    if (WorldIsSimulating())
        return;
    if (m_pView)
    {
        m_pView->Clear(bHide);
        if (bHide)
            m_pView->SetVisible(false);
    }
    // A restored record stays as it was saved, or a restart would not
    // replay the run that wrote it.
    if (!m_bRestoring)
        m_Ld.m_Flags[0] &= static_cast<uint8_t>(~kFlag_InUse);
}

// Dropping Initialised is what lets Load accept a new name. The view goes last, after Clear has
// used it.
void BaseParticleEffect::ReleaseEffect()
{
    if (!(m_Ld.m_Flags[0] & kFlag_Initialised))
        return;
    Clear(true);
    m_Ld.m_Flags[0] &= static_cast<uint8_t>(~(kFlag_Initialised | kFlag_InUse));
    m_pView.reset();
}

void BaseParticleEffect::Bind(BaseMesh* pMesh, const char* pszNode, bool bShareLights, float fAngle)
{
    AttachToMeshInstance(pMesh ? pMesh->GetView() : nullptr, pszNode, fAngle);
}

// The effect's own position is zeroed because the parent's transform now places the instance. From
// then on MoveToPlace reads the place from the node while Bound is set.
void BaseParticleEffect::AttachToMeshInstance(MeshView* pMesh, const char* pszNode, float fAngle)
{
    if (!m_pView)
        return;
    m_pView->SetInstanceRotation(XVector3f{0.0f, fAngle, 0.0f});
    m_pView->AttachTo(pMesh, pszNode);
    m_Ld.m_Flags[1] |= kFlag_Bound;
    m_pView->SetPosition(XVector3f{0.0f, 0.0f, 0.0f});
}

void BaseParticleEffect::FollowNode(LocatorNode* pNode)
{
    if (!m_pView)
        return;
    m_pView->AttachToNode(pNode);
    m_Ld.m_Flags[1] |= kFlag_Bound;
    m_pView->SetPosition(XVector3f{0.0f, 0.0f, 0.0f});
}

// Only the translation enters the record, so a snapshot does not carry the rest of the matrix;
// that part lives in the view alone.
void BaseParticleEffect::SetTransform(const XMatrix43f& m)
{
    SetPosition(m.m41, m.m42, m.m43);
    if (m_pView && !WorldIsSimulating())
        m_pView->SetTransform(m);
}

// A bound effect follows its node's world position, and falls back on the recorded one when the
// view cannot tell it. The record itself is not changed by following.
void BaseParticleEffect::MoveToPlace()
{
    if (!m_pView)
        return;
    XVector3f v{m_Ld.Position[0], m_Ld.Position[1], m_Ld.Position[2]};
    if (m_Ld.m_Flags[1] & kFlag_Bound)
    {
        XVector3f vNode;
        if (m_pView->GetBoundPosition(&vNode))
            v = vNode;
    }
    m_pView->SetPosition(v);
}

int32_t BaseParticleEffect::LogicalUpdate(uint32_t uTime)
{
    m_Ld.Now = uTime;
    if (m_Ld.m_Flags[0] & kFlag_Active)
    {
        // Simulated steps advance the record's times but leave the drawn effect where it is.
        if (!WorldIsSimulating())
            MoveToPlace();
        // Read before the end time is tested, so finishing takes two steps: with an end time of
        // 3500, the first step at or past 3500 clears the times and Clocked, and the next one
        // drops Active and clears the view.
        const bool bRunning = (m_Ld.m_Flags[0] & kFlag_Clocked) || m_Ld.StartTime != -1;
        // Widened to 64 bits so that the unsigned step time and the signed end time compare by
        // value.
        if (m_Ld.EndTime != -1 && static_cast<int64_t>(uTime) >= m_Ld.EndTime && (m_Ld.m_Flags[0] & kFlag_TimedFinish))
        {
            m_Ld.StartTime = m_Ld.EndTime = -1;
            m_Ld.m_Flags[0] &= static_cast<uint8_t>(~kFlag_Clocked);
        }
        if (!bRunning)
        {
            m_Ld.m_Flags[0] &= static_cast<uint8_t>(~kFlag_Active);
            if (m_Ld.m_Flags[0] & kFlag_ClearWhenFinished)
                Clear(true);
        }
    }
    return 33;
}

void BaseParticleEffect::Shutdown()
{
    m_pView.reset();
}

uint32_t BaseParticleEffect::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    // One byte after the record carries the suspended state, which belongs to the task and not to
    // the record.
    pDest[sizeof(m_Ld)] = IsSuspended() ? 1 : 0;
    return kSnapshotSize;
}

// Restores the record only and leaves the view alone. Until PostLoad runs, m_bRestoring keeps
// Clear from dropping InUse.
uint32_t BaseParticleEffect::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    // The fields keep their terminators whatever the image held.
    m_Ld.m_Name[sizeof(m_Ld.m_Name) - 1] = '\0';
    m_Ld.SceneName[sizeof(m_Ld.SceneName) - 1] = '\0';
    // The qualified calls go straight to the base class and pass by any override.
    if (pSource[sizeof(m_Ld)])
        TaskObject::Suspend();
    else
        TaskObject::Resume();
    m_bRestoring = true;
    return kSnapshotSize;
}

// Brings the view in line with the restored record. An active effect is drawn again from its
// beginning, while its start and end times stay as saved.
void BaseParticleEffect::PostLoad()
{
    m_bRestoring = false;
    const uint8_t uFlags = m_Ld.m_Flags[0];
    if ((uFlags & kFlag_Initialised) && (uFlags & kFlag_Reload))
    {
        // Only a missing view is made again, and only when a scene name was recorded; a surviving
        // view is reused.
        if (!m_pView && m_Ld.SceneName[0])
            m_pView = g_pfnFactory(m_Ld.SceneName, true);
        if (m_pView)
        {
            // Binds the emitters again and resets the effect, so no particles from before the
            // restore are left when it restarts.
            m_pView->Rebind();
            if (uFlags & kFlag_Active)
            {
                if (m_pView->IsOlderForm())
                {
                    m_pView->SetVisible(true);
                    m_pView->Restart();
                }
                else
                {
                    m_pView->Restart();
                }
            }
            else
            {
                m_pView->SetVisible(false);
            }
        }
    }
    else if (!(uFlags & kFlag_Initialised) && m_pView)
    {
        // The record says nothing is loaded, so a surviving view is emptied and hidden. The view
        // is called directly because the effect's own Clear would also touch the restored flags.
        m_pView->Clear(true);
        m_pView->SetVisible(false);
    }
    MoveToPlace();
}

// ---------------------------------------------------------------------------
// TransientParticleEffect

void TransientParticleEffect::Initialise()
{
    m_pView.reset();
}

// Drops the previous effect first, so a holder can be loaded again and again. An unknown name
// leaves no view, and the other calls then do nothing.
void TransientParticleEffect::Load(const char* pszName)
{
    Reset();
    m_pView = BaseParticleEffect::MakeView(pszName, false);
}

void TransientParticleEffect::SetPosition(const XVector3f& v)
{
    if (m_pView)
        m_pView->SetPosition(v);
}

void TransientParticleEffect::Start()
{
    if (!m_pView)
        return;
    m_pView->SetVisible(true);
    m_pView->Restart();
}

// Asks the view, so the answer follows the drawn particles and must not steer logical state.
bool TransientParticleEffect::IsAlive()
{
    return m_pView && m_pView->IsAlive();
}

void TransientParticleEffect::Reset()
{
    if (m_pView)
    {
        m_pView->Clear(true);
        m_pView->SetVisible(false);
    }
    m_pView.reset();
}

// Clears the particles but keeps the view; Reset is the call that lets it go.
void TransientParticleEffect::Shutdown()
{
    if (m_pView)
        m_pView->Clear(true);
}

// A transient is suspended when its particles have died out, which the
// frames drawn decide, not the logical steps: its suspension stays out of the
// image (written as 0, kept as it is on a load), so that a state restored
// from an image and the same state played through save alike.
uint32_t TransientParticleEffect::SaveData(uint8_t* pDest)
{
    pDest[0] = m_uReserved;
    pDest[1] = 0;
    return kSnapshotSize;
}

uint32_t TransientParticleEffect::LoadData(const uint8_t* pSource)
{
    m_uReserved = pSource[0];
    return kSnapshotSize;
}

// Particles drawn before the restore do not belong to the restored state, so they are cleared; the
// view is kept for another Start.
void TransientParticleEffect::PostLoad()
{
    if (m_pView)
        m_pView->Clear(true);
}
