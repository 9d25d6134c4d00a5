/*
 * Helpers the team and grub screens call to read a player's stable, judge typed names, rename
 * through the on-screen keyboard and change items on a form. Stable lookups go from gamer to local
 * player to the user data cache, reading save data only on a cache miss. A rename runs Open, then
 * Poll on each pump, then JudgeName, which shows a dialog when it refuses. Most functions keep no
 * state: the open keyboard request lives in its Keyboard object, and the unlock services are one
 * shared object. Null pointers and absent items are mostly tolerated, giving an empty or false
 * answer.
 */
#include "grubs/matchsetup/StableScreens.h"

#include <cstdio>
#include <cstring>

#include "analytics/XAnalyticsManager.h"

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/framework/GameApp.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"

namespace StableScreens
{
namespace
{
constexpr uint32_t kMaxNameLength = 16;

// The text of a key, or the key itself when the tables lack it (a key on
// screen says plainly what is missing).
Gui::Text Lookup(const char* pszKey)
{
    // A null or empty key gives a default Text, so callers must be ready for Get() to return null.
    Gui::Text text;
    if (!pszKey || !pszKey[0])
        return text;
    if (!text.SetFromTextId(Gui::Hash::Of(pszKey)) || text.IsEmpty())
        text = pszKey;
    return text;
}

// The order of the tests decides the verdict: empty text is Unchanged before validity is asked,
// and a malformed name is Invalid even if it is also taken. Retyping the name being replaced gives
// Accepted, not Unchanged: with own name "Reds", typing "Reds" passes although it is taken, while
// with a null pszOwn it is a Duplicate.
NameVerdict Check(bool bValid, bool bTaken, const char* pszText, const char* pszOwn)
{
    if (!pszText || !pszText[0])
        return kName_Unchanged;
    if (!bValid)
        return kName_Invalid;
    if (bTaken && !(pszOwn && std::strcmp(pszOwn, pszText) == 0))
        return kName_Duplicate;
    return kName_Accepted;
}
} // namespace

bool ProgressUnlockServices::IsSeekingAttentionForAnyone(uint32_t uCriterion)
{
    return ProgressTracking::IsInitialised() && ProgressTracking::IsSeekingAttentionForAnyone(uCriterion);
}

uint32_t ProgressUnlockServices::CriteriaIndexOf(const char* pszCriterion)
{
    return ProgressTracking::IsInitialised() && pszCriterion ? ProgressTracking::GetCriteriaIndex(pszCriterion) : 0u;
}

void ProgressUnlockServices::AcknowledgeForEveryone(uint32_t uCriterion)
{
    if (ProgressTracking::IsInitialised())
        ProgressTracking::AcknowledgeForEveryone(uCriterion);
}

ProgressUnlockServices& UnlockServices()
{
    // Built on the first call and kept until the program ends, so the reference may be held.
    static ProgressUnlockServices s_Services;
    return s_Services;
}

uint32_t Points(uint32_t uEarned, uint32_t uSpent)
{
    // Compared before subtracting because the values are unsigned: 3 earned and 5 spent would
    // otherwise wrap to 4294967294.
    return uEarned > uSpent ? uEarned - uSpent : 0u;
}

uint32_t GamerPoints(uint64_t uGamer)
{
    return Points(SaveGameHelper::GetCreditsEarned(uGamer), SaveGameHelper::GetCreditsSpent(uGamer));
}

UserStableData* FindStableOfPeep(uint32_t uPeep)
{
    if (uPeep == kInvalidPeep)
        return nullptr;
    const UserDataToken token(uPeep, UserDataToken::kNone);
    // A signed-in player whose stable nothing has cached yet (the front end
    // before any match set-up) has it read from his save data.
    if (!UserDataCache::PeekByToken(token) && UserMan::GetGamer(uPeep))
        UserDataCache::ReloadPeep(uPeep);
    // Looked up again because the reload may not have filled the cache; a player without a gamer
    // is never reloaded and can get null here.
    return UserDataCache::PeekByToken(token);
}

UserStableData* FindStable(const XPlatform::Gamer& gamer)
{
    if (!gamer.IsValid())
        return nullptr;
    return FindStableOfPeep(UserMan::FindPeepByGamer(XPlatform::Handle<XPlatform::GamerImpl>(gamer.Get())));
}

NameVerdict CheckTeamName(const UserStableData* pStable, const char* pszText, const char* pszOwn)
{
    // Without a stable no name counts as taken, so only the form of the text is judged.
    const bool bValid = pszText && UserStableData::IsValidLoadoutName(pszText);
    return Check(bValid, pStable && pszText && pStable->HasLoadoutNamed(pszText), pszText, pszOwn);
}

NameVerdict CheckGrubName(const UserStableData* pStable, const char* pszText, const char* pszOwn)
{
    const bool bValid = pszText && UserStableData::IsValidGrubName(pszText);
    return Check(bValid, pStable && pszText && pStable->HasGrubNamed(pszText), pszText, pszOwn);
}

NameVerdict JudgeName(FeStandardDialog& dialog, NameKind kind, const UserStableData* pStable, const char* pszText,
                      const char* pszOwn, const char* pszTitleId)
{
    const bool bTeam = kind == NameKind::Team;
    const NameVerdict verdict =
        bTeam ? CheckTeamName(pStable, pszText, pszOwn) : CheckGrubName(pStable, pszText, pszOwn);
    // Unchanged and Accepted leave here without touching the dialog, so it may be open for those
    // two.
    if (!IsRefused(verdict))
        return verdict;
    QOR_CHECK(!dialog.IsActive(), "!m_Dialog.IsActive()");
    // Only the two refused verdicts reach this line, so anything but Invalid is a duplicate.
    const char* pszBody = verdict == kName_Invalid ? (bTeam ? "Gui.MyTeams.InvalidTeamName" : "Gui.MyTeams.InvalidGrubName")
                                                   : (bTeam ? "Gui.MyTeams.DuplicateTeamName" : "Gui.MyTeams.DuplicateGrubName");
    ShowMessage(dialog, pszTitleId, pszBody);
    return verdict;
}

UserStableLoadout NewLoadout(const UserStableData& stable, const char* pszName)
{
    UserStableLoadout loadout;
    loadout.SetName(pszName);
    // Stops at whichever limit comes first; a stable with fewer owned grubs gives a shorter
    // loadout. A line stores the stable slot, not the grub: with slots 0, 2, 3, 5 and 6 owned, the
    // lines hold 0, 2, 3 and 5.
    for (uint32_t u = 0; u < kMaxGrubsPerStable && loadout.GetNumGrubs() < kMaxGrubsPerLoadout; ++u)
        if (const UserStableGrub* pGrub = stable.GetGrub(u); pGrub && pGrub->IsOwned())
        {
            UserLoadoutGrub line;
            line.SetStableSlot(static_cast<uint8_t>(u));
            loadout.AddGrub(line);
        }
    return loadout;
}

bool ExtendClassOrder(XString& order, const char* pszClass)
{
    // Classes that share their first three letters count as one class here; a null or empty name
    // changes nothing.
    const std::string prefix = std::string(pszClass ? pszClass : "").substr(0, 3);
    if (prefix.empty())
        return false;
    const std::string current = static_cast<const char*>(order);
    if (current.empty())
    {
        order = prefix.c_str();
        return true;
    }
    // Whole entries only: "Sco" must not be found inside another entry.
    const std::string padded = "_" + current + "_";
    // Both sides carry separators so that the first and last entries match too: "Sco_Hea" becomes
    // "_Sco_Hea_", where "_Hea_" is found. A new "Sol" is not, and the order becomes
    // "Sco_Hea_Sol".
    if (padded.find("_" + prefix + "_") != std::string::npos)
        return false;
    order = (current + "_" + prefix).c_str();
    return true;
}

bool SetGrubFromStable(const UserStableData& stable, uint32_t uSlot, FeTeamLook& team, FeGrubRecordView& grub)
{
    if (uSlot >= kMaxGrubsPerStable)
        return false;
    const UserStableGrub* pGrub = stable.GetGrub(uSlot);
    if (!pGrub)
        return false;
    // Both failure checks come before this first write, which is what keeps the views untouched on
    // false. Ownership is not asked, unlike in NewLoadout.
    const UserTeamAppearance& look = stable.GetAppearance();
    team.attachments[0] = static_cast<const char*>(look.m_HeadAttachmentGID);
    team.attachments[1] = static_cast<const char*>(look.m_EyesAttachmentGID);
    team.attachments[2] = static_cast<const char*>(look.m_MouthAttachmentGID);
    team.victoryDance = static_cast<const char*>(look.m_VictoryDanceAnimGID);
    grub.name = static_cast<const char*>(pGrub->GetName());
    grub.className = static_cast<const char*>(pGrub->GetClass());
    return true;
}

void Keyboard::Open(const XPlatform::Gamer& gamer, const char* pszTitleId, const char* pszDefault,
                    const char* pszInstructionsId, const char* pszDescriptionId, bool bForceFocus)
{
    Close();
    XPlatform::Osk osk;
    // The looked-up texts are temporaries that last until this call ends; keeping their Get()
    // pointers in variables beforehand could leave them dangling.
    osk.Open(gamer, Lookup(pszTitleId).Get() ? Lookup(pszTitleId).Get() : "", pszDefault ? pszDefault : "",
             Lookup(pszInstructionsId).Get() ? Lookup(pszInstructionsId).Get() : "",
             Lookup(pszDescriptionId).Get() ? Lookup(pszDescriptionId).Get() : "", kMaxNameLength, false,
             bForceFocus);
    m_Osk = osk;
}

bool Keyboard::Poll(XString& text)
{
    // Cleared first, so no caller sees an old text when the answer is false or the keyboard ended
    // without input.
    text = "";
    if (!m_Osk.IsValid())
        return false;
    // A text arrived (an empty one ends the rename unchanged), or the
    // keyboard ended without one (failed or closed): the same.
    if (!m_Osk.HasInput() && m_Osk.IsBusy())
        return false;
    // The input must be fetched before Close, which replaces the request that holds it.
    m_Osk.GetInput(text);
    Close();
    return true;
}

void Keyboard::Close()
{
    if (m_Osk.IsValid())
    {
        // Only a request still running is closed; a finished one is just dropped. Calling Close
        // again does nothing.
        if (m_Osk.IsBusy())
            m_Osk.Close();
        m_Osk = XPlatform::Osk();
    }
}

XtsVector<uint32_t> ListButtons(const Gui::GridItem& screen, const char* pszPrefix, uint32_t uCount)
{
    XtsVector<uint32_t> buttons;
    for (uint32_t u = 0; u < uCount; ++u)
    {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "%s%u", pszPrefix, u);
        // Missing buttons shift the later ones: if number 1 of three is absent, index 1 of the
        // result is button 2. Names over 31 characters are cut before the lookup.
        if (QOR_CHECK(screen.IsValid() && screen->FindItem(szName), "Button.IsValid()"))
            buttons.PushBack(Gui::Hash(szName).Value());
    }
    return buttons;
}

