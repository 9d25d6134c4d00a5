// What the weapon panel reads and changes of the match beyond the HUD: the
// current team's coins and stock, the equipment's enabled flags, the
// players' slots and GUI users, replays, the online session, the director's
// pick speech, sounds, texts and the analytics report of a purchase. The
// defaults go to the round's managers and services (nothing without them);
// tests install their own. Main thread only.
#pragma once

#include <cstdint>

#include "xbase/XString.h"

class EquipFilter;

class EquipPanelState
{
public:
    virtual ~EquipPanelState() = default;

    // The current team's coins (0 without a team) and their new value.
    virtual int32_t GetCoins();
    virtual void SetCoins(int32_t nCoins);
    // One more of the item for the current team (capped at 9; unlimited
    // stays unlimited).
    virtual void AddAmmo(int32_t EquipID);
    // The equipment's "Enabled" flag of its resource group.
    virtual bool IsEquipEnabled(int32_t EquipID);
    // Whether the current team's player is a remote player of the online
    // session (the panel then shows a blank screen).
    virtual bool IsCurrentPlayerRemote();
    // The GUI user of the current team's local player; -1 when none.
    virtual int32_t GetCurrentGuiUser();
    // Whether the current player slot has a gamer (a purchase is reported).
    virtual bool HasCurrentGamer();
    virtual bool IsReplayPlayingBack();
    // The match log. A pick, purchase or close enters the simulation where
    // the panel applies it, and is logged there; while a replay is viewed
    // they come back from the viewed match's log, each in its step, and the
    // panel's own presses change nothing (a view's fed channels repeat the
    // pointer's picks only in part: its cells are placed as they are drawn).
    enum Choice : uint32_t
    {
        kChoice_Pick,
        kChoice_Purchase,
        kChoice_Close,
    };
    virtual void LogChoice(Choice eChoice, int32_t nValue);
    virtual bool IsViewingReplay();
    // The next logged choice of the kind whose step has come: true and its
    // value, once each.
    virtual bool ReadLoggedChoice(Choice eChoice, int32_t* pValue);
    // Whether the current online match session is busy (purchases travel).
    virtual bool IsSessionBusy();
    // A weapon was picked: from the third pick in a turn the team says its
    // weapon-swap line.
    virtual void NoteWeaponPicked();
    virtual void PlaySound(const char* pszEvent);
    // The analytics event "Shop" with the item's name.
    virtual void ReportShop(const char* pszItem);
    // The equipment filter of the grub whose turn it is (null without one):
    // the panel's stack becomes it whenever the grub changes.
    virtual EquipFilter* GetCurrentGrubFilter();
    // The translation of the text id (empty when the tables lack it).
    virtual XString Translate(const char* pszTextId);

    static EquipPanelState* Set(EquipPanelState* pState);
    static EquipPanelState& Get();
};
