/*
 * Runs one game session over the platform: it opens and kills the session through the base class's
 * cycle, keeps the list of rivals, queues the game's messages and passes voice to the audio
 * manager. Setup links it to the portal and hangs it under the bridge, whose Despatch hands pages
 * down to it. Outgoing calls build a page and Push it; incoming pages are sorted by form code in
 * Despatch. Received messages wait in a queue until Recv takes them, and Pump closes the gaps and
 * ends talking and ducking when their times have passed.
 */
#include "xplatform/Impl/ConfabImpl.h"

#include <algorithm>
#include <cfloat>

#include "sound/IXAudioManager.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/BridgeImpl.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/PlatformTime.h"
#include "xplatform/Impl/PortalImpl.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_ConfabRealm = RegisterRealm("XPlatform::Confab");

const MethodImpl::Cycle c_ConfabCycle = {"ConfabOpenReq", "ConfabOpenAck", "ConfabKillReq",
                                         "ConfabKillAck", "ConfabStopRst", nullptr};

// The received forms, in the order Despatch compares them.
const char* const c_apszForms[] = {"ConfabInsertRival",  "ConfabRemoveRival",      "ConfabOpenAck",
                                   "ConfabKillAck",      "ConfabStopRst",          "ConfabMasterSyn",
                                   "ConfabMatchMessage", "ConfabRivalMessage",     "ConfabVoiceUseSpeakers",
                                   "ConfabVoiceUseHeadset", "ConfabVoiceData",     "ConfabVoiceSetMicMode",
                                   "ConfabVoiceSetMuted"};
// Setup stores the code of name i in m_aCodes[i], and Despatch reads that array by Form value. The
// names must therefore stay in the order of the Form enum; this check catches a changed count but
// not a changed order.
static_assert(sizeof(c_apszForms) / sizeof(c_apszForms[0]) == 13);

// Marks a user or head ID that has not been given. The voice code tests for it before using a
// rival's ID with the audio manager.
constexpr uint32_t kNoId = 0xFFFFFFFFu;

} // namespace

ConfabImpl::ConfabImpl() : MethodImpl(nullptr, &c_ConfabCycle) {}

ConfabImpl::~ConfabImpl() = default;

void ConfabImpl::Setup(PortalImpl* pPortal, const Handle<MatchImpl>& match)
{
    QOR_CHECK(match, "Match != 0");
    // The match is kept even when the portal is missing and the rest of the set-up is given up.
    m_Match = match;
    if (!QOR_CHECK(pPortal != nullptr, "Portal != 0") || !match)
        return;
    m_pPortal = pPortal;
    m_pBridge = pPortal->GetBridge();
    MatronImpl* pMatron = pPortal->GetMatron();
    SetMatron(pMatron);
    const DataDictImpl* pDict = pMatron ? pMatron->GetDataDict().Get() : nullptr;
    if (!QOR_CHECK(pDict != nullptr, "DataDict != 0"))
        return;
    for (uint32_t i = 0; i < kFormCount; ++i)
        m_aCodes[i] = pDict->GetRequiredCode(c_apszForms[i]);
    m_Sizer = new DataSizeImpl(pMatron->GetDataDict().Get());
    // Comes last, so that the form codes are in place before the bridge can hand pages down to
    // this object.
    if (m_pBridge)
        m_pBridge->AddChild(this);
}

// Nothing is left to look up here, because Setup has already cached the codes.
void ConfabImpl::CacheForms() {}

