#include "grubs/PlayerData/LoadedSettings.h"

#include <cstdio>
#include <cstring>

#include "grubs/Input/InputMapper.h"
#include "grubs/Input/RawInputTranslator.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserStableData.h"
#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/XPlatformPlayers.h"

using Script::Datum;

namespace LoadedSettings
{
namespace
{
VolumeSink g_pfnVolumes = nullptr;
GuiUserSink g_pfnGuiUser = nullptr;

const char* Text(const Datum* pNode)
{
    const char* psz = pNode ? pNode->GetValue().GetText() : nullptr;
    return psz ? psz : "";
}
} // namespace

void SetVolumeSink(VolumeSink pfnSink)
{
    g_pfnVolumes = pfnSink;
}

void SetGuiUserSink(GuiUserSink pfnSink)
{
    g_pfnGuiUser = pfnSink;
}

void RemapGamePad(Datum* pNode, const char* pszSearch, uint32_t uPad)
{
    if (!pNode)
        return;
    const char* pszType = Text(pNode);
    if (std::strcmp(pszType, "Get") == 0)
    {
        // The save is outside data: a "Get" without its source has nothing
        // to rewrite.
        Datum* pSource = pNode->Find("Source");
        if (!QOR_CHECK(pSource != nullptr, "Child != 0"))
            return;
        if (std::strstr(Text(pSource), pszSearch))
        {
            char szPad[32];
            std::snprintf(szPad, sizeof(szPad), "GamePad%u", uPad);
            pSource->SetValueText(szPad);
        }
    }
    else if (std::strcmp(pszType, "Xor") == 0)
    {
        for (int32_t i = 0; i < pNode->GetCount(); ++i)
            RemapGamePad(pNode->GetChild(i), pszSearch, uPad);
    }
    else if (std::strcmp(pszType, "Map") == 0)
    {
        if (pNode->GetCount() > 4)
            RemapGamePad(pNode->GetChild(4), pszSearch, uPad);
    }
    else
        QOR_CHECK(false, "Controls screen failure, invalid mapper type");
}

void Apply(const XPlatform::Gamer& gamer)
{
    if (!gamer.IsValid())
        return;
    const XPlatform::Handle<XPlatform::GamerImpl> impl(gamer.Get());
    const uint32_t uPeep = UserMan::FindPeepByGamer(impl);
    const bool bLocal = uPeep < UserMan::kMaxPeeps;
    ApplyTo(gamer.GetCode(), UserDataToken::FromGamer(gamer), uPeep, bLocal ? UserMan::GetPadNumber(uPeep) : 0,
            bLocal ? UserMan::GetBinder(uPeep) : nullptr);
}

void ApplyTo(uint64_t uCode, const UserDataToken& token, uint32_t uPeep, int32_t nPad, InputBinder* pTopBinder)
{
    // 1. Volumes, the master at full.
    const float fNarration = SaveGameHelper::GetVolume(uCode, "NarrationVolume");
    const float fSound = SaveGameHelper::GetVolume(uCode, "SoundVolume");
    const float fMusic = SaveGameHelper::GetVolume(uCode, "MusicVolume");
    if (g_pfnVolumes)
        g_pfnVolumes(fMusic, fSound, fNarration, 1.0f);

    // 2. The player's user schemes are the saved ones (a gamer who is no
    // local player owns none here).
    const bool bLocal = uPeep < UserMan::kMaxPeeps;
    if (bLocal)
        SchemeMan::RemoveUserSchemes(uPeep);
    const uint32_t uSchemes = bLocal ? SaveGameHelper::GetListCount(uCode, "SchemeList") : 0u;
    for (uint32_t i = 0; i < uSchemes; ++i)
        if (Datum* pScheme = SaveGameHelper::CloneListEntry(uCode, i, "SchemeList"))
        {
            SchemeMan::AddUserScheme(uPeep, pScheme);
            pScheme->Release();
        }

    // 3. His stable into the cache.
    UserStableData stable;
    SaveGameHelper::ReadStable(uCode, stable);
    if (UserDataCache::PeekByToken(token))
        UserDataCache::SetWorkingStable(token, stable);
    else
        UserDataCache::AddUser(stable, token);

    // 4. The toys hear of the loaded gamer's GUI user.
    if (g_pfnGuiUser)
        g_pfnGuiUser(bLocal ? UserMan::GetGuiUser(uPeep) : -1);

    // 5. Progress follows the loaded locks.
    ProgressTracking::ReloadGamer(uCode);

    // 6. Bindings, adapted to his pad (a "Binder" without children keeps
    // the current binder).
    if (Datum* pBinder = SaveGameHelper::GetBinder(uCode))
    {
        // A gamer who is no local player (the stored gamer's save is read as
        // the front end starts, before the title claims him), or a player
        // without a pad, has no pad to adapt to: his sources stay as saved.
        if (bLocal && nPad >= 0)
            for (int32_t i = 0; i < pBinder->GetCount(); ++i)
                RemapGamePad(pBinder->GetChild(i), "GamePad", static_cast<uint32_t>(nPad));
        if (pTopBinder)
            InputBinder::Load(pTopBinder, pBinder);
        pBinder->Release();
    }

    // 7. Mouse sensitivity.
    if (RawInputTranslator* pTranslator = RawInputTranslator::GetInstance())
        pTranslator->m_fMouseSensitivity = SaveGameHelper::GetMouseSensitivity(uCode);
}
} // namespace LoadedSettings
