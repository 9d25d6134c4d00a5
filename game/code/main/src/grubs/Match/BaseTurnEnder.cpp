#include "grubs/Match/BaseTurnEnder.h"

#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/GameUnit.h"
#include "script/ScriptNatives.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(BaseTurnEnder, BaseFlowEnder, XEntityClass, &CLSID_BaseTurnEnder, &g_GameUnit)

BaseTurnEnder* BaseTurnEnder::c_pTheInstance = nullptr;

namespace
{
// The native needs the turn statistics (a turn is running) and then ends
// the turn through the turn ender, when there is one.
bool HasTurnStats() { return BaseTurnStats::GetInstance() != nullptr; }
HRESULT ForceEndTurn(Script::Stack&)
{
    if (BaseTurnEnder* pEnder = BaseTurnEnder::GetInstance())
        pEnder->Signal(BaseFlowEnder::kSignal_Done);
    return S_OK;
}
const Script::NativeHook c_ForceEndTurn = {&HasTurnStats, &ForceEndTurn};
} // namespace

BaseTurnEnder::BaseTurnEnder()
{
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    c_pTheInstance = this;
}

BaseTurnEnder::~BaseTurnEnder()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

int32_t BaseTurnEnder::LogicalUpdate(uint32_t uClock)
{
    const int32_t nSignal = GetSignal();
    if (nSignal == kSignal_Redo || nSignal == kSignal_Done || nSignal == kSignal_Abort)
        return 33;
    // Anything asking the game to leave the match ends the turn and play.
    GameState* pState = GameState::GetInstance();
    if (pState && pState->GetGoal() != kGameState_InMatch)
        Signal(kSignal_Abort);
    return 33;
}

void BaseTurnEnder::InstallNatives(bool bInstall) { Script::SetNativeHook("ForceEndTurn", bInstall ? &c_ForceEndTurn : nullptr); }
