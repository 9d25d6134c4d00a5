#include "grubs/Input/InputUnit.h"

#include "grubs/Input/InputSystem.h"
#include "grubs/Input/InputScript.h"
#include "grubs/Input/RawInputTranslator.h"
#include "grubs/Input/ReplayInput.h"
#include "grubs/Input/UserMan.h"
#include "grubs/framework/GameFlowHooks.h"
#include "grubs/framework/PropertyInput.h"
#include "grubs/framework/ReplayMan.h"
#include "grubs/framework/TaskManHooks.h"
#include "script/ScriptNatives.h"

namespace
{
constexpr GUID c_InputUnitGuid = {0x759412AC, 0x1535, 0x4554, {0xAA, 0x4F, 0x60, 0x3F, 0x24, 0xD1, 0x54, 0x53}};

int32_t ChannelFinderStart()
{
    SetInputChannelFinder(&InputSystem::FindChannel);
    return 0;
}

int32_t ChannelFinderStop()
{
    SetInputChannelFinder(nullptr);
    return 0;
}

// The game flow starts the input system with the devices and the user
// manager with the channel table, and ends both at shut-down.
void FlowInputInit()
{
    InputSystem::Init();
    UserMan::Init();
    ReplayInput::Register();
}

void FlowInputClear()
{
    InputScript::StopFeed();
    InputScript::StopFrontEndFeed();
    ReplayInput::Unregister();
    UserMan::Term();
    InputSystem::Clear();
}

int32_t FlowInputStart()
{
    GameFlowInput input;
    input.pfnInit = &FlowInputInit;
    input.pfnClear = &FlowInputClear;
    input.pfnIsActionDown = &InputSystem::IsActionDown;
    input.pfnStartInputScript = &InputScript::StartFeed;
    input.pfnStopInputScript = &InputScript::StopFeed;
    input.pfnStartFrontEndScript = &InputScript::StartFrontEndFeed;
    SetGameFlowInput(input);
    return 0;
}

int32_t FlowInputStop()
{
    SetGameFlowInput(GameFlowInput());
    return 0;
}

// The logical step runs the local players' update before the GUI's, with
// this step's replay values in the replay source; replay managers record
// and play through the user manager.
void UsersStep()
{
    // The hardware's latched edges first, so every reader of the step sees
    // the same values.
    if (RawInputTranslator* pTranslator = RawInputTranslator::GetInstance())
        pTranslator->BeginStep();
    InputScript::StepFrontEndFeed();
    InputScript::StepFeed();
    ReplayInput::Sync();
    ReplayInput::BeginMatchLogStep();
    UserMan::Update();
    ReplayInput::EndMatchLogStep();
}

int32_t UsersUpdateStart()
{
    TaskManHooks::SetUsersUpdate(&UsersStep);
    ReplayMan::SetInputHooks(ReplayInput::GetHooks());
    Script::SetUserManLink(UserMan::GetScriptLink());
    return 0;
}

int32_t UsersUpdateStop()
{
    Script::SetUserManLink(nullptr);
    ReplayMan::SetInputHooks(nullptr);
    TaskManHooks::SetUsersUpdate(nullptr);
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(Input, c_InputUnitGuid)
QOR_UNIT_MODULE(Input, "InputChannelFinder", 0, &ChannelFinderStart, &ChannelFinderStop)
QOR_UNIT_MODULE(Input, "InputGameFlow", 0, &FlowInputStart, &FlowInputStop)
QOR_UNIT_MODULE(Input, "InputUsersUpdate", 0, &UsersUpdateStart, &UsersUpdateStop)