void LogScreenOpened(const char* pszArea)
{
    if (GameApp* pApp = GameApp::Get())
        if (IXAnalyticsManager* pAnalytics = pApp->GetAnalyticsManager())
            pAnalytics->LogCustom(pszArea, "CustomiseScreens", false);
}

void ShowMessage(FeStandardDialog& dialog, const char* pszTitleId, const char* pszBodyId)
{
    dialog.Show(Gui::ListItem(Gui::GetMainItem().Get()), 255, Gui::Text(pszTitleId), Gui::Text(pszBodyId),
                Gui::Text("Gui.Common.Okay"), Gui::Text(), Gui::Text(), true, FeStandardDialog::kHighlight_Default,
                nullptr, nullptr);
}

void ShowQuestion(FeStandardDialog& dialog, const char* pszTitleId, const char* pszBodyId)
{
    // The highlight is set on button A, the Yes, where ShowMessage leaves it at the default.
    dialog.Show(Gui::ListItem(Gui::GetMainItem().Get()), 255, Gui::Text(pszTitleId), Gui::Text(pszBodyId),
                Gui::Text("Gui.Common.Yes"), Gui::Text("Gui.Common.No"), Gui::Text(), true,
                FeStandardDialog::kHighlight_ButtonA, nullptr, nullptr);
}