void ConfabImpl::FillOpenRequest(DataPageImpl& page)
{
    page.MustSetUint64("ConfabCode", m_Match->GetConfabCode());
    page.MustSetPage("TargetMatchData", m_Match->GetTargetMatchData());
    // A code of 0 means that the match was not entered by an invite; the page then carries no
    // GamerList and UsingInvite is false.
    const uint64_t uInvited = m_Match->GetInvitedGamerCode();
    if (uInvited != 0)
    {
        // The signed-in gamer the invite was for, when there is one.
        HandleVector<ObjectImpl> list;
        if (m_pPortal)
            for (const Handle<GamerImpl>& gamer : m_pPortal->GetGamers())
            {
                if (!gamer || gamer->GetGamerCode() != uInvited)
                    continue;
                Handle<DataPageImpl> item = CreatePage("FinderGamerElem");
                if (!QOR_CHECK(item, "DataPage != 0"))
                    continue;
                item->MustSetUint64("GamerCode", gamer->GetGamerCode());
                item->MustSetText("GamerName", gamer->GetNameText());
                list.PushBack(Handle<ObjectImpl>(std::move(item)));
            }
        page.MustSetVector("GamerList", list);
    }
    // Rests on the invite code alone, so it is true even when no signed-in gamer matched and the
    // list went out empty.
    page.MustSetBool("UsingInvite", uInvited != 0);
}

void ConfabImpl::OnKill()
{
    // An open given up while its answer is awaited still tells the target
    // to drop the session; nothing waits for that.
    if ((GetState() & kState_Low) == kState_OpenSent && GetTickerResult() == kResult_Pending)
    {
        Handle<DataPageImpl> page = CreatePage("ConfabKillReq");
        if (QOR_CHECK(page, "DataPage != 0"))
            Push(page);
    }
}

void ConfabImpl::OnEnded()
{
    // Read once, so that every rival ends with the session's own final result.
    const Result uFinal = GetStoredResult();
    for (const Handle<RivalImpl>& rival : m_Rivals)
    {
        // Voice has to stop while the rival is still listed. The result is for holders of a rival
        // handle, who can still see how it ended after the list lets go of it.
        StopVoice(*rival);
        rival->SetResult(uFinal);
    }
    m_Rivals.clear();
    ++m_ChangeCount;
}

// ---------------------------------------------------------------- sending

void ConfabImpl::SetMatchData(const Handle<DataPageImpl>& data)
{
    if (!data)
        return;
    Handle<DataPageImpl> page = CreatePage("ConfabMatchData");
    if (!QOR_CHECK(page, "DataPage != 0"))
        return;
    page->MustSetPage("AppletMatchData", data);
    Push(page);
}

void ConfabImpl::Send(Handle<DataPageImpl>& message)
{
    if (!message)
        return;
    Handle<DataPageImpl> page = CreatePage("ConfabMatchMessage");
    if (!QOR_CHECK(page, "DataPage != 0"))
        return;
    if (m_Sizer)
    {
        // The sizer adds up what it writes, so the total of the message before must be cleared
        // first.
        m_Sizer->ResetTotal();
        // Only the game's message is measured, not the ConfabMatchMessage page that wraps it.
        m_Sizer->WriteObject(Handle<ObjectImpl>(message.Get()));
        const MatronImpl* pMatron = GetMatron();
        const Handle<TargetImpl> target =
            pMatron && pMatron->GetSwitch() ? pMatron->GetSwitch()->GetTarget() : Handle<TargetImpl>();
        // The online service adds this size to its meter, which GetSendRate reads. Without a
        // target or an online service the message still goes out, but unmetered.
        if (target && target->GetOnline())
            target->GetOnline()->AddMeter(m_Sizer->GetTotal());
    }
    page->MustSetPage("Message", message);
    // The caller's handle is emptied once the message is wrapped. On the early return above it is
    // left as it was, so the caller can tell the two cases apart.
    message.Reset();
    Push(page);
}

void ConfabImpl::SendYesNo(const char* pszForm, bool bYesNo)
{
    Handle<DataPageImpl> page = CreatePage(pszForm);
    if (!QOR_CHECK(page, "DataPage != 0"))
        return;
    page->MustSetBool("YesNo", bYesNo);
    Push(page);
}

void ConfabImpl::Kick(const RivalImpl* pKicker, const RivalImpl* pKicked)
{
    if (!pKicker || !pKicked)
    {
        QOR_CHECK(false, "0 && \"Invalid Rival!\"");
        return;
    }
    Handle<DataPageImpl> page = CreatePage("ConfabRivalKickReq");
    if (!QOR_CHECK(page, "DataPage != 0"))
        return;
    page->MustSetUint64("RivalKick", pKicked->GetCode());
    page->MustSetUint64("RivalKicker", pKicker->GetCode());
    Push(page);
}

