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
// The round-end screen with the tally, the debriefing a built versus match
// names; the class comes with the in-game screens.
inline constexpr GUID CLSID_RoundEndScreenWithTally = {0x6E41B2D7, 0x19C3, 0x4A58, {0xB0, 0x7D, 0x52, 0xE8, 0x3F, 0x14, 0xA9, 0x6C}};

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
