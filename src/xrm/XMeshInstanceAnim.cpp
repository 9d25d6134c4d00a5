// Mesh instance animation: paper-clip animation through a paper-clip
// instance, or clip animation through an animation instance and its
// scheduler; the per-frame update and the update-list membership.
#include "anim/XAnimClipLibrary.h"
#include "anim/XAnimData.h"
#include "anim/XAnimInstance.h"
#include "anim/XAnimScheduler.h"
#include "anim/XPaperClipInstance.h"
#include "xrm/XMeshDescriptor.h"
#include "xrm/XMeshInstance.h"

namespace
{
// The root group's frozen bit (0x20 of the header's flag byte): while set
// the cull traversal leaves skeletons alone and the update stands still.
constexpr uint32_t kHeaderFrozen = 0x20u << 24;
} // namespace

// Both checks run before the results are combined, so if library and instance are both missing
// each gets its own report; a single && would stop at the first. ClipReady works the same way.
bool XMeshInstance::PaperReady()
{
    const bool bLibrary = QOR_CHECK(m_pPaperClipLibrary != nullptr, "m_pPaperClipLibrary != 0");
    const bool bInstance = QOR_CHECK(m_pPaperClipInst != nullptr, "m_pPaperClipInst != 0");
    return bLibrary && bInstance;
}

bool XMeshInstance::ClipReady()
{
    const bool bLibrary = QOR_CHECK(m_pClipLibrary != nullptr, "m_pClipLibrary != 0");
    const bool bInstance = QOR_CHECK(m_pAnimInstance != nullptr, "m_pAnimInstance != 0");
    const bool bScheduler = QOR_CHECK(m_pAnimScheduler != nullptr, "m_pAnimScheduler != 0");
    return bLibrary && bInstance && bScheduler;
}

// Reads m_pClipLibrary without testing it, so ClipReady must have succeeded first. Callers write
// !ClipReady() || !ClipIndexOk(uIndex) and rely on the short circuit to keep that order.
bool XMeshInstance::ClipIndexOk(uint32_t uIndex)
{
    return QOR_CHECK(uIndex < m_pClipLibrary->GetLibraryInfo()->m_nClipCount,
                     "uAnimIndex < m_pClipLibrary->GetLibraryInfo()->m_nClipCount");
}

// True means there is nothing left to do, not that the instance is listed: with auto-update off it
// returns true and adds nothing.
bool XMeshInstance::JoinUpdateList()
{
    if ((m_uMeshFlags & kMesh_Listed) || !(m_uMeshFlags & kMesh_AutoUpdate))
        return true;
    IXGraphicalResourceManager* pManager = GrmGetManager();
    if (!pManager || XFAILED(pManager->AddToUpdateList(this)))
        return false;
    // Set only once the manager has accepted, so a refused join is tried again by the next call.
    m_uMeshFlags |= kMesh_Listed;
    return true;
}

bool XMeshInstance::IsFrozen() const
{
    return m_pRoot && (m_pRoot->m_uFlags & kHeaderFrozen) != 0;
}

void XMeshInstance::PlaceAttachedChildren()
{
    if (!m_Children.empty())
        PlaceChildren();
}

// Searches the library that the instance's animation mode selects. The first match wins, so of two
// clips with the same name only the lower index is found. On failure *puIndex is 0, which can also
// be a real index, so callers must test the result.
HRESULT XMeshInstance::FindAnim(const char* pszName, uint32_t* puIndex)
{
    *puIndex = 0;
    if (!pszName)
        return E_FAIL;
    if (m_bPaperAnim)
    {
        if (!QOR_CHECK(m_pPaperClipLibrary != nullptr, "m_pPaperClipLibrary != 0"))
            return E_FAIL;
        XPaperClip* const* ppClips = m_pPaperClipLibrary->m_PaperClips.Elements<XPaperClip*>();
        for (uint32_t i = 0; i < m_pPaperClipLibrary->GetClipCount(); ++i)
            if (ppClips[i] && ppClips[i]->m_strName == pszName)
            {
                *puIndex = i;
                return S_OK;
            }
        return E_FAIL;
    }
    if (!m_pClipLibrary)
        return E_FAIL;
    for (uint32_t i = 0; i < m_pClipLibrary->GetLibraryInfo()->m_nClipCount; ++i)
        if (const XAnimClipInfo* pInfo = m_pClipLibrary->GetClipInfo(i); pInfo && pInfo->Name == pszName)
        {
            *puIndex = i;
            return S_OK;
        }
    return E_FAIL;
}