// ---------------------------------------------------------------- messages

size_t ConfabImpl::FindMessage(uint32_t uCode) const
{
    // Empty places are messages already taken and are skipped. A code of 0 accepts the first
    // message of whatever form, and the size of the queue stands for "not found".
    for (size_t i = 0; i < m_Messages.size(); ++i)
        if (m_Messages[i] && (uCode == 0 || m_Messages[i]->GetFormCode() == uCode))
            return i;
    return m_Messages.size();
}

bool ConfabImpl::Recv(const char* pszForm, Handle<DataPageImpl>& page)
{
    // Form codes are compared with name hashes, so a name and its hash find the same message.
    return RecvByHash(HashName(pszForm), page);
}

bool ConfabImpl::Peek(const char* pszForm, Handle<DataPageImpl>& page) const
{
    return PeekByHash(HashName(pszForm), page);
}

bool ConfabImpl::RecvByHash(uint32_t uFormHash, Handle<DataPageImpl>& page)
{
    return RecvByHash(uFormHash, page, nullptr);
}

bool ConfabImpl::RecvByHash(uint32_t uFormHash, Handle<DataPageImpl>& page, uint64_t* puSourceDevice)
{
    // A hash of 0 must be stopped here, since FindMessage would read it as "any form" and hand out
    // an unrelated message.
    const size_t i = uFormHash ? FindMessage(uFormHash) : m_Messages.size();
    if (i == m_Messages.size())
        return false;
    // Moving the page out leaves an empty place instead of erasing it, so the other messages keep
    // their indexes and stay level with m_MessageSources until Pump closes the gap.
    page = std::move(m_Messages[i]);
    if (puSourceDevice)
        *puSourceDevice = m_MessageSources[i];
    return true;
}

bool ConfabImpl::PeekByHash(uint32_t uFormHash, Handle<DataPageImpl>& page) const
{
    const size_t i = uFormHash ? FindMessage(uFormHash) : m_Messages.size();
    if (i == m_Messages.size())
        return false;
    // The handle is copied, not moved, so the message stays queued and a later Recv returns the
    // same page.
    page = m_Messages[i];
    return true;
}

bool ConfabImpl::RecvAny(Handle<DataPageImpl>& page)
{
    // Takes the oldest message still queued, as new ones are added at the end.
    const size_t i = FindMessage(0);
    if (i == m_Messages.size())
        return false;
    page = std::move(m_Messages[i]);
    return true;
}

uint32_t ConfabImpl::GetMessageCount() const
{
    // Counts filled places only; the size of the vector would include messages taken since the
    // last Pump.
    return static_cast<uint32_t>(std::count_if(m_Messages.begin(), m_Messages.end(),
                                               [](const Handle<DataPageImpl>& page) { return bool(page); }));
}

// ---------------------------------------------------------------- rivals

RivalImpl* ConfabImpl::FindRival(uint64_t uRivalCode) const
{
    for (const Handle<RivalImpl>& rival : m_Rivals)
        if (rival->GetCode() == uRivalCode)
            return rival.Get();
    // The pointer given back on a match is borrowed from the list. RemoveRival and OnEnded let go
    // of the list's reference, so a caller that keeps a rival longer needs a handle of its own.
    return nullptr;
}

bool ConfabImpl::HasRemoteRival() const
{
    return std::any_of(m_Rivals.begin(), m_Rivals.end(), [](const Handle<RivalImpl>& r) { return !r->IsLocal(); });
}

