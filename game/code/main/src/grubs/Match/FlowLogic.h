// The small flow logics on the flow base: the turn logic's base, which
// owns the turn statistics, and the brief logic, a short screen between the
// steps of a round (the briefing, the round-end screen) that is ready at
// once and gone three updates after it is activated. Each keeps one byte
// of state for its derived classes, saved in front of the base's block.
// Created by class id through the registry, never by their owners.
#pragma once

#include <cstdint>

#include "grubs/framework/GameFlow.h"
#include "xbase/XTypes.h"

// Creates an object of the class, checks that it is of the kind (the
// report names the kind), initialises it and attaches it under the parent.
// Null (after the report) when the class is unknown or not a task object;
// the result holds no reference of the caller's.
TaskObject* CreateFlowChild(TaskObject* pParent, const GUID& Class, const QorClass* pKind, const char* pszKindReport);

inline constexpr GUID CLSID_BaseTurnLogic = {0x0218A8F4, 0xD062, 0x4B65, {0x90, 0xBD, 0x35, 0x72, 0x6B, 0x18, 0x1E, 0x72}};
inline constexpr GUID CLSID_BaseBriefLogic = {0x0A66086D, 0x827D, 0x48CB, {0x9F, 0xB6, 0x9E, 0x3D, 0xC8, 0x0F, 0x14, 0x51}};
// The debriefings a round can name (all brief logics; the classes come with
// the in-game screens): the tally screen a built versus match names, the
// plain one, and the puzzle and campaign screens with their result pane.
inline constexpr GUID CLSID_RoundEndScreenWithTally = {0x6E41B2D7, 0x19C3, 0x4A58, {0xB0, 0x7D, 0x52, 0xE8, 0x3F, 0x14, 0xA9, 0x6C}};
inline constexpr GUID CLSID_RoundEndScreen = {0x2B9C47E1, 0x83D6, 0x4F0A, {0x9E, 0x52, 0x1C, 0x7B, 0xA4, 0x30, 0xD8, 0x65}};
inline constexpr GUID CLSID_PuzzleRoundEndScreen = {0x51D3F8A2, 0x6E17, 0x4C49, {0xA8, 0x0B, 0x3F, 0x92, 0xC5, 0x6D, 0x1E, 0x74}};
inline constexpr GUID CLSID_CampaignRoundEndScreen = {0x7A0E62C9, 0xB4F1, 0x4D83, {0x86, 0x3D, 0xE9, 0x15, 0x2A, 0xC7, 0x58, 0x0B}};

class BaseTurnLogic : public BaseFlowLogic
{
    QOR_DECLARE_TASK_CLASS(BaseTurnLogic, XEntityClass)
public:
    // Creates the turn statistics as its child.
    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    uint32_t GetDataSize() override { return 1 + BaseFlowLogic::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

protected:
    uint8_t m_Reserved = 0;
};

class BaseBriefLogic : public BaseFlowLogic
{
    QOR_DECLARE_TASK_CLASS(BaseBriefLogic, XEntityClass)
public:
    // Started: ready. Active, over, ending: one step further per update.
    int32_t LogicalUpdate(uint32_t uClock) override;
    uint32_t GetDataSize() override { return 1 + BaseFlowLogic::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

protected:
    uint8_t m_Reserved = 0;
};