uint32_t XMeshInstance::GetAnimCount()
{
    if (m_bPaperAnim)
        return PaperReady() ? m_pPaperClipLibrary->GetClipCount() : 0;
    return m_pClipLibrary ? m_pClipLibrary->GetLibraryInfo()->m_nClipCount : 0;
}

// The name is copied into m_strAnimName and the returned pointer refers to that member. The next
// successful call on this instance overwrites it, so a caller that needs two names must copy the
// first.
const char* XMeshInstance::GetAnimName(uint32_t uIndex)
{
    if (m_bPaperAnim)
    {
        if (!PaperReady() || !QOR_CHECK(uIndex < m_pPaperClipLibrary->GetClipCount(), "uAnimIndex < NumClips"))
            return "";
        m_strAnimName = m_pPaperClipLibrary->m_PaperClips.Elements<XPaperClip*>()[uIndex]->m_strName;
        return m_strAnimName;
    }
    if (!ClipReady() || !ClipIndexOk(uIndex))
        return "";
    m_strAnimName = m_pClipLibrary->GetClipInfo(uIndex)->Name;
    return m_strAnimName;
}

float XMeshInstance::GetAnimLength(uint32_t uIndex)
{
    if (m_bPaperAnim)
    {
        if (!PaperReady() || uIndex >= m_pPaperClipLibrary->GetClipCount())
            return 0.0f;
        const XPaperClip* pClip = m_pPaperClipLibrary->m_PaperClips.Elements<XPaperClip*>()[uIndex];
        // 45 frames of 1/30 s give 1.5 s. GeneratePaperClips rounds the frame count up, so this
        // can exceed the source clip's length by less than one frame.
        return static_cast<float>(pClip->m_uNumFrames) * m_pPaperClipLibrary->m_fFrameTimeLength;
    }
    if (!ClipReady() || !ClipIndexOk(uIndex))
        return 0.0f;
    return m_pClipLibrary->GetClipInfo(uIndex)->fLength;
}

float XMeshInstance::GetAnimLengthByName(const char* pszName)
{
    uint32_t uIndex = 0;
    if (!QOR_CHECK(XSUCCEEDED(FindAnim(pszName, &uIndex)), "false"))
        return 0.0f;
    return GetAnimLength(uIndex);
}

// Starts a clip at speed 1 / fTimeScale: a scale of 2 gives speed 0.5, so a 3 s clip lasts 6 s.
// Testing the scale first keeps the division away from zero and also refuses NaN. Delay, blend-in
// and handles apply to clip animation only; a paper clip that starts successfully still reports
// handle -1, so judge by the return value.
HRESULT XMeshInstance::PlayAnim(uint32_t uIndex, bool bLoop, float fTimeScale, float fDelay, float fBlendIn,
                                int32_t* pnHandle)
{
    // A scale of 0 or less has no speed to play at.
    if (!QOR_CHECK(fTimeScale > 0.0f, "fTimeScale > 0"))
    {
        if (pnHandle)
            *pnHandle = -1;
        return E_INVALIDARG;
    }
    if (m_bPaperAnim)
    {
        if (!PaperReady())
            return E_FAIL;
        m_pPaperClipInst->Play(static_cast<int32_t>(uIndex), bLoop);
        m_pPaperClipInst->SetPlayTime(0.0f);
        m_pPaperClipInst->SetSpeed(1.0f / fTimeScale);
        if (pnHandle)
            *pnHandle = -1;
    }
    else
    {
        if (!ClipReady() || !ClipIndexOk(uIndex))
        {
            if (pnHandle)
                *pnHandle = -1;
            return E_FAIL;
        }
        const int32_t nHandle = m_pAnimScheduler->Play(uIndex, bLoop, false, fDelay, 1.0f / fTimeScale, fBlendIn, false);
        if (pnHandle)
            *pnHandle = nHandle;
        if (nHandle == -1)
            return E_FAIL;
    }
    // Only an instance not yet listed gets this immediate update; one already listed is left to
    // its regular updates. Joining comes first because Update may take the instance off the list
    // again and clear the listed bit.
    if (!(m_uMeshFlags & kMesh_Listed) && (m_uMeshFlags & kMesh_AutoUpdate))
    {
        if (!QOR_CHECK(JoinUpdateList(), "false"))
            return E_FAIL;
        // The first frame of the new play shows at once.
        Update(0.0f);
    }
    return S_OK;
}