void ConfabImpl::GetDeviceCodes(std::vector<uint64_t>& codes) const
{
    codes.clear();
    // Several rivals can share one device, and each device is listed once, in the order first met:
    // rivals on devices 7, 7 and 9 give 7, 9. Rivals whose result is no longer pending are left
    // out.
    for (const Handle<RivalImpl>& rival : m_Rivals)
        if (rival->GetResult() == kResult_Pending &&
            std::find(codes.begin(), codes.end(), rival->GetDeviceCode()) == codes.end())
            codes.push_back(rival->GetDeviceCode());
}

float ConfabImpl::GetSendRate() const
{
    const MatronImpl* pMatron = GetMatron();
    // No matron or switch reads as the largest rate, while a switch without a target or online
    // service reads as 0 below. Callers must expect both ends.
    if (!pMatron || !pMatron->GetSwitch())
        return FLT_MAX;
    const Handle<TargetImpl> target = pMatron->GetSwitch()->GetTarget();
    return target && target->GetOnline() ? target->GetOnline()->GetMeter() : 0.0f;
}

void ConfabImpl::InsertRival(const DataPageImpl& page)
{
    uint64_t uCode = 0, uDevice = 0;
    XtsVector<char> name;
    page.CheckField(page.GetUint64("RivalCode", uCode), "RivalCode");
    page.CheckField(page.GetUint64("DeviceCode", uDevice), "DeviceCode");
    page.CheckField(page.GetString("RivalName", name), "RivalName");
    // A second insert of a known code keeps the first rival with its voice state, and does not
    // raise the change count.
    if (FindRival(uCode))
        return;
    Handle<ObjectImpl> gamer;
    // The rival's code is looked up as a gamer code, which ties the rival to a gamer of this
    // portal when there is one.
    if (m_pPortal)
        gamer = Handle<ObjectImpl>(m_pPortal->FindGamer(uCode));
    // The name ends at the first zero character, or at the end of the buffer when it holds none,
    // so the search does not run past the data.
    const std::string text(name.Begin(), std::find(name.Begin(), name.Begin() + name.GetTailSize(), '\0'));
    m_Rivals.emplace_back(new RivalImpl(this, uCode, text.c_str(), uDevice, gamer));
    // The count goes up whenever a rival is added, removed or the list is cleared, so a change in
    // it shows that the list is different.
    ++m_ChangeCount;
}

void ConfabImpl::RemoveRival(const DataPageImpl& page)
{
    uint64_t uCode = 0;
    uint32_t uResult = kResult_Success;
    page.CheckField(page.GetUint32("Result", uResult), "Result");
    page.CheckField(page.GetUint64("RivalCode", uCode), "RivalCode");
    const auto it = std::find_if(m_Rivals.begin(), m_Rivals.end(),
                                 [&](const Handle<RivalImpl>& rival) { return rival->GetCode() == uCode; });
    if (it == m_Rivals.end())
        return;
    // Both steps use the iterator and so must come before the erase, which makes it invalid and
    // may free the rival.
    StopVoice(**it);
    (*it)->SetResult(uResult);
    m_Rivals.erase(it);
    ++m_ChangeCount;
}

// ---------------------------------------------------------------- voice

void ConfabImpl::StopVoice(const RivalImpl& rival)
{
    // A rival that VoiceEnable never gave a user ID has no voice to stop.
    if (m_pAudio && rival.GetUserID() != kNoId)
        m_pAudio->StopVoice(rival.GetUserID());
}

