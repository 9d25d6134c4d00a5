// The local target: stands in for a platform backend on this system. Its
// services keep their bases' class identities and take no page yet.
#pragma once

#include "xplatform/Impl/TargetImpl.h"

namespace XPlatform
{
class SwitchImpl;

class OnlineLocal : public OnlineImpl
{
};
class SystemLocal : public SystemImpl
{
};
class PersistLocal : public PersistImpl
{
};

class TargetLocal : public TargetImpl
{
public:
    // The start-up of a backend's target: an empty settings datum, the
    // three services and their Inits, then the target's own Init.
    static Handle<TargetLocal> Create(Script::Datum* pTargetConfig, DataDictImpl* pDict, SwitchImpl* pSwitch);
};
} // namespace XPlatform
