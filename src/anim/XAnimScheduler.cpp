// The scheduler: play, queue, cross-fade, stop.
#include "anim/XAnimScheduler.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"

// Turns play requests into timed records and, at each update, into a weight and a time mapping for
// every clip involved. A request either waits in the queue or starts at once; starting it turns
// the playing clips that share attributes with it into fade-outs. An update retires finished
// records, starts due ones, settles conflicts, sets weights, and then has the instance evaluate
// and write the result. Record times are absolute, on the same clock as m_fTime. SetInstance has
// to come first, since it builds the attribute masks that decide which clips compete.
QOR_IMPLEMENT_CLASS(XAnimScheduler, XAnimScheduler, &CLSID_XAnimScheduler, &g_XSAnimUnit)

namespace
{
// Negative values cannot clash with handles, which Play keeps at zero or above. Play also answers
// -1 when it refuses a clip, so test its result before handing it to Stop.
constexpr int32_t kStopAll = -1;
constexpr int32_t kStopQueue = -2;
// Clip indices a record can hold (10 bits).
constexpr uint32_t kMaxClips = 1024;
// Passes a looping clip steps over one by one before jumping.
constexpr uint32_t kMaxLoopSteps = 64;

// Handles are matched on the 16 bits a record keeps, so a play made after
// the counter passed 65,536 is still found. Negative handles name nothing.
bool Matches(const XScheduledAnim& anim, int32_t nHandle)
{
    // Handle 65,541 is reduced to 5 and matches the record that stores 5.
    return nHandle >= 0 && anim.uHandle == (static_cast<uint32_t>(nHandle) & 0xFFFFu);
}

template <class List>
XScheduledAnim* Find(List& list, int32_t nHandle)
{
    // The pointer goes into the list and is good until the list next changes.
    for (XScheduledAnim& anim : list)
        if (Matches(anim, nHandle))
            return &anim;
    return nullptr;
}

bool IsFull(uint32_t uFlags)
{
    return uFlags == XScheduledAnim::kFull || uFlags == 4;
}

// A weight kept within [0, 1]: overlapping fades of one clip's slot and the
// share of a fade-in must never push a clip past full weight.
float Clamp01(float w)
{
    // A NaN fails both comparisons and comes out as 0.
    return w > 1.0f ? 1.0f : (w > 0.0f ? w : 0.0f);
}
} // namespace

XAnimScheduler::~XAnimScheduler()
{
    // Stop sets clip weights on the instance, so it has to run before the instance is released.
    Stop(kStopAll);
    if (m_pInstance)
        m_pInstance->Release();
}

// Takes over an instance and builds one attribute bit mask per clip. The instance needs its clip
// library by then; without one the masks stay empty and no clips overlap.
HRESULT XAnimScheduler::SetInstance(XAnimInstance* pInstance)
{
    QOR_CHECK(m_playingAnims.size() == 0, "m_playingAnims.size() == 0");
    QOR_CHECK(m_queuedAnims.size() == 0, "m_queuedAnims.size() == 0");
    if (!QOR_CHECK(pInstance != nullptr, "pInstance != 0"))
        return E_POINTER;
    QorSetInterface(m_pInstance, pInstance);
    // The instance is already switched, so the weights zeroed here are those of the new one.
    Stop(kStopAll);
    m_ClipMasks.clear();
    XAnimClipLibrary* pLibrary = m_pInstance->GetClipLibrary();
    if (!QOR_CHECK(pLibrary != nullptr, "m_pInstance"))
        return E_FAIL;
    // Rounds up to whole words: 40 attributes need (40 + 31) / 32 = 2.
    const uint32_t nWords = (pLibrary->GetLibraryInfo()->m_nAttributeCount + 31u) / 32u;
    const uint32_t nClips = pLibrary->GetLibraryInfo()->m_nClipCount;
    m_ClipMasks.assign(nClips, std::vector<uint32_t>(nWords, 0u));
    // Attribute 37 is bit 5 of word 1. Curves without keys are left out, so a clip does not
    // compete for an attribute it has no keys for.
    for (uint32_t c = 0; c < nClips; ++c)
        if (const std::vector<XAnimCurve>* pCurves = pLibrary->GetClipCurves(c))
            for (const XAnimCurve& curve : *pCurves)
                if (!curve.Keys.empty() && curve.uAttribute / 32u < nWords)
                    m_ClipMasks[c][curve.uAttribute / 32u] |= 1u << (curve.uAttribute % 32u);
    return S_OK;
}

