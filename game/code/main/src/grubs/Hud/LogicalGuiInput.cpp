#include "grubs/Hud/LogicalGuiInput.h"

#include <map>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XDebug.h"

namespace
{
struct LinkTarget
{
    LogicalGuiInput::LinkCallback pfnCallback;
    void* pUserData;
};

struct Entry
{
    uint32_t Owner;
    uint32_t Hash;
    LogicalGuiInput::LinkCallback pfnCallback;
    void* pUserData;
};

struct Channel
{
    uint8_t Enabled = 0;
    uint32_t UserMask = 0xFF;
    uint32_t Count = 0;
    Entry aEntries[LogicalGuiInput::kChannel_LinkLimit] = {};
};

std::map<uint64_t, LinkTarget> g_Links;
Channel g_aChannels[LogicalGuiInput::kChannel_Count];
uint32_t g_OwnerCounter = 0;
uint32_t g_LastStep = 0;
bool g_bPumped = false;

// The match's chain of invisible GUI items, innermost last: an input event
// the GUI hands to a node climbs outwards through the parents until a
// node's channels handle it.
struct Node
{
    const char* pszName;
    uint32_t aChannels[5];
    uint32_t ChannelCount;
    bool bEnabled;
};
constexpr Node kNodes[LogicalGuiInput::kNode_Count] = {
    {"kNode_Game", {0}, 1, true},          {"kNode_CameraMan", {2}, 1, true},
    {"kNode_Turn", {1}, 1, true},          {"kNode_GrubMan", {3}, 1, true},
    {"kNode_Grub", {4}, 1, true},          {"kNode_Gadget", {9, 8, 7, 6, 5}, 5, false},
    {"kNode_Payload", {10}, 1, false},
};
// Each channel's node item (one reference per node; the gadget node's
// channels share it).
Gui::BaseItem g_aNodes[LogicalGuiInput::kNode_Count];

int32_t NodeOfChannel(uint32_t ChannelIndex)
{
    for (uint32_t n = 0; n < LogicalGuiInput::kNode_Count; ++n)
        for (uint32_t i = 0; i < kNodes[n].ChannelCount; ++i)
            if (kNodes[n].aChannels[i] == ChannelIndex)
                return static_cast<int32_t>(n);
    return -1;
}

Gui::BaseItemImpl* ChannelItem(uint32_t ChannelIndex)
{
    const int32_t n = NodeOfChannel(ChannelIndex);
    return n < 0 ? nullptr : g_aNodes[n].Get();
}

// The items' active flags follow the channels' enabled bytes, so the GUI's
// focus, which descends the chain through active items only, rests on the
// innermost node that takes input. The gadget node offers five channels: it
// stays active while any of them is enabled. An outer node stays active
// while an inner one is (the focus needs every item above it active): a
// shut grub manager's channel must not cut the grub, gadget and payload off
// their input, and the disabled channels of an active item take nothing.
void MirrorEnabled(uint32_t)
{
    bool bInnerEnabled = false;
    for (uint32_t n = LogicalGuiInput::kNode_Count; n-- > 0;)
    {
        bool bEnabled = bInnerEnabled;
        for (uint32_t i = 0; i < kNodes[n].ChannelCount; ++i)
            bEnabled = bEnabled || g_aChannels[kNodes[n].aChannels[i]].Enabled != 0;
        bInnerEnabled = bEnabled;
        if (Gui::BaseItemImpl* pItem = g_aNodes[n].Get())
            pItem->ModifyFlags(bEnabled ? 0u : Gui::kBaseFlag_Active, bEnabled ? Gui::kBaseFlag_Active : 0u);
    }
}

// A node's handler: a user event of the GUI (every input event is one) is
// offered to the node's channels in order; anything else, or an event no
// link takes, climbs on to the parent node.
bool NodeHandler(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    if (!pItem || !pEvent || !pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId))
        return false;
    int32_t nNode = -1;
    for (uint32_t n = 0; n < LogicalGuiInput::kNode_Count; ++n)
        if (g_aNodes[n].Get() == pItem)
            nNode = static_cast<int32_t>(n);
    if (nNode < 0)
        return false;
    const auto* pInput = static_cast<const Gui::InputEventImpl*>(pEvent);
    const PropertyInputEvent Event{pInput->GetType(), pInput->GetChannel(), pInput->GetValue()};
    const Node& rNode = kNodes[nNode];
    for (uint32_t i = 0; i < rNode.ChannelCount; ++i)
        if (LogicalGuiInput::DispatchToChannel(rNode.aChannels[i], Event, pInput->GetUser()))
            return true;
    return false;
}

