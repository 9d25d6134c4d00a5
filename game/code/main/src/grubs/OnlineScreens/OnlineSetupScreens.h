// The online search set-ups and the match creation, on one frame: each
// screen sets the online game type when it is made, keeps the user data
// cache locked while it exists, shows the player's own team ("PlayerSlot",
// team 0 of the match being set up) and opens the player's own card on it,
// and writes what it offers into the online cache (FeOnlineCache) when the
// player goes on.
//
//   "ScreenQuickGame"          quick game: one button per mode
//   "ScreenRankedGame"         ranked: mode, largest player count
//   "ScreenCustomGameOptions"  unranked: also rounds to win and a scheme
//   "ScreenCreateMatch"        a ranked match of one's own
//   "CreatePlayerMatch"        a player (unranked) match of one's own
//
// The search buttons leave their event unconsumed, so their layout target
// (the game search) opens next; "Continue" of the match creation opens the
// create-lobby dialog, which announces the match.
#pragma once

#include <cstdint>

#include "grubs/Match/SchemeValueMapping.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "xplatform/XPlatformPlayers.h"

class FePickList;
class ScreenVersusPlayerCardHandler;
struct FeScreenArgument;

class OnlineSetupScreen : public FeBaseScreenHandler
{
public:
    OnlineSetupScreen(const Gui::Object& parent, Gui::Hash screenId, int32_t nGameType);
    ~OnlineSetupScreen() override;
    static bool OnSetupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    virtual bool HandleSetupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void RefreshPlayerSlot();
    void OpenPlayerSetup();
    static void OnPlayerSetupClosed(void* pContext);
    ScreenVersusPlayerCardHandler* GetPlayerCard() const { return m_pPlayerSetupScreen; }
    const XPlatform::Gamer& GetGamer() const { return m_Gamer; }

protected:
    // The gamer of the user of an event alone, as the online cache's list.
    static void CacheSearchingGamer(const Gui::BaseEventImpl* pEvent);
    void ReleasePickList();

    XPlatform::Gamer m_Gamer;
    ScreenVersusPlayerCardHandler* m_pPlayerSetupScreen = nullptr;
    FePickList* m_pSchemePickList = nullptr; // one reference
};

class ScreenQuickGameHandler : public OnlineSetupScreen
{
public:
    ScreenQuickGameHandler(const Gui::Object& parent, Gui::Hash screenId);
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    void OnEnter() override;
    bool HandleSetupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent) override;
    static void Commit(const Gui::BaseEventImpl* pEvent, eRoundType roundType);
};

class ScreenRankedGameHandler : public OnlineSetupScreen
{
public:
    ScreenRankedGameHandler(const Gui::Object& parent, Gui::Hash screenId);
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    void OnEnter() override;
    bool HandleSetupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent) override;
    void Commit(const Gui::BaseEventImpl* pEvent);
};

class ScreenUnrankedGameHandler : public OnlineSetupScreen
{
public:
    ScreenUnrankedGameHandler(const Gui::Object& parent, Gui::Hash screenId);
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    void OnEnter() override;
    bool HandleSetupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent) override;
    void Commit(const Gui::BaseEventImpl* pEvent);
    void UpdateSchemeText();
    void OpenSchemePickList();
    static void OnSchemePicked(uint32_t uValue, uint32_t uValue2, int32_t nResult, void* pContext);
    int32_t GetSchemeIndex() const { return m_uScheme; }
    uint32_t GetRoundType() const { return m_RoundType; }

private:
    int32_t m_uScheme = -1;
    uint32_t m_RoundType = 4;
};

class ScreenCreateMatchHandler : public OnlineSetupScreen
{
public:
    // nGameType: 1 ranked ("ScreenCreateMatch"), 2 unranked ("CreatePlayerMatch").
    ScreenCreateMatchHandler(const Gui::Object& parent, Gui::Hash screenId, int32_t nGameType);
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    void OnEnter() override;
    bool HandleSetupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent) override;

    void OnGameModeChanged();
    void ApplySchemeDefaults();
    void UpdateFriendSlots();
    void ForceTwoPlayers();
    void UpdateSchemeText();
    void OpenSchemePickList();
    static void OnSchemePicked(uint32_t uValue, uint32_t uValue2, int32_t nResult, void* pContext);
    void Continue(uint32_t uUser);

    int32_t GetGameType() const { return m_GameType; }
    uint32_t GetSchemeIndex() const { return m_uScheme; }

private:
    int32_t m_GameType;
    uint32_t m_uScheme = 0;
    uint32_t m_RoundType = 0;
};