// True when the two clips have keys for a common attribute. A clip with keys overlaps itself, so
// playing it again fades against its own earlier start.
bool XAnimScheduler::Overlap(uint32_t uClipA, uint32_t uClipB) const
{
    if (uClipA >= m_ClipMasks.size() || uClipB >= m_ClipMasks.size())
        return false;
    const std::vector<uint32_t>& a = m_ClipMasks[uClipA];
    const std::vector<uint32_t>& b = m_ClipMasks[uClipB];
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] & b[i])
            return true;
    return false;
}

void XAnimScheduler::SetWeight(uint32_t uClip, float fWeight)
{
    // A clip out of range, or a missing instance or library, is passed over silently.
    if (m_pInstance && m_pInstance->GetClipLibrary() && uClip < m_pInstance->GetClipLibrary()->GetClipCount())
        m_pInstance->SetClipWeight(uClip, fWeight);
}

float XAnimScheduler::GetWeight(uint32_t uClip)
{
    if (!m_pInstance || !m_pInstance->GetClipLibrary() || uClip >= m_pInstance->GetClipLibrary()->GetClipCount())
        return 0.0f;
    const XAnimClipState* pState = m_pInstance->GetClipState(uClip);
    return pState ? pState->fWeight : 0.0f;
}

// Later records move down by one, so a loop that calls this must look at index i again instead of
// advancing. If another start of the same clip is still playing, the weight pass in Update sets
// its weight again, unless that weight is manual.
void XAnimScheduler::RemovePlaying(size_t i)
{
    SetWeight(m_playingAnims[i].uClip, 0.0f);
    m_playingAnims.erase(m_playingAnims.begin() + static_cast<std::ptrdiff_t>(i));
}

// Maps the record's pass onto the whole clip. A clip of length 2 played from 10 to 14 gets rate
// 0.5 and offset -5, so time 12 falls on clip time 1. It has to be called again whenever the pass
// moves.
void XAnimScheduler::SetTimeMapping(const XScheduledAnim& anim)
{
    if (!m_pInstance || !m_pInstance->GetClipLibrary())
        return;
    const XAnimClipInfo* pInfo = anim.uClip < m_pInstance->GetClipLibrary()->GetClipCount()
                                     ? m_pInstance->GetClipLibrary()->GetClipInfo(anim.uClip)
                                     : nullptr;
    if (!pInfo)
        return;
    // A pass of no length holds the clip at its start.
    const float fPass = anim.fEndTime - anim.fStartTime;
    const float fRate = fPass > 0.0f ? pInfo->fLength / fPass : 0.0f;
    m_pInstance->SetClipTime(anim.uClip, -anim.fStartTime * fRate, fRate);
}

int32_t XAnimScheduler::Play(uint32_t uClip, bool bLoop, bool bMode, float fDelay, float fSpeed, float fBlendTime,
                             bool bManualWeight)
{
    // The number is used up even if the request is refused below. Masking off the top bit keeps
    // the handle from turning negative when the counter runs high.
    const int32_t nHandle = static_cast<int32_t>(m_uNextHandle++ & 0x7FFFFFFFu);
    XAnimClipLibrary* pLibrary = m_pInstance ? m_pInstance->GetClipLibrary() : nullptr;
    if (!pLibrary || uClip >= pLibrary->GetClipCount() || uClip >= kMaxClips)
        return -1;
    const float fLength = pLibrary->GetClipInfo(uClip)->fLength;
    // A pass must move forward in time; a loop must have a pass to repeat.
    if (!(fSpeed > 0.0f) || (bLoop && !(fLength > 0.0f)))
        return -1;
    float fToEnd = 0.0f;
    // A negative delay means after everything now scheduled has ended. With a looping clip there
    // is no such moment, and the request is refused.
    if (fDelay < 0.0f)
    {
        if (!GetTimeToEnd(&fToEnd))
            return -1;
        fDelay = fToEnd;
    }
    // A negative blend time asks for a fade over what is left of the scheduled clips: with 3 left
    // and a delay of 1, the fade lasts 2. If the delay reaches the end or passes it, there is no
    // fade.
    if (fBlendTime < 0.0f)
    {
        GetTimeToEnd(&fToEnd);
        fBlendTime = fDelay <= fToEnd ? fToEnd - fDelay : 0.0f;
    }
    XScheduledAnim record{};
    record.uClip = uClip;
    record.bLoop = bLoop;
    record.bMode = bMode;
    record.bManualWeight = bManualWeight;
    record.uHandle = static_cast<uint32_t>(nHandle) & 0xFFFFu;
    record.fStartTime = m_fTime + fDelay;
    record.fEndTime = record.fStartTime + fLength / fSpeed;
    record.fStartTransitionTime = record.fStartTime;
    // The fade cannot outlast the pass. At time 10, a clip of length 4 at speed 2 ends at 12, so a
    // blend time of 3 is cut to end there too.
    record.fEndTransitionTime = std::fmin(record.fStartTime + fBlendTime, record.fEndTime);
    record.uFlags = record.fEndTransitionTime == record.fStartTransitionTime ? XScheduledAnim::kFull
                                                                             : XScheduledAnim::kFadingIn;
    // A clip with any delay waits for Update, and the playing clips are left alone until it
    // starts.
    if (fDelay != 0.0f)
        m_queuedAnims.push_back(record);
    else
        StartPlaying(record);
    return nHandle;
}

