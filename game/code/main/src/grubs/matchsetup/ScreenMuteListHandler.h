// The mute list "ScreenMuteList": one row per remote player of the online
// session ("Button0" to "Button3"), each showing the player's team name in
// its alliance colour and a voice mark (muted, talking or silent). "Ready"
// mutes or unmutes the selected player, pressing a row asks the platform
// for that player's gamer card, and the selected player's grub stands in
// the preview. The screen follows the session at every pump: rows come and
// go with the players, and it goes back once the session ends or its last
// remote player has left. The muting itself is the voice chat state's.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/Online/NetSession.h"
#include "grubs/frontend/FeScreenHandler.h"

struct FeScreenArgument;

class ScreenMuteListHandler : public FeBaseScreenHandler
{
public:
    static constexpr uint32_t kRows = 4;
    static constexpr uint8_t kNoTeam = 0xFF;

    // The session the list follows and the portal its gamer-card requests
    // go through: the platform bridge's by default; tests install their own.
    class Links
    {
    public:
        virtual ~Links() = default;
        virtual std::shared_ptr<const NetSession> GetSession();
        virtual XPlatform::Docket CreatePage(const char* pszForm);
        virtual void SendToPortal(XPlatform::Docket& page);
    };
    static void SetLinks(Links* pLinks);

    ScreenMuteListHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenMuteListHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnMuteListEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    bool HandleMuteListEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void BuildNavLinks();
    void ApplyNavLinks() const;
    // Every GUI user's selection goes to the row's button; a row without a
    // button (4, -1, ...) changes nothing.
    void SelectButton(int32_t nRow) const;
    void Refresh();
    void UpdateMesh();
    void ToggleMute();
    void ShowGamerCard();

    int32_t GetSelection() const { return m_Selection; }
    uint8_t GetRowTeam(uint32_t uRow) const { return uRow < kRows ? m_RowTeams[uRow] : kNoTeam; }
    bool IsLeaving() const { return m_bLeaving; }
    const GuiNavLinks& GetNavLinks() const { return m_NavLinks; }

private:
    // The session's rivals as the list reads them (the lobby's session).
    bool IsSessionBusy() const;
    uint32_t RivalCounter() const;
    void Leave();

    bool m_bEntered = false;
    bool m_bLeaving = false;
    uint32_t m_RivalCounter = 0;
    int32_t m_Selection = -1;
    GuiNavLinks m_NavLinks;
    uint8_t m_RowTeams[kRows] = {kNoTeam, kNoTeam, kNoTeam, kNoTeam};
};