void AddColumn(GuiNavLinks& links, const std::vector<std::string>& items)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        const Gui::Hash item(items[i].c_str());
        links.Add(item);
        // Candidates are tried in the order added, so nearest must come first. For items A, B, C,
        // D, item B gets C then D downwards and A upwards.
        for (size_t j = i + 1; j < items.size(); ++j)
            links.AddDown(item, Gui::Hash(items[j].c_str()));
        // The decrement inside the test lets the unsigned index reach 0 without wrapping; the top
        // item gets no up links.
        for (size_t j = i; j-- > 0;)
            links.AddUp(item, Gui::Hash(items[j].c_str()));
    }
}

void ApplyLinks(const GuiNavLinks& links, const Gui::GridItem& screen)
{
    const Gui::FormItem form(screen.Get());
    if (form.IsValid())
        links.Apply(form);
}

void SetChildText(const Gui::GridItem& item, const char* pszPath, const char* pszText)
{
    if (!item.IsValid())
        return;
    Gui::TextItem text(item.FindItem(pszPath));
    // A null text clears the item; a child that is absent or not a text item is skipped silently.
    if (text.IsValid())
        text.SetText(pszText ? pszText : "");
}

void SetChildTextId(const Gui::GridItem& item, const char* pszPath, const char* pszTextId)
{
    SetChildText(item, pszPath, Lookup(pszTextId).Get());
}

void ShowChild(const Gui::GridItem& item, const char* pszPath, bool bShow)
{
    if (!item.IsValid())
        return;
    // The first argument holds the flags to clear, the second those to set.
    if (Gui::BaseItemImpl* p = item->FindItem(pszPath))
        p->ModifyFlags(bShow ? 0u : Gui::kBaseFlag_Visible, bShow ? Gui::kBaseFlag_Visible : 0u);
}

void SetChildActive(const Gui::GridItem& item, const char* pszPath, bool bActive)
{
    if (!item.IsValid())
        return;
    Gui::BaseItemImpl* p = item->FindItem(pszPath);
    if (!p)
        return;
    p->ModifyFlags(bActive ? 0u : Gui::kBaseFlag_Active, bActive ? Gui::kBaseFlag_Active : 0u);
    // The flag alone does not change a menu button's look, so both are set together; other items
    // get only the flag.
    if (FeButtonItemImpl* pButton = FeAsMenuButton(p))
        pButton->SetLookEnabled(bActive);
}

bool IsChildActive(const Gui::GridItem& item, const char* pszPath)
{
    // An invalid item or absent child counts as inactive.
    const Gui::BaseItemImpl* p = item.IsValid() ? item->FindItem(pszPath) : nullptr;
    return p && (p->GetFlags() & Gui::kBaseFlag_Active) != 0;
}
} // namespace StableScreens