// Adds a record to the playing list and reshapes the fades of the clips it overlaps, keeping their
// weights continuous where a fade is rebuilt.
void XAnimScheduler::StartPlaying(XScheduledAnim record)
{
    // A manually weighted clip takes no part in cross-fading: it pushes nothing out, and later
    // starts do not push it out.
    if (record.bManualWeight)
    {
        record.fStartTransitionTime = record.fEndTransitionTime = record.fStartTime;
        record.uFlags = XScheduledAnim::kFull;
        m_playingAnims.push_back(record);
        SetTimeMapping(record);
        return;
    }
    const float fBlend = record.fEndTransitionTime - record.fStartTransitionTime;
    const float R = record.fEndTransitionTime;
    float fEnd = m_fTime;
    bool bConflict = false;
    for (size_t i = 0; i < m_playingAnims.size();)
    {
        XScheduledAnim& p = m_playingAnims[i];
        if (p.bManualWeight || !Overlap(p.uClip, record.uClip))
        {
            ++i;
            continue;
        }
        bConflict = true;
        // Without a fade the new clip cuts off whatever it overlaps.
        if (fBlend == 0.0f)
        {
            RemovePlaying(i);
            continue;
        }
        if (p.uFlags == XScheduledAnim::kFadingIn)
        {
            // Fade out from the weight it has reached, ending with the new fade.
            const float c = p.fEndTransitionTime - p.fStartTransitionTime;
            // With a fade-in from 0 to 4, the weight at time 1 is 0.25. If the new fade ends at 3,
            // the start moves to 3 - 2 / 0.25 = -5, and the fade-out also gives 2 / 8 = 0.25 at
            // time 1, so nothing jumps. A weight of 0 is removed first, as it would divide by
            // zero.
            float w = c == 0.0f ? 1.0f : (m_fTime - p.fStartTransitionTime) / c;
            if (w == 0.0f)
            {
                RemovePlaying(i);
                continue;
            }
            w = std::fmin(w, 1.0f);
            p.uFlags = XScheduledAnim::kFadingOut;
            p.fStartTransitionTime = R - (R - m_fTime) / w;
            p.fEndTransitionTime = R;
            if (p.fStartTransitionTime == p.fEndTransitionTime)
            {
                RemovePlaying(i);
                continue;
            }
        }
        else if (p.uFlags == XScheduledAnim::kFadingOut)
        {
            // A fade-out that ends before the new fade does keeps its own pace.
            if (p.fEndTransitionTime <= R)
                fEnd = std::fmax(fEnd, p.fEndTransitionTime);
            else
            {
                // Shorten the fade to end with the new one, from the weight
                // it has now. A fade of no length has nothing left to give.
                const float c = p.fEndTransitionTime - p.fStartTransitionTime;
                // With a fade-out from 0 to 8, the weight at time 6 is 0.25. To end at 7 the start
                // moves to 7 - 1 / 0.25 = 3, which again gives 0.25 at time 6.
                const float w = c == 0.0f ? 0.0f : (p.fEndTransitionTime - m_fTime) / c;
                if (w == 0.0f)
                {
                    RemovePlaying(i);
                    continue;
                }
                p.fStartTransitionTime = R - (R - m_fTime) / w;
                p.fEndTransitionTime = R;
                fEnd = R;
            }
        }
        else if (IsFull(p.uFlags))
        {
            p.uFlags = XScheduledAnim::kFadingOut;
            p.fStartTransitionTime = record.fStartTransitionTime;
            // A one-shot clip that ends before the new fade does is faded only up to its own end,
            // because Update removes it there.
            if (p.bLoop || R < p.fEndTime)
            {
                p.fEndTransitionTime = R;
                fEnd = R;
            }
            else
            {
                p.fEndTransitionTime = p.fEndTime;
                fEnd = std::fmax(fEnd, p.fEndTime);
            }
        }
        else
            QOR_CHECK(false, "false");
        ++i;
    }
    // The new clip's fade ends at fEnd, which can be earlier than asked. If a one-shot stops at 12
    // and the new fade was to run from 10 to 14, both fades end at 12.
    if (bConflict && fEnd > record.fStartTransitionTime)
    {
        record.uFlags = XScheduledAnim::kFadingIn;
        record.fEndTransitionTime = fEnd;
    }
    else
    {
        // Nothing to take over, or nothing left of the fade: full weight now.
        record.fStartTransitionTime = record.fEndTransitionTime = record.fStartTime;
        record.uFlags = XScheduledAnim::kFull;
    }
    // Added only after the loop, so the new record is not tested against itself.
    m_playingAnims.push_back(record);
    SetTimeMapping(record);
}