HRESULT XMeshInstance::PlayAnimByName(const char* pszName, bool bLoop, float fTimeScale, float fDelay, float fBlendIn,
                                      int32_t* pnHandle)
{
    // Written first so that the early returns below leave -1 behind and not a stale handle.
    if (pnHandle)
        *pnHandle = -1;
    const bool bReady = m_bPaperAnim ? (m_pPaperClipLibrary && m_pPaperClipInst)
                                     : (m_pClipLibrary && m_pAnimInstance && m_pAnimScheduler);
    if (!bReady)
        return E_FAIL;
    uint32_t uIndex = 0;
    const HRESULT hr = FindAnim(pszName, &uIndex);
    if (XFAILED(hr))
        return hr;
    return PlayAnim(uIndex, bLoop, fTimeScale, fDelay, fBlendIn, pnHandle);
}

// On the paper path the clip is started and then held by turning advancing off, and fWeight has no
// effect. On the clip path time and weight go straight to the animation instance, past the
// scheduler, so there is no play handle to stop.
HRESULT XMeshInstance::SetAnimPose(uint32_t uIndex, float fTime, float fWeight)
{
    if (m_bPaperAnim)
    {
        if (!PaperReady())
            return E_FAIL;
        m_pPaperClipInst->Play(static_cast<int32_t>(uIndex), false);
        m_pPaperClipInst->SetAdvancing(false);
        m_pPaperClipInst->SetPlayTime(fTime);
    }
    else
    {
        if (!ClipReady() || !ClipIndexOk(uIndex))
            return E_FAIL;
        m_pAnimInstance->SetClipTime(uIndex, fTime, 0.0f);
        m_pAnimInstance->SetClipWeight(uIndex, fWeight);
    }
    JoinUpdateList();
    return S_OK;
}

HRESULT XMeshInstance::SetAnimPoseByName(const char* pszName, float fTime, float fWeight)
{
    uint32_t uIndex = 0;
    const HRESULT hr = FindAnim(pszName, &uIndex);
    return XFAILED(hr) ? hr : SetAnimPose(uIndex, fTime, fWeight);
}

// Paper animation takes no weight: the value is dropped, but the call still joins the update list
// and returns S_OK.
HRESULT XMeshInstance::SetAnimWeight(uint32_t uIndex, float fWeight)
{
    if (!m_bPaperAnim)
    {
        if (!ClipReady() || !ClipIndexOk(uIndex))
            return E_FAIL;
        m_pAnimInstance->SetClipWeight(uIndex, fWeight);
    }
    JoinUpdateList();
    return S_OK;
}

HRESULT XMeshInstance::SetAnimWeightByName(const char* pszName, float fWeight)
{
    uint32_t uIndex = 0;
    const HRESULT hr = FindAnim(pszName, &uIndex);
    return XFAILED(hr) ? hr : SetAnimWeight(uIndex, fWeight);
}

// Paper animation, an incomplete set-up, a bad index and a clip without state all give 0, which
// cannot be told from a real weight of 0.
float XMeshInstance::GetAnimWeight(uint32_t uIndex)
{
    if (m_bPaperAnim || !ClipReady() || !ClipIndexOk(uIndex))
        return 0.0f;
    const XAnimClipState* pState = m_pAnimInstance->GetClipState(uIndex);
    return pState ? pState->fWeight : 0.0f;
}

// Succeeds even when there is nothing to stop. A paper instance ignores the handle.
HRESULT XMeshInstance::StopAnims(int32_t nHandle)
{
    if (m_bPaperAnim)
    {
        if (m_pPaperClipInst)
            m_pPaperClipInst->Stop();
    }
    else if (m_pAnimScheduler)
        m_pAnimScheduler->Stop(nHandle);
    return S_OK;
}

HRESULT XMeshInstance::SetAnimLoop(int32_t nHandle, bool bLoop)
{
    if (m_bPaperAnim)
    {
        if (!PaperReady())
            return E_FAIL;
        m_pPaperClipInst->SetLooping(bLoop);
        return S_OK;
    }
    if (!ClipReady())
        return E_FAIL;
    return m_pAnimScheduler->SetLoop(nHandle, bLoop) ? S_OK : E_FAIL;
}

// An incomplete set-up counts as finished, so code waiting for the end is not held up. Clip
// animation asks IsActive here but IsPlaying in IsAnimPlaying, so do not assume the two methods
// are exact opposites.
bool XMeshInstance::IsAnimFinished(int32_t nHandle)
{
    if (m_bPaperAnim)
    {
        bool bPlaying = false;
        if (PaperReady())
            m_pPaperClipInst->IsPlaying(&bPlaying);
        return !bPlaying;
    }
    if (!ClipReady())
        return true;
    return !m_pAnimScheduler->IsActive(nHandle);
}

