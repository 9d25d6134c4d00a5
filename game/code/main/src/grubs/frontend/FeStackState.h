// The screen stack's state, shared by the stack and the transitions that
// run on it (internal to the front end).
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/frontend/FeScreenStack.h"

struct FeScreenStackEntry
{
    Gui::BaseItemImpl* pItem = nullptr; // one reference, or null
    FeBaseScreenHandler* m_Handler = nullptr; // not owned
};

struct FeStackState
{
    FeScreenStackEntry aStack[kMaxScreenDepth];
    int32_t nDepth = 0;
    int32_t nScreensToKill = 0;
    bool bDialogToDialog = false;
    // The transition slots; each holds one reference while a transition is
    // set up or runs (the slide and the darkening rely on them).
    Gui::BaseItem inScreen, outScreen, inDialog, outDialog;
    void (*pfnUpdate)(float fMs) = nullptr;
    int32_t nUser = -1;
    float fTime = 0.0f;
    int32_t nType = 8;
    // How the interface was locked: all users, or per item by user masks.
    bool bLockedAll = true;
    uint32_t uSavedUserMask = 255;
    uint8_t aSavedVisible[kMaxScreenDepth] = {};
    // Hides not yet restored: only the outermost pair saves and brings
    // back the marks above (see FeHideScreens).
    int32_t nHideDepth = 0;
};
FeStackState& FeStack();

// The end of a transition (the runner calls it when its script is done).
void FeFinishTransition();
// The index of the entry that will be the top when the transition ends.
int32_t FeGetEnterTopIndex();
// Events to an item (nothing for null).
void FeSendUserEvent(Gui::BaseItemImpl* pItem, int32_t nType, uint32_t uUser);
void FeSendItemEvent(Gui::BaseItemImpl* pItem, int32_t nType);
void FeSendDataEvent(Gui::BaseItemImpl* pItem, int32_t nType, float fValue);
// The float a data event of the transitions carries.
float FeEventFloat(const Gui::BaseEventImpl* pEvent);
// Kills one entry's item (unless its kill is pending), drops the stack's
// reference and the handler pointer.
void FeKillEntry(FeScreenStackEntry& entry);
// The rebuild step of the lobby script.
void FeRebuildLobby();
