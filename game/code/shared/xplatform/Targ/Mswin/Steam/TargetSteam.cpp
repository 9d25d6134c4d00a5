#include "xplatform/Targ/Mswin/Steam/TargetSteam.h"

#include <mutex>

#include "script/ScriptDatum.h"
#include "xplatform/Targ/Mswin/Steam/OnlineSteam.h"
#include "xplatform/Targ/Mswin/Steam/PersistSteam.h"
#include "xplatform/Targ/Mswin/Steam/SystemSteam.h"

namespace XPlatform
{
namespace
{
std::mutex s_OverridesLock;
OnlineOverrides s_Overrides;
} // namespace

void SetOnlineOverrides(const OnlineOverrides& overrides)
{
    std::lock_guard<std::mutex> lock(s_OverridesLock);
    s_Overrides = overrides;
}

OnlineOverrides GetOnlineOverrides()
{
    std::lock_guard<std::mutex> lock(s_OverridesLock);
    return s_Overrides;
}

TargetSteam::~TargetSteam() = default;

void TargetSteam::Init(TargetSteam* pTarget, Script::Datum* pConfig, DataDictImpl* pDict, SwitchImpl* pSwitch)
{
    Script::Datum* pState = new Script::Datum;
    pState->AddRef();
    Handle<OnlineSteam> online(new OnlineSteam);
    online->Init(pState, pDict, pConfig, pSwitch);
    Handle<SystemSteam> system(new SystemSteam);
    system->Init(pConfig, pDict);
    system->Attach(pState, pSwitch);
    Handle<PersistSteam> persist(new PersistSteam);
    persist->Init(pConfig, pDict);
    persist->Attach(pSwitch, online.Get());
    pTarget->TargetImpl::Init(pConfig, pDict, online.Get(), system.Get(), persist.Get(), pState);
    pState->Release();
}

Handle<TargetSteam> TargetSteam::Create(Script::Datum* pConfig, DataDictImpl* pDict, SwitchImpl* pSwitch)
{
    Handle<TargetSteam> target(new TargetSteam);
    Init(target.Get(), pConfig, pDict, pSwitch);
    return target;
}
} // namespace XPlatform