void KillNodes()
{
    for (uint32_t n = LogicalGuiInput::kNode_Count; n-- > 0;)
    {
        Gui::BaseItem item = g_aNodes[n];
        g_aNodes[n] = Gui::BaseItem();
        if (Gui::BaseItemImpl* pItem = item.Get())
            if (Gui::ListItemImpl* pParent = pItem->GetParentImpl())
                pParent->RemoveChild(pItem);
        item.Kill();
    }
}

// Inner node first; the gadget node offers the helpers' channels before the
// gadget's own.
constexpr uint32_t kRouteOrder[LogicalGuiInput::kChannel_Count] = {10, 9, 8, 7, 6, 5, 4, 3, 1, 2, 0};
constexpr uint32_t kPollOrder[] = {0, 1, 3, 4, 9, 8, 7, 6, 5, 10};

uint64_t MakeKey(uint32_t Owner, uint32_t Hash) { return (static_cast<uint64_t>(Hash) << 32) | Owner; }

bool CheckChannel(uint32_t Channel)
{
    return QOR_CHECK(Channel < LogicalGuiInput::kChannel_Count, "Channel < LOGICAL_GUI_INPUT_LIMIT");
}

// Removes the channel's first entry of the key and gives it the detach
// event; false when the channel holds none.
bool DetachEntry(uint32_t ChannelIndex, uint32_t Owner, uint32_t Hash)
{
    Channel& rChannel = g_aChannels[ChannelIndex];
    for (uint32_t i = 0; i < rChannel.Count; ++i)
    {
        if (rChannel.aEntries[i].Owner != Owner || rChannel.aEntries[i].Hash != Hash)
            continue;
        const Entry Removed = rChannel.aEntries[i];
        for (uint32_t j = i + 1; j < rChannel.Count; ++j)
            rChannel.aEntries[j - 1] = rChannel.aEntries[j];
        rChannel.aEntries[--rChannel.Count] = {};
        if (Removed.pfnCallback)
            Removed.pfnCallback(Removed.pUserData, PropertyInputEvent{kInputEvent_Detached, -1, 0.0f});
        return true;
    }
    return false;
}
} // namespace

namespace LogicalGuiInput
{
uint32_t HashName(const char* pszName)
{
    uint32_t h = 5381;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszName); p && *p; ++p)
        h = (h * 33u) ^ *p;
    return h;
}

uint32_t NewOwnerId() { return ++g_OwnerCounter; }

bool DefineLink(const char* pszName, uint32_t Owner, LinkCallback pfnCallback, void* pUserData)
{
    const uint64_t Key = MakeKey(Owner, HashName(pszName));
    if (!QOR_CHECK(g_Links.find(Key) == g_Links.end(), "g_Links.Search(Key, 0) == Linker::kResult_KeyNotFound"))
        return false;
    g_Links[Key] = {pfnCallback, pUserData};
    return true;
}

void UndefineLink(const char* pszName, uint32_t Owner)
{
    const uint32_t Hash = HashName(pszName);
    if (g_Links.find(MakeKey(Owner, Hash)) == g_Links.end())
        return;
    // Entries hold the link's callback and user data: none may outlive the
    // definition, or a channel would call an owner that is gone and a
    // snapshot would name a link no load can resolve.
    for (uint32_t c = 0; c < kChannel_Count; ++c)
        while (DetachEntry(c, Owner, Hash))
            ;
    g_Links.erase(MakeKey(Owner, Hash));
    // With no link defined no entry is left either, so no id handed out is
    // referred to any more: the ids start again, so that the next round
    // (whose objects keep their ids in their saved blocks) numbers its links
    // as a round does in a fresh program.
    if (g_Links.empty())
        g_OwnerCounter = 0;
}

bool IsLinkDefined(const char* pszName, uint32_t Owner)
{
    return g_Links.find(MakeKey(Owner, HashName(pszName))) != g_Links.end();
}

bool AttachLink(const char* pszName, uint32_t ChannelIndex, uint32_t Owner)
{
    if (!CheckChannel(ChannelIndex))
        return false;
    const uint32_t Hash = HashName(pszName);
    const auto it = g_Links.find(MakeKey(Owner, Hash));
    if (!QOR_CHECK(it != g_Links.end(), "Result == Linker::kResult_Success"))
        return false;
    Channel& rChannel = g_aChannels[ChannelIndex];
    rChannel.Enabled = 1;
    MirrorEnabled(ChannelIndex);
    // A full channel is a programming error; the sixteen it holds stay.
    if (!QOR_CHECK(rChannel.Count < kChannel_LinkLimit, "Size < 16"))
        return false;
    rChannel.aEntries[rChannel.Count++] = {Owner, Hash, it->second.pfnCallback, it->second.pUserData};
    return true;
}

