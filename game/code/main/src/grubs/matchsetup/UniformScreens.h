// A team's uniform: "ScreenTeamUniform" guards it (a copy taken on entry,
// the invite coda held while it differs, and on Back the question whether
// to keep the changes), and six item screens opened from its buttons list
// what the player has unlocked of one kind (helmets, trinkets, gravestones,
// forts, victory dances, speech banks) and write a choice straight into the
// stable, so that the preview grub wears it at once.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/PlayerData/UserTeamData.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "xbase/XString.h"
#include "xplatform/XPlatformPlayers.h"

struct FeScreenArgument;
class FeScrollChildImpl;
class FeScrollParent;
class IXSoundInstance;
class UserStableData;

namespace UniformScreens
{
// The toys that show the team's grub in its uniform, and the ones that
// perform the chosen victory dance (its animation in "DanceName").
inline constexpr const char* kUniformToys = "ChangeUniformToy";
inline constexpr const char* kDanceToys = "CustomScreenDanceChangeToy";
inline constexpr const char* kDanceVariable = "DanceName";

// The stable of the GUI user's local player, or null when it is not cached.
UserStableData* FindStableOfGuiUser(int32_t nGuiUser);

// The dictionary id of a name, as the list entries carry it (the front end
// runs between steps; the name joins the dictionary as a step would add it).
uint32_t NameId(const char* pszName);
// Names looked up while one lives take the step's mode once, not per name.
class NameScope
{
public:
    NameScope();
    ~NameScope();
    NameScope(const NameScope&) = delete;
    NameScope& operator=(const NameScope&) = delete;

private:
    uint32_t m_uMode;
};

// Sets "DanceName" to the animation of the named dance; false (nothing
// set) when no dance has that name.
bool ShowDance(const char* pszDance);

// The speech events a bank's sample is drawn from.
inline constexpr uint32_t kNumSpeechSamples = SoundResourceMan::kNumSpeechSamples;
const char* SpeechSampleName(uint32_t uIndex);
} // namespace UniformScreens

class ScreenTeamUniformHandler : public FeBaseScreenHandler
{
public:
    ScreenTeamUniformHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenTeamUniformHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnUniformEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;

    // Whether any of the stable's nine names differs from the entry copy
    // (false without a stable).
    bool HasUniformChanged() const;
    void BackupUniform();
    // The entry copy put back into the stable, the preview refreshed.
    void RestoreUniform();

    bool IsBusy() const { return m_bBusy; }
    bool IsCodaHeld() const { return m_bCodaHeld; }
    bool IsWaiting() const { return m_UpdateSub != nullptr; }
    const UserTeamAppearance& GetSavedUniform() const { return m_SavedUniform; }
    FeStandardDialog& GetDialog() { return m_Dialog; }

private:
    bool HandleUniformEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void Publish(const char* pszArea) const;
    bool OnBack();
    void ShowAcceptPrompt();
    void WaitAcceptPrompt();
    void WaitSaveThenLeave();
    uint32_t GetUser() const;

    bool m_bBusy = false;
    bool m_bCodaHeld = false;
    void (ScreenTeamUniformHandler::*m_UpdateSub)() = nullptr;
    UserTeamAppearance m_SavedUniform;
    bool m_bBackedUp = false;
    FeStandardDialog m_Dialog;
};

// One kind of uniform item: which screen lists it and how.
enum class UniformKind : int32_t
{
    Helmet,
    Trinket,
    Gravestone,
    Fort,
    VictoryDance,
    SpeechBank,
};

// The family of item screens: the list of one kind's unlocked items, the
// current choice marked, a choice written into the stable.
class ScreenUniformItemHandler : public FeBaseScreenHandler
{
public:
    ScreenUniformItemHandler(const Gui::Object& parent, Gui::Hash screenId, UniformKind kind);
    ~ScreenUniformItemHandler() override;
    static bool OnUniformItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    // Writes the item of the dictionary id into the uniform (the blank
    // entry's id clears it), refreshes the preview and marks the entry.
    void Select(uint32_t uNameId, FeScrollChildImpl* pEntry);

    // The list of the stable's uniform for the gamer's unlocked items (empty
    // without a stable); OnEnter fills it for the entering user.
    void BuildList(const UserStableData* pStable, const XPlatform::Gamer& gamer);

    UniformKind GetKind() const { return m_Kind; }
    FeScrollParent* GetList() const;

protected:
    virtual bool HandleItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    virtual void OnEntryActivated(FeScrollChildImpl* pEntry);
    uint32_t GetUser() const;

    UniformKind m_Kind;
};

class ScreenTeamUniformHelmetHandler : public ScreenUniformItemHandler
{
public:
    ScreenTeamUniformHelmetHandler(const Gui::Object& parent, Gui::Hash screenId)
        : ScreenUniformItemHandler(parent, screenId, UniformKind::Helmet)
    {
    }
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
};

class ScreenTeamUniformTrinketHandler : public ScreenUniformItemHandler
{
public:
    ScreenTeamUniformTrinketHandler(const Gui::Object& parent, Gui::Hash screenId)
        : ScreenUniformItemHandler(parent, screenId, UniformKind::Trinket)
    {
    }
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
};

class ScreenTeamUniformGravestoneHandler : public ScreenUniformItemHandler
{
public:
    ScreenTeamUniformGravestoneHandler(const Gui::Object& parent, Gui::Hash screenId)
        : ScreenUniformItemHandler(parent, screenId, UniformKind::Gravestone)
    {
    }
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
};

class ScreenTeamUniformFortHandler : public ScreenUniformItemHandler
{
public:
    ScreenTeamUniformFortHandler(const Gui::Object& parent, Gui::Hash screenId)
        : ScreenUniformItemHandler(parent, screenId, UniformKind::Fort)
    {
    }
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
};

class ScreenTeamUniformVDanceHandler : public ScreenUniformItemHandler
{
public:
    ScreenTeamUniformVDanceHandler(const Gui::Object& parent, Gui::Hash screenId)
        : ScreenUniformItemHandler(parent, screenId, UniformKind::VictoryDance)
    {
    }
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
};

// The speech banks: a choose entry and a listen entry per bank; listening
// loads the bank (once, until another is heard or the screen goes) and
// plays one of its samples at random.
class ScreenSpeechbankHandler : public ScreenUniformItemHandler
{
public:
    ScreenSpeechbankHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenSpeechbankHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);

    void PlaySample(uint32_t uNameId);
    const XString& GetLoadedBank() const { return m_LoadedBank; }
    // The sample index the last listen drew (kNumSpeechSamples before any).
    uint32_t GetLastSample() const { return m_uLastSample; }

protected:
    void OnEntryActivated(FeScrollChildImpl* pEntry) override;

private:
    XString m_LoadedBank;
    IXSoundInstance* m_pSpeechEvent = nullptr;
    uint32_t m_uLastSample = UniformScreens::kNumSpeechSamples;
};
