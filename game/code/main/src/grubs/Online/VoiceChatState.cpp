/*
 * Tracks voice chat members in a fixed slot table and passes the matching voice settings to the
 * session through the replaceable Links. EnableRival claims a slot and wires the rival's audio,
 * SetRivalMuted switches that audio off or on, and PruneRivals frees the slots of rivals who have
 * left the session. The queries read the same table, so a rival counts as enabled exactly while a
 * slot holds its code.
 */
#include "grubs/Online/VoiceChatState.h"

#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "xbase/XDebug.h"

using XPlatform::Rival;

namespace VoiceChatState
{
namespace
{
Slot g_aSlots[kSlotCount];
Links g_DefaultLinks;
Links* g_pLinks = &g_DefaultLinks;

Slot* FindSlot(uint64_t uCode)
{
    // Code 0 marks a free slot, so without this test a rival with no code would match the first
    // free one.
    if (uCode == 0)
        return nullptr;
    for (Slot& slot : g_aSlots)
        if (slot.uRivalCode == uCode)
            return &slot;
    return nullptr;
}
} // namespace

std::vector<Rival> Links::GetRivals()
{
    std::vector<Rival> rivals;
    const XtsVector<Rival> list = Platform::GetConfab().GetRivals();
    for (const Rival& rival : list)
        rivals.push_back(rival);
    return rivals;
}

XPlatform::MicModeEnum Links::GetSavedMicMode(uint64_t uRivalCode)
{
    // The saved mode is a plain number; one outside the enum's range turns the microphone off
    // instead of being cast.
    const uint32_t uMode = SaveGameHelper::GetMicMode(uRivalCode);
    return uMode < XPlatform::kMicMode_Limit ? static_cast<XPlatform::MicModeEnum>(uMode)
                                             : XPlatform::kMicMode_AlwaysOff;
}

void Links::EnableVoice(const Rival& rival, uint32_t uUserId, uint32_t uHeadId)
{
    rival.EnableVoice(uUserId, uHeadId);
}

void Links::SetMicMode(const Rival& rival, XPlatform::MicModeEnum eMode)
{
    rival.SetMicMode(eMode);
}

void Links::SetDucking(const Rival& rival, float fLevel)
{
    rival.SetDucking(fLevel);
}

void Links::UseSpeakers(const Rival& rival, bool bYesNo)
{
    rival.UseSpeakers(bYesNo);
}

void Links::UseHeadset(const Rival& source, const Rival& target, bool bYesNo)
{
    source.UseHeadset(target, bYesNo);
}

void SetLinks(Links* pLinks)
{
    g_pLinks = pLinks ? pLinks : &g_DefaultLinks;
}

const Slot& GetSlot(uint32_t uIndex)
{
    // An index past the table yields a shared empty slot, so the returned reference is valid for
    // every index.
    static const Slot s_Empty;
    return uIndex < kSlotCount ? g_aSlots[uIndex] : s_Empty;
}

void Reset()
{
    for (Slot& slot : g_aSlots)
        slot = Slot();
}

void PruneRivals()
{
    const std::vector<Rival> rivals = g_pLinks->GetRivals();
    for (Slot& slot : g_aSlots)
    {
        if (slot.uRivalCode == 0)
            continue;
        bool bPresent = false;
        for (const Rival& rival : rivals)
            bPresent = bPresent || rival.GetCode() == slot.uRivalCode;
        // The slot is emptied in place and the others are not moved up, because a slot's index is
        // the voice user id already given out. If slot 1 of 0, 1 and 2 is freed, the next
        // EnableRival takes 1 again.
        if (!bPresent)
            slot = Slot();
    }
}

bool IsRivalEnabled(const Rival& rival)
{
    return FindSlot(rival.GetCode()) != nullptr;
}

bool IsRivalMuted(const Rival& rival)
{
    // A mute can come from the rival's own state or from the slot; either is enough, and the first
    // applies even to a rival without a slot.
    if (rival.IsMuted())
        return true;
    const Slot* pSlot = FindSlot(rival.GetCode());
    return pSlot && pSlot->bMuted;
}

bool IsRivalVoiced(const Rival& rival)
{
    return IsRivalEnabled(rival) && rival.GetMicMode() != XPlatform::kMicMode_AlwaysOff;
}

void EnableRival(const Rival& rival)
{
    QOR_CHECK(IsRivalEnabled(rival) == false, "IsRivalEnabled(Rival) == false");
    uint32_t uIndex = 0;
    while (uIndex < kSlotCount && g_aSlots[uIndex].uRivalCode != 0)
        ++uIndex;
    if (!QOR_CHECK(uIndex < kSlotCount, "false && \"attempting to add a fifth user to the voice chat state\""))
        return;
    g_aSlots[uIndex].uRivalCode = rival.GetCode();
    g_aSlots[uIndex].bMuted = false;
    g_pLinks->EnableVoice(rival, uIndex, uIndex);

    // The two branches mirror each other: a local rival is linked to the remote ones present, a
    // remote rival to the local ones. A pair is therefore linked whichever of the two is enabled
    // last. The local rival is the source in both cases.
    const std::vector<Rival> rivals = g_pLinks->GetRivals();
    if (rival.IsLocal())
    {
        g_pLinks->SetMicMode(rival, g_pLinks->GetSavedMicMode(rival.GetCode()));
        g_pLinks->SetDucking(rival, kDuckingLevel);
        for (const Rival& other : rivals)
            if (!other.IsLocal())
                g_pLinks->UseHeadset(rival, other, true);
    }
    else
    {
        g_pLinks->UseSpeakers(rival, true);
        for (const Rival& other : rivals)
            if (other.IsLocal())
                g_pLinks->UseHeadset(other, rival, true);
    }
}

void SetRivalMuted(const Rival& rival, bool bMute)
{
    QOR_CHECK(IsRivalMuted(rival) != bMute, "IsRivalMuted(Rival) != Mute");
    Slot* pSlot = FindSlot(rival.GetCode());
    // The mute is stored in the slot, so for a rival that was never enabled nothing is recorded or
    // sent.
    if (!pSlot)
        return;
    pSlot->bMuted = bMute;
    g_pLinks->UseSpeakers(rival, !bMute);
    for (const Rival& other : g_pLinks->GetRivals())
        if (other.IsLocal())
            g_pLinks->UseHeadset(other, rival, !bMute);
}

void UpdateMicMode(const Rival& rival)
{
    QOR_CHECK(IsRivalEnabled(rival), "IsRivalEnabled(Rival)");
    // The saved microphone mode is applied to local players only; a remote rival is left as it is.
    if (!rival.IsLocal())
        return;
    g_pLinks->SetMicMode(rival, g_pLinks->GetSavedMicMode(rival.GetCode()));
}
} // namespace VoiceChatState