void ConfabImpl::PlayVoice(const DataPageImpl& page)
{
    uint64_t uCode = 0;
    page.CheckField(page.GetUint64("RivalCode", uCode), "RivalCode");
    RivalImpl* pRival = FindRival(uCode);
    // Voice for an unknown rival, or for one without a user ID, is dropped before it can mark
    // anybody as talking.
    if (!pRival || pRival->GetUserID() == kNoId)
        return;
    const uint32_t uNow = QorGetMilliseconds();
    // Only a remote rival's sound is played. A page for a local rival carries on to the talking
    // mark and the ducking below.
    if (!pRival->IsLocal())
    {
        XtsVector<char> data;
        page.CheckField(page.GetBuffer("VoiceData", data), "VoiceData");
        if (m_pAudio && data.GetTailSize())
            m_pAudio->WriteVoiceData(pRival->GetUserID(), data.Begin(), data.GetTailSize());
    }
    pRival->SetTalking(true);
    // Each voice page moves the end of talking further out, so the mark stays set through a steady
    // stream and Pump clears it kTalkMs after the last page.
    pRival->m_TalkingUntil = DeadlineAfter(uNow, kTalkMs);
    if (!pRival->IsLocal())
        return;
    // Ducking starts only for a level below 1.0 and a time that is not 0. Each further page sets a
    // new end time, and Pump passes 1.0 again when that has passed.
    if (pRival->GetDucking() < 1.0f && pRival->GetDuckingTime() != 0)
    {
        pRival->m_UnduckTime = DeadlineAfter(uNow, pRival->GetDuckingTime());
        if (m_pAudio)
            m_pAudio->Reserved45(pRival->GetUserID(), pRival->GetDucking());
    }
    // The same scheme for the session's own level set by EnableDucking, with one end time in place
    // of one for each rival.
    if (m_DuckLevel < 1.0f && m_DuckMs != 0)
    {
        if (m_pAudio)
            m_pAudio->Reserved46(m_DuckLevel);
        m_UnduckTime = DeadlineAfter(uNow, m_DuckMs);
    }
}

Handle<DataPageImpl> ConfabImpl::RivalPage(const char* pszForm, const RivalImpl& rival)
{
    Handle<DataPageImpl> page = CreatePage(pszForm);
    if (QOR_CHECK(page, "DataPage != 0"))
        page->MustSetUint64("RivalCode", rival.GetCode());
    // Empty when the page could not be made. That was already reported above, so callers only test
    // the handle.
    return page;
}

void ConfabImpl::VoiceEnable(RivalImpl* pRival, uint32_t uUserId, uint32_t uHeadId)
{
    if (!QOR_CHECK(pRival != nullptr, "Rival != 0"))
        return;
    // From here on the other voice methods act on this rival, since they pass over one without a
    // user ID.
    pRival->SetUserID(uUserId);
    // The head ID is recorded for remote rivals only, though StartVoice below gets it in both
    // cases.
    if (!pRival->IsLocal())
        pRival->SetHeadID(uHeadId);
    if (Handle<DataPageImpl> page = RivalPage("ConfabVoiceEnable", *pRival))
        Push(page);
    if (m_pAudio)
        m_pAudio->StartVoice(uUserId, uHeadId, kVoiceRate);
}

void ConfabImpl::VoiceActivateMicrophone(RivalImpl* pRival, bool bOn)
{
    // Asking for the state the microphone already has sends nothing, so this can be called
    // repeatedly without filling the link with pages.
    if (!pRival || !pRival->IsLocal() || pRival->m_MicOn == bOn)
        return;
    pRival->m_MicOn = bOn;
    if (Handle<DataPageImpl> page = RivalPage("ConfabVoiceActivateMicrophone", *pRival))
    {
        page->MustSetBool("OnOff", bOn);
        Push(page);
    }
}

void ConfabImpl::VoiceSetOffDelay(RivalImpl* pRival, uint32_t uMs)
{
    if (!pRival || !pRival->IsLocal())
        return;
    if (Handle<DataPageImpl> page = RivalPage("ConfabVoiceSetOffDelay", *pRival))
    {
        page->MustSetUint32("Milliseconds", uMs);
        Push(page);
    }
}

void ConfabImpl::VoiceSetMicMode(RivalImpl* pRival, MicModeEnum eMode)
{
    if (!pRival || !pRival->IsLocal())
        return;
    // The rival's own mode is not changed here; that happens in Despatch when a
    // ConfabVoiceSetMicMode page comes in.
    if (Handle<DataPageImpl> page = RivalPage("ConfabVoiceSetMicMode", *pRival))
    {
        page->MustSetSint32("MicMode", static_cast<int32_t>(eMode));
        Push(page);
    }
}

