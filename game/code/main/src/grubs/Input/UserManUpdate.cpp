// The per-step input update and channel blocking.
#include <algorithm>
#include <functional>

#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Input/UserManState.h"
#include "script/ScriptNatives.h"
#include "script/ScriptReport.h"
#include "script/ScriptStack.h"
#include "script/ScriptToken.h"
#include "script/ScriptValue.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"

using namespace UserManState;

namespace
{
// The channels the game switches off together (cut-scenes, menus).
const char* const c_apszGameChannels[] = {
    "CameraLeft",     "CameraRight",    "CameraUp",          "CameraDown",         "CameraZoomIn",
    "CameraZoomOut",  "CameraAxisX",    "CameraAxisY",       "CameraCentre",       "WalkLeftRight",
    "AimUpDown",      "FuseNext",       "FusePrev",          "TargetSelect",       "TargetDirection",
    "TargetCancel",   "TargetUpDown",   "TargetLeftRight",   "Jump",               "EquipPanel",
    "EquipToShop",    "ShopToEquip",    "FuseTime",          "ToggleHealth",       "Fire",
    "AltFire",        "RotateCW",       "PointerDeltaX",     "PointerDeltaY",      "FuseTime1",
    "FuseTime2",      "FuseTime3",      "FuseTime4",         "FuseTime5",          "ToggleGadget1",
    "ToggleGadget2",  "ToggleGadget3",  "ToggleGadget4",     "ToggleGadget5",      "ToggleGadget6",
    "ToggleGadget7",  "ToggleGadget8",  "ToggleGadget9",     "ToggleGadget10",     "CameraMouseZoomIn",
    "CameraMouseZoomOut", "ToggleTextChat", "PushToTalk",
};
// Adding or removing a name means changing this count too. It catches a name dropped by accident,
// which SetBlocked could not, since it ignores what it cannot find.
static_assert(sizeof(c_apszGameChannels) / sizeof(c_apszGameChannels[0]) == 48);

// The named groups scripts block and unblock.
struct Selection
{
    const char* pszName;
    // Slots a group does not use are null and are skipped by SetSelection. The "camera" group
    // fills all ten, so one more channel there needs a larger array.
    const char* apszChannels[10];
};
const Selection c_aSelections[] = {
    {"walking", {"WalkLeftRight"}},
    {"aiming", {"AimUpDown"}},
    {"deployment", {"Fire", "AltFire"}},
    {"fuse_time", {"FuseTime"}},
    {"camera",
     {"CameraAxisX", "CameraAxisY", "CameraZoomIn", "CameraZoomOut", "CameraUp", "CameraDown", "CameraLeft",
      "CameraRight", "PointerDeltaX", "PointerDeltaY"}},
    {"equip_panel", {"EquipPanel"}},
    // Accepted, and governs nothing.
    {"health_toggle", {}},
    {"jumping", {"Jump"}},
};

// Sets one channel's flag by name and ignores a name that FindChannel does not know. The flag is a
// plain on/off, not a count: after DisableGameChannels, unblocking "jumping" frees Jump at once
// while the other game channels stay blocked.
void SetBlocked(const char* pszChannel, bool bBlock)
{
    const int32_t nChannel = InputSystem::FindChannel(pszChannel);
    if (nChannel < 0)
        return;
    // The vector grows only as far as the highest channel ever set. Blocking channel 12 while it
    // is empty makes 13 entries, with 0 to 11 unblocked.
    if (g_Blocked.size() <= static_cast<uint32_t>(nChannel))
        g_Blocked.resize(static_cast<uint32_t>(nChannel) + 1, 0);
    g_Blocked[static_cast<uint32_t>(nChannel)] = bBlock ? 1 : 0;
    // UpdatePeep reuses its cached values while the epoch stands still, so without this bump a new
    // flag would have no effect until some input changed.
    InputSource::BumpValueEpoch();
}

void SetGameChannels(bool bBlock)
{
    for (const char* pszChannel : c_apszGameChannels)
        SetBlocked(pszChannel, bBlock);
}

// Rebuilds the peep's table of which channels read which source values
// when its binder or any binder's table changed.
void UpdateReaders(UserManPeep& rPeep, const InputBinder* pBinder, uint32_t uCount)
{
    const uint32_t uTableEpoch = InputBinder::GetTableEpoch();
    // The table depends on exactly these four things. It holds addresses and not values, so a
    // moving stick or a pressed key does not make it stale.
    if (rPeep.bReaders && rPeep.pReadersBinder == pBinder && rPeep.uReadersTableEpoch == uTableEpoch &&
        rPeep.uReadersCount == uCount)
        return;
    rPeep.readers.clear();
    std::vector<const float*> values;
    for (uint32_t c = 0; c < uCount; ++c)
        if (const InputMapper* pMapper = pBinder->GetMapper(c))
        {
            values.clear();
            pMapper->CollectValues(values);
            // A channel may read several values and a value may feed several channels, so this
            // stores one entry per pair.
            for (const float* pValue : values)
                rPeep.readers.push_back({pValue, c});
        }
    // std::less orders pointers into unrelated objects reliably, which a plain < does not promise.
    // Entries for the same value end up side by side in channel order, which the lookup in
    // UpdateChangedChannels relies on.
    std::sort(rPeep.readers.begin(), rPeep.readers.end(),
              [](const UserManPeep::Reader& a, const UserManPeep::Reader& b) {
                  return std::less<const float*>()(a.pValue, b.pValue) ||
                         (a.pValue == b.pValue && a.uChannel < b.uChannel);
              });
    rPeep.bReaders = true;
    rPeep.pReadersBinder = pBinder;
    rPeep.uReadersTableEpoch = uTableEpoch;
    rPeep.uReadersCount = uCount;
}

// Evaluates again only the channels that read a value changed since the
// peep's last evaluation; false when that cannot be told (something other
// than a source value changed, the log no longer reaches back, or the
// binder or count differ), and everything must be evaluated.
template <class Evaluate>
bool UpdateChangedChannels(UserManPeep& rPeep, const InputBinder* pBinder, uint32_t uCount, uint32_t uEpoch,
                           Evaluate& evaluate)
{
    // The unsigned difference stays right when the epoch wraps: a cache made at 0xFFFFFFFF and an
    // epoch of 1 are 2 changes apart.
    if (!rPeep.bCached || rPeep.pCacheBinder != pBinder || rPeep.uCacheCount != uCount ||
        uEpoch - rPeep.uCacheEpoch > InputSource::kChangeLogSize)
    {
        // The table is brought up to date even though this step evaluates everything, so that the
        // next step can take the short way.
        UpdateReaders(rPeep, pBinder, uCount);
        return false;
    }
    // The whole range is checked before any channel is evaluated, because a single null entry
    // means a full evaluation. With a cache from epoch 10 and a current epoch of 13, entries 11,
    // 12 and 13 are looked at. The loop ends on != and not on <, so it also works across a wrap.
    for (uint32_t e = rPeep.uCacheEpoch + 1; e != uEpoch + 1; ++e)
        if (!InputSource::GetChangedValue(e))
        {
            UpdateReaders(rPeep, pBinder, uCount);
            return false;
        }
    UpdateReaders(rPeep, pBinder, uCount);
    // One bit per channel, so a channel that reads two changed values, or one value logged twice,
    // is evaluated once. Channel 70 is bit 6 of word 1.
    uint64_t auDone[(InputSystem::kChannelLimit + 63) / 64] = {};
    // Must order addresses the same way as the sort in UpdateReaders, or the binary search would
    // miss entries.
    const auto less = [](const UserManPeep::Reader& r, const float* p) { return std::less<const float*>()(r.pValue, p); };
    for (uint32_t e = rPeep.uCacheEpoch + 1; e != uEpoch + 1; ++e)
    {
        const float* pValue = InputSource::GetChangedValue(e);
        // Finds the first reader of the value; the loop then walks its neighbours. A value that no
        // channel reads ends the loop at once.
        auto it = std::lower_bound(rPeep.readers.begin(), rPeep.readers.end(), pValue, less);
        for (; it != rPeep.readers.end() && it->pValue == pValue; ++it)
        {
            const uint32_t c = it->uChannel;
            if (auDone[c / 64] & (uint64_t(1) << (c % 64)))
                continue;
            auDone[c / 64] |= uint64_t(1) << (c % 64);
            evaluate(c);
        }
    }
    return true;
}

// Shared body of the two script entry points. The script argument is called "channel" but carries
// the name of a group from c_aSelections. A failure to read it is returned unchanged, while an
// unknown name is reported under pszEntry and gives E_FAIL.
HRESULT ScriptSelection(Script::Stack& rStack, bool bBlock, const char* pszEntry)
{
    const char* pszName = nullptr;
    Script::Value arg = rStack[Script::Token::CalcHash("channel")];
    const HRESULT hr = arg.GetText(&pszName);
    if (XFAILED(hr))
        return hr;
    if (UserMan::SetSelection(pszName, bBlock))
        return S_OK;
    Script::Report(Script::kReport_Failure,
                   "%s : *** FAILURE ***\n\t...the identifier '%s' is not a input selection\n", pszEntry, pszName);
    return E_FAIL;
}
} // namespace

