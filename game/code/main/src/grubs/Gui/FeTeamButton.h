// One team slot of the versus set-up, the player cards and the lobby: the
// team's name in its alliance colour, up to four grub pictures, a computer
// player's level or the local player's marker, and for online slots the
// ready and voice-chat icons whose hover is kept per user.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeButtonItemImpl.h"

// What the slot reads of a team record (the player data fills it in).
struct FeTeamRecordView
{
    static constexpr int32_t kNoGamer = -1;
    uint32_t uAlliance = 0;
    bool bIsAI = false;
    int32_t nAILevel = 0;
    Gui::Text name;
    Gui::Text loadoutName;
    int32_t nGrubs = 0;
    Gui::Text grubPictures[4];
    int32_t nGamer = kNoGamer; // the owning gamer's handle
    int32_t nRival = kNoGamer; // the rival gamer's handle
    int32_t nLocalPlayer = 0;  // kept for a team without a gamer
};

// The slot's neighbours: alliance colours, the computer-level value map,
// the platform's local gamers and the user manager's markers. The
// defaults know no gamers and make no markers; tests install fakes.
class FeTeamServices
{
public:
    static constexpr uint32_t kAllianceColours = 5;
    virtual ~FeTeamServices() = default;
    virtual Gui::Colour AllianceColour(uint32_t uIndex);
    // The level's text of the front end's computer-level value map.
    virtual Gui::Text AILevelText(int32_t nLevel);
    // One of the portal's local gamers has the status bit.
    virtual bool AnyLocalGamerHasStatus(uint32_t uBit);
    virtual bool IsLocalGamer(int32_t nGamer);
    // The local player whose gamer that is, -1 for none.
    virtual int32_t LocalPlayerOfGamer(int32_t nGamer);
    // The player's marker item made from the layout, one reference for
    // the caller; null when there is none.
    virtual Gui::BaseItemImpl* MakeMarker(int32_t nPlayer);
};
// Null: the game's own.
void FeSetTeamServices(FeTeamServices* pServices);
FeTeamServices* FeGetTeamServices();

class FeTeamButton : public FeButtonItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeTeamButton");
    enum StatusHover : int32_t
    {
        kHover_Ready = 0,
        kHover_Chat = 1,
        kHover_None = 2,
    };

    explicit FeTeamButton(Gui::Data& reader);
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || FeButtonItemImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }

    // Maximum pictures -1: every grub's.
    static void SetTeam(FeTeamButton* pButton, const FeTeamRecordView& team, bool bUseAllianceColour,
                        bool bShowAsAI, int32_t nMaxPictures, bool bOwnTeamLabel);
    static void SetEmpty(FeTeamButton* pButton, uint32_t uTextId);

    int32_t GetStatusHover(uint32_t uUser) const { return uUser < Gui::kMaxUsers ? m_StatusHover[uUser] : kHover_None; }
    int32_t GetActiveQuadrantIndex() const { return m_ActiveQuadrantIndex; }
    Gui::Colour GetDefaultTextColour() const { return m_DefaultTextColour; }

    static bool Register();

private:
    void ShowNamed(const char* pszName, bool bShow) const;
    void ShowMarker(bool bShow) const;
    void PlaceMarker(const FeTeamRecordView& team);
    static bool OnReadyEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    static bool OnChatEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    static void RecordHover(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent, int32_t nOver);

    int32_t m_ActiveQuadrantIndex = -1;
    Gui::Colour m_DefaultTextColour{0, 0, 0, 255};
    int32_t m_StatusHover[Gui::kMaxUsers] = {kHover_None, kHover_None, kHover_None, kHover_None, kHover_None};
};
