// The round enders built on the round ender: the fastest-time ender, which
// ends a timed round as soon as the fastest time can no longer be beaten,
// and the crate round's ender, which ends rounds as the round ender does.
// Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Match/FlowEnder.h"

inline constexpr GUID CLSID_RoundEnderFastest = {0x9FCCB9F5, 0x0CA0, 0x4745, {0x87, 0x44, 0x93, 0x65, 0x30, 0xC9, 0xC4, 0x59}};
inline constexpr GUID CLSID_RoundEnderCrates = {0xEEB25014, 0xD759, 0x4FA1, {0xB1, 0x3B, 0xC4, 0xB0, 0xCE, 0xAB, 0xEF, 0xB2}};

class RoundEnderFastest : public BaseRoundEnder
{
    QOR_DECLARE_TASK_CLASS(RoundEnderFastest, XEntityClass)

public:
    int32_t LogicalUpdate(uint32_t uClock) override;
};

class RoundEnderCrates : public BaseRoundEnder
{
    QOR_DECLARE_TASK_CLASS(RoundEnderCrates, XEntityClass)

public:
    void Initialise() override {}
    int32_t LogicalUpdate(uint32_t uClock) override { return BaseRoundEnder::LogicalUpdate(uClock); }
    void Shutdown() override {}
};