void UserMan::DisableGameChannels()
{
    SetGameChannels(true);
}

// Clears the flag of each listed channel whoever set it. The channels of the named groups are all
// in that list, so this also lifts blocks that scripts made through SetSelection.
void UserMan::EnableGameChannels()
{
    SetGameChannels(false);
}

// Returns whether the group exists, not whether a channel changed: "health_toggle" gives true
// without touching a flag. Null and unknown names give false.
bool UserMan::SetSelection(const char* pszSelection, bool bBlock)
{
    if (!pszSelection)
        return false;
    for (const Selection& rSelection : c_aSelections)
    {
        if (QorStricmp(rSelection.pszName, pszSelection) != 0)
            continue;
        for (const char* pszChannel : rSelection.apszChannels)
            if (pszChannel)
                SetBlocked(pszChannel, bBlock);
        return true;
    }
    return false;
}

// A channel past the end of the vector has never been set and so counts as unblocked.
bool UserMan::IsChannelBlocked(uint32_t uChannel)
{
    return uChannel < g_Blocked.size() && g_Blocked[uChannel] != 0;
}

HRESULT UserMan::ScriptDisable(Script::Stack& rStack)
{
    return ScriptSelection(rStack, true, "UserMan::ScriptDisable");
}

HRESULT UserMan::ScriptEnable(Script::Stack& rStack)
{
    return ScriptSelection(rStack, false, "UserMan::ScriptEnable");
}