// The order of the passes matters: finished clips go before new ones start, and fades are settled
// before weights are derived from them. Update reads m_fTime but does not advance it.
HRESULT XAnimScheduler::Update()
{
    if (!QOR_CHECK(m_pInstance != nullptr, "m_pInstance != 0"))
        return E_FAIL;

    // Advance the playing clips.
    for (size_t i = 0; i < m_playingAnims.size();)
    {
        XScheduledAnim& p = m_playingAnims[i];
        if (p.uFlags == XScheduledAnim::kFadingOut && m_fTime >= p.fEndTransitionTime)
        {
            RemovePlaying(i);
            continue;
        }
        if (!p.bManualWeight && p.uFlags == XScheduledAnim::kFadingIn && m_fTime >= p.fEndTransitionTime)
        {
            SetWeight(p.uClip, 1.0f);
            p.uFlags = XScheduledAnim::kFull;
        }
        if (p.bLoop)
        {
            const float fPeriod = p.fEndTime - p.fStartTime;
            // A period that is zero or NaN counts as stuck from the start.
            bool bStuck = !(fPeriod > 0.0f);
            for (uint32_t nSteps = 0; !bStuck && m_fTime >= p.fEndTime; ++nSteps)
            {
                if (nSteps == kMaxLoopSteps)
                {
                    // A long jump in time: skip the whole passes at once.
                    p.fStartTime += std::floor((m_fTime - p.fStartTime) / fPeriod) * fPeriod;
                    p.fEndTime = p.fStartTime + fPeriod;
                    continue;
                }
                const float fNextEnd = p.fEndTime + fPeriod;
                // Far along the clock a short period can vanish in rounding: as floats, 16,777,216
                // + 1 is still 16,777,216. Without this test the loop would not end.
                bStuck = !(fNextEnd > p.fEndTime);
                p.fStartTime += fPeriod;
                p.fEndTime = fNextEnd;
            }
            // A loop whose pass no longer moves time on can never end.
            if (bStuck)
            {
                RemovePlaying(i);
                continue;
            }
            SetTimeMapping(p);
        }
        else if (m_fTime >= p.fEndTime)
        {
            // Writes the last keys even when the time has jumped past them; otherwise the fields
            // would stay where the previous update left them. A clip that is fading out is
            // skipped. This has to come before the removal, while the record still names the clip.
            if (p.uFlags == XScheduledAnim::kFadingIn || p.uFlags == XScheduledAnim::kFull)
                m_pInstance->PoseClipEnd(p.uClip);
            RemovePlaying(i);
            continue;
        }
        ++i;
    }

    // Start the queued clips whose time has come.
    for (size_t i = 0; i < m_queuedAnims.size();)
    {
        if (m_queuedAnims[i].fStartTime <= m_fTime)
        {
            // Copied because the erase destroys the queued element. Clips due in the same update
            // start in the order they were queued, and each one's end is first tested in the next
            // update.
            const XScheduledAnim record = m_queuedAnims[i];
            m_queuedAnims.erase(m_queuedAnims.begin() + static_cast<std::ptrdiff_t>(i));
            StartPlaying(record);
        }
        else
            ++i;
    }

    // Resolve clips that animate the same attributes as a clip fading in.
    for (size_t i = 0; i < m_playingAnims.size(); ++i)
    {
        if (m_playingAnims[i].uFlags != XScheduledAnim::kFadingIn)
            continue;
        std::vector<size_t> collected;
        for (size_t j = 0; j < m_playingAnims.size(); ++j)
            if (j != i && Overlap(m_playingAnims[i].uClip, m_playingAnims[j].uClip))
                collected.push_back(j);
        // With no overlapping clip left there is nothing to fade against, so the clip goes
        // straight to full weight.
        if (collected.empty())
        {
            m_playingAnims[i].uFlags = XScheduledAnim::kFull;
            continue;
        }
        bool bDisjoint = false;
        // Looks for two replaced clips that share nothing with each other, such as one for the
        // legs and one for the arms under a new clip that drives both. The scaling further down
        // uses one sum for all of them, which would not add up to 1 on an attribute that only one
        // of them drives.
        for (size_t a = 0; a < collected.size() && !bDisjoint; ++a)
            for (size_t b = a + 1; b < collected.size() && !bDisjoint; ++b)
                bDisjoint = !Overlap(m_playingAnims[collected[a]].uClip, m_playingAnims[collected[b]].uClip);
        if (!bDisjoint)
            continue;
        // Cut them all, last first so the indices hold, and scan again.
        for (size_t k = collected.size(); k-- > 0;)
            RemovePlaying(collected[k]);
        // The increment wraps this to 0. The scan ends because each restart has removed at least
        // two records.
        i = static_cast<size_t>(-1);
    }

    // Weights.
    for (XScheduledAnim& p : m_playingAnims)
    {
        if (p.bManualWeight)
            continue;
        float w = 0.0f;
        // A fade-in from 10 to 14 has weight 0.25 at time 11, and a fade-out over the same span
        // has 0.75.
        const float fLength = p.fEndTransitionTime - p.fStartTransitionTime;
        if (p.uFlags == XScheduledAnim::kFadingIn)
        {
            if (fLength == 0.0f)
            {
                p.uFlags = XScheduledAnim::kFull;
                w = 1.0f;
            }
            else
                w = (m_fTime - p.fStartTransitionTime) / fLength;
        }
        else if (p.uFlags == XScheduledAnim::kFadingOut)
            w = fLength == 0.0f ? 0.0f : (p.fEndTransitionTime - m_fTime) / fLength;
        else if (IsFull(p.uFlags))
            w = 1.0f;
        // The checks only report; the clamp below is what bounds the weight.
        QOR_CHECK(w <= 1.0f, "fWeight <= 1.0f");
        QOR_CHECK(w >= 0.0f, "fWeight >= 0.0f");
        SetWeight(p.uClip, Clamp01(w));
    }

    // The clips a fade-in replaces share what it has not yet taken.
    for (size_t i = 0; i < m_playingAnims.size(); ++i)
    {
        const XScheduledAnim& p = m_playingAnims[i];
        if (p.uFlags != XScheduledAnim::kFadingIn)
            continue;
        float fSum = 0.0f;
        std::vector<uint32_t> summed;
        for (size_t j = 0; j < m_playingAnims.size(); ++j)
        {
            XScheduledAnim& q = m_playingAnims[j];
            if (j == i || q.bManualWeight || !Overlap(p.uClip, q.uClip))
                continue;
            QOR_CHECK(q.uFlags == XScheduledAnim::kFadingOut, "it2->uFlags == 0x00000002");
            q.uFlags = XScheduledAnim::kFadingOut;
            // A clip's weight counts once, however many of its starts fade.
            if (std::find(summed.begin(), summed.end(), q.uClip) == summed.end())
            {
                summed.push_back(q.uClip);
                fSum += GetWeight(q.uClip);
            }
        }
        // Nothing is left to share out, and the division below needs a nonzero sum.
        if (fSum == 0.0f)
            continue;
        // If the new clip is at 0.25 and two others at 0.75 each, the scale is 0.75 / 1.5 = 0.5.
        // The two drop to 0.375 and all three add up to 1.
        const float fScale = (1.0f - GetWeight(p.uClip)) / fSum;
        // Two starts of one clip share its one weight: scaled once, and
        // kept within [0, 1] where their fades overlap.
        std::vector<uint32_t> scaled;
        for (size_t j = 0; j < m_playingAnims.size(); ++j)
        {
            const XScheduledAnim& q = m_playingAnims[j];
            if (j == i || q.bManualWeight || !Overlap(p.uClip, q.uClip))
                continue;
            if (std::find(scaled.begin(), scaled.end(), q.uClip) != scaled.end())
                continue;
            scaled.push_back(q.uClip);
            SetWeight(q.uClip, Clamp01(GetWeight(q.uClip) * fScale));
        }
    }

    // The instance derives each clip's time from this value, so it has to be set before the
    // instance updates.
    m_pInstance->SetTime(m_fTime);
    return m_pInstance->Update();
}