void ConfabImpl::VoiceUseHeadset(const RivalImpl* pSource, const RivalImpl* pTarget, bool bYesNo)
{
    if (!pSource || !pTarget)
        return;
    Handle<DataPageImpl> page = CreatePage("ConfabVoiceUseHeadset");
    if (!QOR_CHECK(page, "DataPage != 0"))
        return;
    page->MustSetUint64("SourceRivalCode", pSource->GetCode());
    page->MustSetUint64("TargetRivalCode", pTarget->GetCode());
    page->MustSetBool("YesNo", bYesNo);
    Push(page);
}

void ConfabImpl::VoiceUseSpeakers(const RivalImpl* pRival, bool bYesNo)
{
    if (!pRival)
        return;
    if (Handle<DataPageImpl> page = RivalPage("ConfabVoiceUseSpeakers", *pRival))
    {
        page->MustSetBool("YesNo", bYesNo);
        Push(page);
    }
}

void ConfabImpl::EnableDucking(float fLevel)
{
    if (m_DuckLevel == fLevel && m_DuckMs == kTalkMs)
        return;
    // Nothing is heard at once: PlayVoice applies the level with the next page from a local rival.
    // A level of 1.0 or more switches this ducking off, and an end time already set still runs out
    // in Pump.
    m_DuckLevel = fLevel;
    m_DuckMs = kTalkMs;
}

// ---------------------------------------------------------------- pages in

bool ConfabImpl::Despatch(const Handle<DataPageImpl>& page)
{
    if (!page)
        return false;
    const uint32_t uCode = page->GetFormCode();
    // A form missing from the dictionary has code 0, and without the first test a page with code 0
    // would be taken for it.
    auto Is = [&](Form eForm) { return m_aCodes[eForm] != 0 && uCode == m_aCodes[eForm]; };
    if (Is(kInsertRival))
        InsertRival(*page);
    else if (Is(kRemoveRival))
        RemoveRival(*page);
    else if (Is(kOpenAck))
    {
        // Taken only while the open is awaited; the cycle ends the wait.
        if (GetTickerExpect() != 0)
        {
            bool bMaster = false;
            page->CheckField(page->GetUint64("DeviceCode", m_DeviceCode), "DeviceCode");
            page->CheckField(page->GetBool("Master", bMaster), "Master");
            m_Master = bMaster ? 1 : 0;
            // Read without CheckField, unlike the two fields above, so a page that lacks it is not
            // reported.
            page->GetUint64("MasterDeviceCode", m_MasterDevice);
        }
        // Has to follow the reads above: it ends the wait that GetTickerExpect tests, and the
        // device codes should be known by the time the session counts as open.
        DespatchCycle(page);
    }
    else if (Is(kKillAck) || Is(kStopRst))
        DespatchCycle(page);
    else if (Is(kMasterSyn))
    {
        bool bMaster = false;
        page->CheckField(page->GetBool("Master", bMaster), "Master");
        // The master can change during a session, so this replaces what the open answer said.
        m_Master = bMaster ? 1 : 0;
        page->GetUint64("MasterDeviceCode", m_MasterDevice);
    }
    else if (Is(kMatchMessage))
    {
        Handle<DataPageImpl> message;
        page->CheckField(page->GetPage("Message", message), "Message");
        uint64_t uSource = 0;
        page->GetUint64("SourceDeviceCode", uSource);
        if (message)
        {
            // The message and its source are added together, because RecvByHash finds the source
            // by the message's index. An empty message adds neither.
            m_Messages.push_back(std::move(message));
            m_MessageSources.push_back(uSource);
        }
    }
    else if (Is(kRivalMessage))
    {
        // No rival message reaches the game.
        uint64_t uRival = 0;
        page->GetUint64("RivalCode", uRival);
        QOR_CHECK(!FindRival(uRival), "false");
    }
    else if (Is(kVoiceUseSpeakers))
    {
        uint64_t uRival = 0;
        bool bYesNo = false;
        page->CheckField(page->GetUint64("RivalCode", uRival), "RivalCode");
        page->CheckField(page->GetBool("YesNo", bYesNo), "YesNo");
        const RivalImpl* pRival = FindRival(uRival);
        if (pRival && pRival->GetUserID() != kNoId && m_pAudio)
            m_pAudio->SetVoiceMuted(pRival->GetUserID(), bYesNo);
    }
    else if (Is(kVoiceUseHeadset))
    {
        uint64_t uSource = 0, uTarget = 0;
        bool bYesNo = false;
        page->CheckField(page->GetUint64("SourceRivalCode", uSource), "SourceRivalCode");
        page->CheckField(page->GetUint64("TargetRivalCode", uTarget), "TargetRivalCode");
        page->CheckField(page->GetBool("YesNo", bYesNo), "YesNo");
        const RivalImpl* pSource = FindRival(uSource);
        const RivalImpl* pTarget = FindRival(uTarget);
        if (pSource && pTarget && pSource->GetUserID() != kNoId && pTarget->GetUserID() != kNoId &&
            pTarget->GetHeadID() != kNoId && m_pAudio)
            m_pAudio->SetVoiceMutedFor(pSource->GetUserID(), pTarget->GetUserID(), bYesNo);
    }
    else if (Is(kVoiceData))
        PlayVoice(*page);
    else if (Is(kVoiceSetMicMode))
    {
        uint64_t uRival = 0;
        int32_t nMode = 0;
        page->CheckField(page->GetUint64("RivalCode", uRival), "RivalCode");
        page->CheckField(page->GetSint32("MicMode", nMode), "MicMode");
        // The number comes from the page, so it is checked before the cast; a negative one, or one
        // from kMicMode_Limit up, leaves the mode as it was.
        if (RivalImpl* pRival = FindRival(uRival); pRival && nMode >= 0 && nMode < static_cast<int32_t>(kMicMode_Limit))
            pRival->SetMicMode(static_cast<MicModeEnum>(nMode));
    }
    else if (Is(kVoiceSetMuted))
    {
        uint64_t uRival = 0;
        bool bYesNo = false;
        page->CheckField(page->GetUint64("RivalCode", uRival), "RivalCode");
        page->CheckField(page->GetBool("YesNo", bYesNo), "YesNo");
        if (RivalImpl* pRival = FindRival(uRival))
            pRival->m_Muted = bYesNo;
    }
    else
        return MethodImpl::Despatch(page);
    // A page of a known form counts as handled even when its rival is unknown and nothing changed.
    return true;
}