bool XMeshInstance::IsAnimPlaying(int32_t nHandle)
{
    if (m_bPaperAnim)
    {
        bool bPlaying = false;
        if (PaperReady())
            m_pPaperClipInst->IsPlaying(&bPlaying);
        return bPlaying;
    }
    if (!ClipReady())
        return false;
    return m_pAnimScheduler->IsPlaying(nHandle);
}

bool XMeshInstance::GetAnimTimeRemaining(int32_t nHandle, float* pfSeconds)
{
    *pfSeconds = 0.0f;
    if (!QOR_CHECK(m_pAnimScheduler != nullptr, "m_pAnimScheduler"))
        return true;
    return m_pAnimScheduler->GetAnimTimeToEnd(nHandle, pfSeconds);
}

// Updates the clip pose without moving m_fAnimTime, running the scheduler or looking at the frozen
// bit. Attached children are placed afterwards so that they follow the new pose.
HRESULT XMeshInstance::ApplyAnimPose()
{
    if (m_bPaperAnim)
        return S_OK;
    if (!ClipReady())
        return E_FAIL;
    const HRESULT hr = m_pAnimInstance->Update();
    PlaceAttachedChildren();
    return hr;
}

bool XMeshInstance::HasAnimation()
{
    if (m_bPaperAnim)
        return m_pPaperClipLibrary && m_pPaperClipInst;
    return m_pClipLibrary && m_pAnimInstance && m_pAnimScheduler;
}

// Pausing is only a bit on the root: while it is set Update stops adding to m_fAnimTime, so after
// ResumeAnim play goes on from the same time and does not jump over the pause.
HRESULT XMeshInstance::PauseAnim()
{
    if (m_pRoot)
        m_pRoot->m_uFlags |= kHeaderFrozen;
    return S_OK;
}

HRESULT XMeshInstance::ResumeAnim()
{
    if (m_pRoot)
        m_pRoot->m_uFlags &= ~kHeaderFrozen;
    return S_OK;
}

HRESULT XMeshInstance::SetPaperClipTexture(XImage* pTexture)
{
    if (!QOR_CHECK(m_bPaperAnim && m_pPaperClipInst, "0 && \"Trying to change texture on a non-paper animation mesh instance\""))
        return E_FAIL;
    m_pPaperClipInst->SetTexture(pTexture);
    return S_OK;
}

HRESULT XMeshInstance::SetPaperClipShader(XSimpleShader* pShader)
{
    if (!QOR_CHECK(m_bPaperAnim && m_pPaperClipInst, "0 && \"Trying to change shader on a non-paper animation mesh instance\""))
        return E_FAIL;
    m_pPaperClipInst->SetShader(pShader);
    return S_OK;
}

XImage* XMeshInstance::GetPaperClipTexture()
{
    if (!QOR_CHECK(m_bPaperAnim, "0 && \"Trying to change texture on a non-paper animation mesh instance\""))
        return nullptr;
    if (!QOR_CHECK(m_pPaperClipInst != nullptr, "m_pPaperClipInst != 0"))
        return nullptr;
    return m_pPaperClipInst->GetTexture();
}

// Keeps the instance's own clock and hands the player the absolute time, not the step: from 0,
// three updates of 0.1 s pass about 0.1, 0.2 and 0.3. Paper animation returns before the list
// handling at the end, so only clip animation leaves the list here.
HRESULT XMeshInstance::Update(float fSeconds)
{
    const bool bFrozen = IsFrozen();
    if (!bFrozen)
        m_fAnimTime += fSeconds;
    if (m_bPaperAnim)
    {
        if (m_pPaperClipInst)
            m_pPaperClipInst->Update(m_fAnimTime);
        return S_OK;
    }
    if (!ClipReady())
        return E_FAIL;
    // The time is set even while frozen, but the scheduler then does not run and only the children
    // are placed again.
    m_pAnimScheduler->SetTime(m_fAnimTime);
    if (!bFrozen)
        m_pAnimScheduler->Update();
    PlaceAttachedChildren();
    float fRemaining = 0.0f;
    // A known time to the end of exactly 0 means nothing is left to play. The instance leaves the
    // update list, and the cleared bit lets the next PlayAnim or SetAnimPose join again.
    if (m_pAnimScheduler->GetTimeToEnd(&fRemaining) && fRemaining == 0.0f)
    {
        if ((m_uMeshFlags & kMesh_AutoUpdate) && (m_uMeshFlags & kMesh_Listed))
            if (IXGraphicalResourceManager* pManager = GrmGetManager())
                pManager->RemoveFromUpdateList(this);
        m_uMeshFlags &= static_cast<uint8_t>(~kMesh_Listed);
    }
    return S_OK;
}