const Script::UserManLink* UserMan::GetScriptLink()
{
    // The entries are matched to the link's fields by position, enabling before disabling in both
    // pairs. The object is static, so the returned pointer stays valid.
    static const Script::UserManLink s_Link = {&UserMan::ScriptEnable, &UserMan::ScriptDisable,
                                               &UserMan::EnableGameChannels, &UserMan::DisableGameChannels};
    return &s_Link;
}

void UserMan::Update()
{
    // Pad bindings are handled before the peeps, so what they change in a peep already counts in
    // this step.
    HandlePadBinding();
    ApplyPadBindings();
    for (uint32_t i = 0; i < kMaxPeeps; ++i)
        UpdatePeep(i);
    // Before anyone joined, every device drives GUI user 0; blocking does
    // not apply to it.
    if (InputBinder* pGlobal = g_pGlobalBinder.Get())
    {
        uint32_t uCount = InputSystem::GetChannelCount();
        if (uCount > pGlobal->GetSize())
            uCount = pGlobal->GetSize();
        for (uint32_t c = 0; c < uCount; ++c)
        {
            float fValue = 0.0f;
            pGlobal->GetValue(c, &fValue);
            if (QOR_CHECK(c < InputSystem::kChannelLimit, "(0 <= Channel) && (Channel < kCoreInput_Limit)") &&
                g_Gui.pfnSetInput)
                g_Gui.pfnSetInput(0, c, fValue);
        }
    }
}

