#include "xplatform/Targ/Local/TargetLocal.h"

#include "script/ScriptDatum.h"

namespace XPlatform
{
Handle<TargetLocal> TargetLocal::Create(Script::Datum* pTargetConfig, DataDictImpl* pDict, SwitchImpl* pSwitch)
{
    // The services answer through the switch once they take pages; until
    // then they need nothing of it.
    (void)pSwitch;
    Script::Datum* pSettings = new Script::Datum;
    pSettings->AddRef();
    Handle<OnlineLocal> online(new OnlineLocal);
    Handle<SystemLocal> system(new SystemLocal);
    Handle<PersistLocal> persist(new PersistLocal);
    online->Init(pSettings, pDict, pTargetConfig);
    system->Init(pTargetConfig, pDict);
    persist->Init(pTargetConfig, pDict);
    Handle<TargetLocal> target(new TargetLocal);
    target->Init(pTargetConfig, pDict, online.Get(), system.Get(), persist.Get(), pSettings);
    pSettings->Release();
    return target;
}
} // namespace XPlatform
