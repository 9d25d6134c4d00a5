// The persistence service of the online platform target. Its stored files
// live with the online service once the service keeps them; until then
// the store opens but every file request is told it failed, so the game
// keeps its files where it keeps them without a platform store.
#pragma once

#include "xplatform/Impl/CommonImpl.h"

namespace XPlatform
{
class SwitchImpl;
class OnlineSteam;

class PersistSteam : public PersistImpl
{
public:
    // The switch its answers go through, and the online service whose
    // leaderboard score cache goes with the main save.
    void Attach(SwitchImpl* pSwitch, OnlineSteam* pOnline);
    bool Despatch(const Handle<DataPageImpl>& page) override;

private:
    SwitchImpl* m_pSwitch = nullptr;
    OnlineSteam* m_pOnline = nullptr;
};
} // namespace XPlatform