// Evaluates the peep's first binder, or reuses the cached values, and hands the result to the GUI
// user, the targets and the any-input source. With bTargets false only the targets are left out.
// An inactive peep or one without a first binder gets nothing, and its cache stays as it was.
void UserMan::UpdatePeep(uint32_t uPeep, bool bTargets)
{
    if (!CheckPeep(uPeep))
        return;
    UserManPeep& rPeep = g_Peeps[uPeep];
    if (!(rPeep.uFlags & kPeep_Active))
        return;
    InputBinder* pBinder = rPeep.apBinders[0].Get();
    if (!pBinder)
        return;

    // The controller: the platform hears of each connection change.
    bool bConnected = false, bChanged = false;
    int32_t nArgument = -1;
    // The gamer is tested first because the message needs its code; without one, GetEvents is not
    // called and the connected flag keeps its state.
    if (rPeep.gamer && pBinder->GetEvents(&bConnected, &bChanged, &nArgument))
    {
        SendControllerConnection(rPeep.gamer->GetGamerCode(), bConnected, bChanged, nArgument);
        if (bConnected)
            rPeep.uFlags |= kPeep_Connected;
        else
            rPeep.uFlags &= ~kPeep_Connected;
    }

    uint32_t uCount = InputSystem::GetChannelCount();
    if (uCount > pBinder->GetSize())
        uCount = pBinder->GetSize();

    // Read once, before evaluating. A value that changes later in this step gets a newer epoch
    // than the one stored with the cache, so the next step notices it.
    const uint32_t uEpoch = InputSource::GetValueEpoch();
    if (!rPeep.bCached || rPeep.uCacheEpoch != uEpoch || rPeep.pCacheBinder != pBinder || rPeep.uCacheCount != uCount)
    {
        const uint8_t* pBlocked = g_Blocked.data();
        const uint32_t uBlocked = static_cast<uint32_t>(g_Blocked.size());
        auto evaluate = [&](uint32_t c) {
            float fValue = 0.0f;
            pBinder->GetValue(c, &fValue);
            // Blocking is applied as the value enters the cache, so the GUI user, the targets and
            // the any-input level all see 0 for a blocked channel.
            rPeep.afCache[c] = c < uBlocked && pBlocked[c] ? 0.0f : fValue;
        };
        if (!UpdateChangedChannels(rPeep, pBinder, uCount, uEpoch, evaluate))
            for (uint32_t c = 0; c < uCount; ++c)
                evaluate(c);
        // Any input: the first unblocked any-input channel that is not at
        // rest. The level is stored after the channels are handed on, so
        // the channel "AnyInput" (which reads the peep's own source)
        // carries it one step later, as its consumers expect.
        rPeep.fCacheLevel = 0.0f;
        // The lowest channel number wins, not the strongest input: with flagged channels 3 at 0.2
        // and 7 at 1.0, the level is 0.2. The scan covers the whole cache because a partial
        // evaluation leaves the other channels' values in place.
        for (uint32_t c = 0; c < uCount; ++c)
            if (rPeep.afCache[c] != 0.0f && InputSystem::GetAnyInputFlag(c))
            {
                rPeep.fCacheLevel = rPeep.afCache[c];
                break;
            }
        rPeep.bCached = true;
        rPeep.uCacheEpoch = uEpoch;
        rPeep.pCacheBinder = pBinder;
        rPeep.uCacheCount = uCount;
    }

    // Every channel inside the binder's table to the GUI user and the
    // targets.
    void (*pfnSetInput)(uint32_t, uint32_t, float) = rPeep.nGuiUser >= 0 ? g_Gui.pfnSetInput : nullptr;
    // Meaningless when nGuiUser is -1, but both uses below are reached only when it is 0 or more.
    const uint32_t uUser = static_cast<uint32_t>(rPeep.nGuiUser);
    InputTarget* apTargets[kMaxTargets];
    uint32_t uTargets = 0;
    for (QorPtr<InputTarget>& rTarget : rPeep.apTargets)
        if (rTarget && bTargets)
            apTargets[uTargets++] = rTarget.Get();
    const float* pfValues = rPeep.afCache;
    // The call that takes all channels at once is preferred; the one per channel is used only when
    // that is not set.
    if (rPeep.nGuiUser >= 0 && g_Gui.pfnSetInputs)
        g_Gui.pfnSetInputs(uUser, pfValues, uCount);
    else if (pfnSetInput)
        for (uint32_t c = 0; c < uCount; ++c)
            pfnSetInput(uUser, c, pfValues[c]);
    // Targets receive every channel on each step, also when the values came straight from the
    // cache.
    for (uint32_t t = 0; t < uTargets; ++t)
        for (uint32_t c = 0; c < uCount; ++c)
            apTargets[t]->SetInput(static_cast<int32_t>(c), pfValues[c]);
    if (LocalSource* pAny = rPeep.pAnyInput.Get())
        if (QOR_CHECK(pAny->GetValueCount() > 0, "Index < GetDevice()->GetActionCount()"))
            pAny->SetValue(0, rPeep.fCacheLevel);
}