void DetachLink(const char* pszName, uint32_t ChannelIndex, uint32_t Owner)
{
    if (CheckChannel(ChannelIndex))
        DetachEntry(ChannelIndex, Owner, HashName(pszName));
}

uint32_t GetLinkCount(uint32_t ChannelIndex) { return CheckChannel(ChannelIndex) ? g_aChannels[ChannelIndex].Count : 0; }

bool IsAttached(const char* pszName, uint32_t ChannelIndex, uint32_t Owner)
{
    if (!CheckChannel(ChannelIndex))
        return false;
    const uint32_t Hash = HashName(pszName);
    const Channel& rChannel = g_aChannels[ChannelIndex];
    for (uint32_t i = 0; i < rChannel.Count; ++i)
        if (rChannel.aEntries[i].Owner == Owner && rChannel.aEntries[i].Hash == Hash)
            return true;
    return false;
}

void Enable(uint32_t ChannelIndex)
{
    if (!CheckChannel(ChannelIndex))
        return;
    g_aChannels[ChannelIndex].Enabled = 1;
    MirrorEnabled(ChannelIndex);
}

void Disable(uint32_t ChannelIndex)
{
    if (!CheckChannel(ChannelIndex))
        return;
    g_aChannels[ChannelIndex].Enabled = 0;
    MirrorEnabled(ChannelIndex);
}

bool IsEnabled(uint32_t ChannelIndex) { return CheckChannel(ChannelIndex) && g_aChannels[ChannelIndex].Enabled != 0; }

void SetUserMask(uint32_t ChannelIndex, uint32_t UserMask)
{
    if (!CheckChannel(ChannelIndex) || !QOR_CHECK(UserMask < 256, "UserMask < 256"))
        return;
    g_aChannels[ChannelIndex].UserMask = UserMask;
    // The GUI gives a node only the events of the users in its mask.
    if (Gui::BaseItemImpl* pItem = ChannelItem(ChannelIndex))
        pItem->SetUserMask(UserMask);
}

uint32_t GetUserMask(uint32_t ChannelIndex) { return CheckChannel(ChannelIndex) ? g_aChannels[ChannelIndex].UserMask : 0; }

void BuildNodes()
{
    KillNodes();
    for (uint32_t c = 0; c < kChannel_Count; ++c)
    {
        const uint32_t UserMask = g_aChannels[c].UserMask;
        g_aChannels[c] = Channel();
        g_aChannels[c].UserMask = UserMask;
    }
    Gui::BaseItemImpl* pParent = Gui::GetMainItem().Get();
    for (uint32_t n = 0; n < kNode_Count && pParent; ++n)
    {
        if (!QOR_CHECK(pParent->IsKindOf(Gui::ListItemImpl::g_TypeId), "a node's parent holds children"))
            break;
        Gui::BaseItem item = Gui::ListItem(static_cast<Gui::ListItemImpl*>(pParent))
                                 .CreateChild(Gui::Hash("BlankScreen"), &NodeHandler, n);
        Gui::BaseItemImpl* pItem = item.Get();
        if (!pItem)
            break;
        pItem->SetName(Gui::Hash(kNodes[n].pszName));
        // The focus goes on down to the innermost active node, or to the
        // last child item shown under a node (the weapon panel).
        pItem->ModifyFlags(0, Gui::kBaseFlag_Focusable | Gui::kBaseFlag_FocusLast | Gui::kBaseFlag_FocusChildren);
        g_aNodes[n] = item;
        for (uint32_t i = 0; i < kNodes[n].ChannelCount; ++i)
        {
            const uint32_t c = kNodes[n].aChannels[i];
            g_aChannels[c].Enabled = kNodes[n].bEnabled ? 1 : 0;
        }
        MirrorEnabled(kNodes[n].aChannels[0]);
        pItem->SetUserMask(g_aChannels[kNodes[n].aChannels[0]].UserMask);
        pParent = pItem;
    }
}

Gui::BaseItemImpl* GetNodeItem(uint32_t Node) { return Node < kNode_Count ? g_aNodes[Node].Get() : nullptr; }

Gui::BaseItemImpl* GetChannelItem(uint32_t ChannelIndex) { return CheckChannel(ChannelIndex) ? ChannelItem(ChannelIndex) : nullptr; }

void AddChild(uint32_t ChannelIndex, Gui::BaseItemImpl* pChild)
{
    Gui::BaseItemImpl* pItem = CheckChannel(ChannelIndex) ? ChannelItem(ChannelIndex) : nullptr;
    if (pItem && pChild && pItem->IsKindOf(Gui::ListItemImpl::g_TypeId))
        static_cast<Gui::ListItemImpl*>(pItem)->AddChild(pChild);
}