// Gives the time until the last scheduled clip ends: with ends at 12 and 15 and time 10, it is 5.
// At the first looping clip it returns false, and the time then covers only the clips looked at so
// far, including that loop's current pass.
bool XAnimScheduler::GetTimeToEnd(float* pfTime)
{
    float fLatest = m_fTime;
    for (const std::vector<XScheduledAnim>* pList : {&m_playingAnims, &m_queuedAnims})
        for (const XScheduledAnim& anim : *pList)
        {
            fLatest = std::fmax(fLatest, anim.fEndTime);
            if (anim.bLoop)
            {
                if (pfTime)
                    *pfTime = fLatest - m_fTime;
                return false;
            }
        }
    if (pfTime)
        *pfTime = fLatest - m_fTime;
    return true;
}

XScheduledAnim* XAnimScheduler::GetAnim(int32_t nHandle)
{
    // Playing clips are searched first, so they win if a queued record keeps the same 16 bits.
    if (XScheduledAnim* p = Find(m_playingAnims, nHandle))
        return p;
    return Find(m_queuedAnims, nHandle);
}

// A handle that is not found counts as ended, with 0 left and true returned. For a queued clip the
// time includes the wait before its start; for a loop it runs to the end of the current pass and
// the result is false.
bool XAnimScheduler::GetAnimTimeToEnd(int32_t nHandle, float* pfTime)
{
    const XScheduledAnim* p = GetAnim(nHandle);
    if (!p)
    {
        if (pfTime)
            *pfTime = 0.0f;
        return true;
    }
    if (pfTime)
        *pfTime = std::fmax(p->fEndTime, m_fTime) - m_fTime;
    return !p->bLoop;
}