void ConfabImpl::Pump()
{
    // Taken messages leave their places; the sources stay beside them.
    size_t uKept = 0;
    // With three messages of which the second was taken, the third moves from index 2 to 1
    // together with its source, and both vectors shrink to 2. The order of arrival is kept.
    for (size_t i = 0; i < m_Messages.size(); ++i)
        if (m_Messages[i])
        {
            m_MessageSources[uKept] = m_MessageSources[i];
            m_Messages[uKept++] = std::move(m_Messages[i]);
        }
    m_Messages.resize(uKept);
    m_MessageSources.resize(uKept);
    MethodImpl::Pump();
    const uint32_t uNow = QorGetMilliseconds();
    for (const Handle<RivalImpl>& rival : m_Rivals)
    {
        // The time is cleared along with the mark, so the end of talking is handled once and not
        // on each later pump.
        if (HasPassed(uNow, rival->m_TalkingUntil))
        {
            rival->m_TalkingUntil = kTime_None;
            rival->SetTalking(false);
        }
        if (HasPassed(uNow, rival->m_UnduckTime))
        {
            rival->m_UnduckTime = kTime_None;
            // A level of 1.0 undoes the one PlayVoice set for this user.
            if (m_pAudio && rival->GetUserID() != kNoId)
                m_pAudio->Reserved45(rival->GetUserID(), 1.0f);
        }
    }
    if (HasPassed(uNow, m_UnduckTime))
    {
        m_UnduckTime = kTime_None;
        if (m_pAudio)
            m_pAudio->Reserved46(1.0f);
    }
}
} // namespace XPlatform