void RemoveChild(uint32_t ChannelIndex, Gui::BaseItemImpl* pChild)
{
    Gui::BaseItemImpl* pItem = CheckChannel(ChannelIndex) ? ChannelItem(ChannelIndex) : nullptr;
    if (pItem && pChild && pItem->IsKindOf(Gui::ListItemImpl::g_TypeId))
        static_cast<Gui::ListItemImpl*>(pItem)->RemoveChild(pChild);
}

bool DispatchToChannel(uint32_t ChannelIndex, const PropertyInputEvent& rEvent, uint32_t User)
{
    if (!CheckChannel(ChannelIndex))
        return false;
    const Channel& rChannel = g_aChannels[ChannelIndex];
    if (!rChannel.Enabled)
        return false;
    if (User != kNoUser && (User >= 32 || (rChannel.UserMask & (1u << User)) == 0))
        return false;
    // A callback may detach links; walk a copy of the entries.
    Entry aEntries[kChannel_LinkLimit];
    const uint32_t Count = rChannel.Count;
    for (uint32_t i = 0; i < Count; ++i)
        aEntries[i] = rChannel.aEntries[i];
    for (uint32_t i = Count; i-- > 0;)
        if (aEntries[i].pfnCallback && aEntries[i].pfnCallback(aEntries[i].pUserData, rEvent))
            return true;
    return false;
}

bool Dispatch(const PropertyInputEvent& rEvent, uint32_t User)
{
    for (uint32_t Channel : kRouteOrder)
        if (DispatchToChannel(Channel, rEvent, User))
            return true;
    return false;
}

void Pump(uint32_t Step)
{
    if (g_bPumped && Step == g_LastStep)
        return;
    g_bPumped = true;
    g_LastStep = Step;
    const PropertyInputEvent Poll{kInputEvent_StepBegun, -1, 0.0f};
    for (uint32_t Channel : kPollOrder)
        DispatchToChannel(Channel, Poll, kNoUser);
}

void Reset()
{
    KillNodes();
    for (Channel& rChannel : g_aChannels)
        rChannel = Channel();
    g_Links.clear();
    // With every link forgotten the owner ids start again, so a new round
    // numbers its links as the last one did.
    g_OwnerCounter = 0;
    g_bPumped = false;
    g_LastStep = 0;
}

HRESULT Write(StreamWriter& rWriter)
{
    HRESULT hr = S_OK;
    for (const Channel& rChannel : g_aChannels)
    {
        if (XSUCCEEDED(hr))
            hr = rWriter.WriteValue(&rChannel.Enabled, 1);
        if (XSUCCEEDED(hr))
            hr = rWriter.WriteValue(&rChannel.Count, 4);
        for (uint32_t i = 0; XSUCCEEDED(hr) && i < rChannel.Count; ++i)
        {
            const uint64_t Key = MakeKey(rChannel.aEntries[i].Owner, rChannel.aEntries[i].Hash);
            hr = rWriter.WriteValue(&Key, 8);
        }
    }
    return hr;
}

HRESULT Read(StreamReader& rReader)
{
    Channel aRead[kChannel_Count];
    for (Channel& rChannel : aRead)
    {
        uint32_t Count = 0;
        if (XFAILED(rReader.ReadValue(&rChannel.Enabled, 1)) || XFAILED(rReader.ReadValue(&Count, 4)))
            return E_FAIL;
        if (Count > kChannel_LinkLimit)
        {
            QOR_CHECK(false, "a snapshot channel holds more than 16 links");
            return E_FAIL;
        }
        for (uint32_t i = 0; i < Count; ++i)
        {
            uint64_t Key = 0;
            if (XFAILED(rReader.ReadValue(&Key, 8)))
                return E_FAIL;
            const auto it = g_Links.find(Key);
            if (it == g_Links.end())
            {
                QOR_CHECK(false, "a snapshot channel names a link that is not defined");
                return E_FAIL;
            }
            rChannel.aEntries[i] = {static_cast<uint32_t>(Key), static_cast<uint32_t>(Key >> 32), it->second.pfnCallback,
                                    it->second.pUserData};
        }
        rChannel.Count = Count;
    }
    for (uint32_t c = 0; c < kChannel_Count; ++c)
    {
        aRead[c].UserMask = g_aChannels[c].UserMask;
        g_aChannels[c] = aRead[c];
        MirrorEnabled(c);
    }
    return S_OK;
}
} // namespace LogicalGuiInput