bool XAnimScheduler::IsActive(int32_t nHandle)
{
    return GetAnim(nHandle) != nullptr;
}

bool XAnimScheduler::IsPlaying(int32_t nHandle)
{
    return Find(m_playingAnims, nHandle) != nullptr;
}

// Turning looping off lets the current pass play to its end, since the end time already belongs to
// that pass.
bool XAnimScheduler::SetLoop(int32_t nHandle, bool bLoop)
{
    XScheduledAnim* p = GetAnim(nHandle);
    if (p)
        p->bLoop = bLoop;
    return p != nullptr;
}

// Returns true only when a single clip was found by its handle and removed.
bool XAnimScheduler::Stop(int32_t nHandle)
{
    if (nHandle == kStopAll)
    {
        // The lists can be emptied without RemovePlaying because every clip's weight is zeroed
        // right after, manual ones included.
        m_playingAnims.clear();
        m_queuedAnims.clear();
        if (m_pInstance && m_pInstance->GetClipLibrary())
            for (uint32_t c = 0; c < m_pInstance->GetClipLibrary()->GetClipCount(); ++c)
                SetWeight(c, 0.0f);
        return false;
    }
    if (nHandle == kStopQueue)
    {
        m_queuedAnims.clear();
        return false;
    }
    for (size_t i = 0; i < m_playingAnims.size(); ++i)
        if (Matches(m_playingAnims[i], nHandle))
        {
            // The clip is cut at once, with no fade and no end pose.
            RemovePlaying(i);
            return true;
        }
    for (size_t i = 0; i < m_queuedAnims.size(); ++i)
        if (Matches(m_queuedAnims[i], nHandle))
        {
            SetWeight(m_queuedAnims[i].uClip, 0.0f);
            m_queuedAnims.erase(m_queuedAnims.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}
