// What the stable screens (teams, grubs, grub classes) share: the player's
// points, the grub class filter that lasts between visits, the name rules
// of teams and grubs as the screens apply them, the keyboard they rename
// through, the dialogs they explain a refusal with, and the order in which
// a player bought his first grub of each class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/Gui/FeGrubItemImpl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/Gui/ItemUnlockedDialog.h"
#include "grubs/PlayerData/UserStableData.h"
#include "xbase/XString.h"
#include "xbase/XtsVector.h"
#include "xplatform/XPlatformPlayers.h"
#include "xplatform/XPlatformServices.h"
#include "xbase/XDebug.h"

namespace StableScreens
{
// The unlock pop-ups' questions about progress, answered from the
// players' progress tracking (nothing while it is not running); installed
// while the set-up screens' module runs.
class ProgressUnlockServices : public ItemUnlockedServices
{
public:
    uint32_t CriteriaIndexOf(const char* pszCriterion) override;
    bool IsSeekingAttentionForAnyone(uint32_t uCriterion) override;
    void AcknowledgeForEveryone(uint32_t uCriterion) override;
};
ProgressUnlockServices& UnlockServices();

// The player's points: earned less spent, never below 0 (a save that
// records more spent than earned must not make everything affordable).
uint32_t Points(uint32_t uEarned, uint32_t uSpent);
// The same from the gamer's save data.
uint32_t GamerPoints(uint64_t uGamer);

// The cached stable of the gamer's local player, or null without a report
// (a player whose stable is not cached sees an empty screen).
UserStableData* FindStable(const XPlatform::Gamer& gamer);
UserStableData* FindStableOfPeep(uint32_t uPeep);

// What a typed name does.
enum NameVerdict : int32_t
{
    kName_Unchanged = 0, // empty text: nothing changes
    kName_Invalid = 1,
    kName_Duplicate = 2,
    kName_Accepted = 3,
};
// pszOwn is the name being replaced (null for a new one): keeping it is
// allowed; any other team's (grub's) exact name is refused.
NameVerdict CheckTeamName(const UserStableData* pStable, const char* pszText, const char* pszOwn);
NameVerdict CheckGrubName(const UserStableData* pStable, const char* pszText, const char* pszOwn);

enum class NameKind : int32_t
{
    Team,
    Grub,
};
// A typed name judged by its kind's rule; a refused one is explained in a
// message titled pszTitleId (no other dialog may be open), after which the
// screen opens the keyboard again.
NameVerdict JudgeName(FeStandardDialog& dialog, NameKind kind, const UserStableData* pStable, const char* pszText,
                      const char* pszOwn, const char* pszTitleId);
inline bool IsRefused(NameVerdict verdict)
{
    return verdict == kName_Invalid || verdict == kName_Duplicate;
}

// The four first owned grubs of the stable, in slot order, as a loadout
// with that name.
UserStableLoadout NewLoadout(const UserStableData& stable, const char* pszName);

// The class-unlock record after buying a grub of the class: the classes'
// first three letters joined by "_", in order of first purchase. Returns
// false (order untouched) when the class was bought before.
bool ExtendClassOrder(XString& order, const char* pszClass);

// The two views a front-end grub is dressed from, filled from a stable and
// one of its grub slots: the stable's uniform (head, eyes, mouth, dance) and
// the grub's name and class. False (views untouched) for a slot the stable
// does not hold.
bool SetGrubFromStable(const UserStableData& stable, uint32_t uSlot, FeTeamLook& team, FeGrubRecordView& grub);

// The on-screen keyboard of a rename: opened for a gamer (every rename
// asks for the focus: a text entry without it takes no typing), polled each
// pump. Poll answers false while nothing came; true with the text (empty
// for a keyboard that ended without one) once it is done, after which the
// request is closed and dropped.
class Keyboard
{
public:
    void Open(const XPlatform::Gamer& gamer, const char* pszTitleId, const char* pszDefault,
              const char* pszInstructionsId, const char* pszDescriptionId, bool bForceFocus);
    bool Poll(XString& text);
    void Close();
    bool IsOpen() const { return m_Osk.IsValid(); }

private:
    XPlatform::Osk m_Osk;
};

// Who hears that a stable screen closed: plain functions with their object,
// each pair once (a second add is the caller's fault, reported). Notify
// calls a copy, so that an observer may open or close screens meanwhile.
template <class... Args>
class Observers
{
public:
    using Function = void (*)(void* pContext, Args... args);

    void Add(Function pfnCallback, void* pContext)
    {
        for (const Record& record : m_Records)
            if (record.pfnCallback == pfnCallback && record.pContext == pContext)
            {
                QOR_CHECK(false, "Same observer function added to a stable screen twice");
                return;
            }
        m_Records.push_back({pfnCallback, pContext});
    }
    void Notify(Args... args) const
    {
        const std::vector<Record> records = m_Records;
        for (const Record& record : records)
            if (record.pfnCallback)
                record.pfnCallback(record.pContext, args...);
    }

private:
    struct Record
    {
        Function pfnCallback;
        void* pContext;
    };
    std::vector<Record> m_Records;
};

// The names of a list screen's buttons "<prefix>0" to "<prefix>N-1" that
// the screen holds (a missing one is reported and left out).
XtsVector<uint32_t> ListButtons(const Gui::GridItem& screen, const char* pszPrefix, uint32_t uCount);
// The analytics hear that a customise screen was opened.
void LogScreenOpened(const char* pszArea);

// A message with one "Okay" for every GUI user under the main item.
void ShowMessage(FeStandardDialog& dialog, const char* pszTitleId, const char* pszBodyId);
// A question answered Yes (button A) or No.
void ShowQuestion(FeStandardDialog& dialog, const char* pszTitleId, const char* pszBodyId);

// A column of items, top first: each one's down candidates are every item
// below it, nearest first, and its up candidates every item above, so that
// moving skips items that cannot take the focus (hidden list buttons).
void AddColumn(GuiNavLinks& links, const std::vector<std::string>& items);
// The links applied to the screen (a form): each item's first candidate
// that can take the focus now.
void ApplyLinks(const GuiNavLinks& links, const Gui::GridItem& screen);

// Text of a child of an item (a path such as "GrubClass.TextValue").
void SetChildText(const Gui::GridItem& item, const char* pszPath, const char* pszText);
void SetChildTextId(const Gui::GridItem& item, const char* pszPath, const char* pszTextId);
void ShowChild(const Gui::GridItem& item, const char* pszPath, bool bShow);
// An item's active flag (a button that cannot be pressed is drawn greyed).
void SetChildActive(const Gui::GridItem& item, const char* pszPath, bool bActive);
bool IsChildActive(const Gui::GridItem& item, const char* pszPath);
} // namespace StableScreens
