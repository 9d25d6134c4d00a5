// The words of the computer player's command programs (AIStack): bits 12
// and up give the group, the low 12 bits number the command within it.
// Group 0 words are no commands: they are the plain arguments (movement
// node indices, equipment ids, all below 4096) pushed just below the
// command that uses them. Think words run in the thinking pass (inside the
// AI manager's update, in simulation mode); Wait, Move, Pad and Shot words
// run in the acting pass, which leaves Think words (and anything from
// 0x6000 up) to the thinking pass.
#pragma once

#include <cstdint>

enum eAICommandGroup : uint32_t
{
    kAICommandGroup_None = 0,
    kAICommandGroup_Think = 1,
    kAICommandGroup_Wait = 2,
    kAICommandGroup_Move = 3,
    kAICommandGroup_Pad = 4,
    kAICommandGroup_Shot = 5,
};

inline constexpr uint32_t GetAICommandGroup(uint32_t uWord)
{
    return uWord >> 12;
}

enum eAICommand : uint32_t
{
    // Think.
    kAICommand_Think_Reset = 0x1000,
    kAICommand_Think_Search = 0x1001,
    kAICommand_Think_NoSearch = 0x1002,
    kAICommand_Think_PickEquip = 0x1003,
    kAICommand_Think_TestPassTurn = 0x1004,
    kAICommand_Think_TestGrubSelect = 0x1005,
    kAICommand_Think_TestEquip = 0x1006,
    kAICommand_Think_ForbidUtilities = 0x1007,
    kAICommand_Think_FindBestShot = 0x1009,
    kAICommand_Think_RedoFindBestShot = 0x100A,
    kAICommand_Think_FindNextShot = 0x100B,
    kAICommand_Think_CrateSearch = 0x100C,
    kAICommand_Think_CheckUnderPhysObj = 0x100D,
    kAICommand_Think_AssessSituation = 0x100E,
    kAICommand_Think_Start = 0x100F,
    kAICommand_Think_RetreatQuick = 0x1010,
    kAICommand_Think_RetreatFull = 0x1011,
    kAICommand_Think_Dynamite = 0x1012,
    kAICommand_Think_ScoreDynamiteWalk = 0x1013,
    kAICommand_Think_ChooseShot = 0x1014,
    kAICommand_Think_FindEscapeRoute = 0x1015,
    kAICommand_Think_FindWaterBuckets = 0x1016,

    // Wait: each pops itself once its condition holds.
    kAICommand_Wait_GrubIdle = 0x2000,
    kAICommand_Wait_EquipDeployed = 0x2001,
    kAICommand_Wait_DetonationTime = 0x2002,
    kAICommand_Wait_OneSecond = 0x2004,
    kAICommand_Wait_OneUpdate = 0x2005,
    kAICommand_Wait_Backflip = 0x2009,
    kAICommand_Wait_GadgetResponded = 0x200A,
    kAICommand_Wait_AttachGadgetWatcher = 0x200B,
    kAICommand_Wait_GrubIdle_ReleaseInputs = 0x200C,
    kAICommand_Wait_FacingRight = 0x200D,
    kAICommand_Wait_FacingLeft = 0x200E,
    kAICommand_Wait_GrubSelectReady = 0x200F,
    kAICommand_Wait_InTurn = 0x2010,

    // Move: a movement node index lies below each of the first six and
    // below CheckResult. 0x3002 and 0x3003 are no commands.
    kAICommand_Move_WalkLeft = 0x3000,
    kAICommand_Move_WalkRight = 0x3001,
    kAICommand_Move_JumpLeft = 0x3004,
    kAICommand_Move_JumpRight = 0x3005,
    kAICommand_Move_BackflipFacingLeft = 0x3006,
    kAICommand_Move_BackflipFacingRight = 0x3007,
    kAICommand_Move_JetPack = 0x3008,
    kAICommand_Move_Rope = 0x3009,
    kAICommand_Move_ShotWalk = 0x300A,
    kAICommand_Move_RetreatWalk = 0x300B,
    kAICommand_Move_CrateWalk = 0x300C,
    kAICommand_Move_Dig = 0x300D,
    kAICommand_Move_CheckResult = 0x300E,

    // Pad: each sets one slot of the "AI" input source and pops.
    kAICommand_Pad_PressLeft = 0x4000,
    kAICommand_Pad_ReleaseLeft = 0x4001,
    kAICommand_Pad_PressRight = 0x4002,
    kAICommand_Pad_ReleaseRight = 0x4003,
    kAICommand_Pad_PressUp = 0x4004,
    kAICommand_Pad_ReleaseUp = 0x4005,
    kAICommand_Pad_PressDown = 0x4006,
    kAICommand_Pad_ReleaseDown = 0x4007,
    kAICommand_Pad_PressSquare = 0x4008,
    kAICommand_Pad_ReleaseSquare = 0x4009,
    kAICommand_Pad_PressCross = 0x400A,
    kAICommand_Pad_ReleaseCross = 0x400B,
    kAICommand_Pad_PressTriangle = 0x400C,
    kAICommand_Pad_ReleaseTriangle = 0x400D,
    kAICommand_Pad_PressTargetSelect = 0x400E,
    kAICommand_Pad_ReleaseTargetSelect = 0x400F,
    kAICommand_Pad_PressGrubSelectSelect = 0x4010,
    kAICommand_Pad_ReleaseGrubSelectSelect = 0x4011,
    kAICommand_Pad_PressGrubSelectCycle = 0x4012,
    kAICommand_Pad_ReleaseGrubSelectCycle = 0x4013,
    kAICommand_Pad_CancelHotseat = 0x4014,
    kAICommand_Pad_PressFuseNext = 0x4015,
    kAICommand_Pad_ReleaseFuseNext = 0x4016,

    // Shot: work on the chosen shot.
    kAICommand_Shot_SelectEquip = 0x5000,
    kAICommand_Shot_SetFuseTime = 0x5001,
    kAICommand_Shot_SelectPassTurn = 0x5002,
    kAICommand_Shot_SelectParachute = 0x5003,
    kAICommand_Shot_TakeShot = 0x5004,
    kAICommand_Shot_TakeSecondShot = 0x5005,
    kAICommand_Shot_Aim = 0x5006,
    kAICommand_Shot_AdjustAim = 0x5007,
    kAICommand_Shot_PowerUp = 0x5008,
    kAICommand_Shot_FaceShotDirection = 0x5009,
    kAICommand_Shot_Target = 0x500A,
    kAICommand_Shot_SetAirRaidDirection = 0x500B,
    kAICommand_Shot_SetElectromagnetMode = 0x500C,
    kAICommand_Shot_GrubSelectTarget = 0x500D,
};

// The moves a grub is tried and played with: the movement nodes record
// them, the move tests apply them, a replayed path turns each into its Move
// command.
enum eAIMove : uint32_t
{
    kAIMove_WalkLeft = 0,
    kAIMove_WalkRight = 1,
    kAIMove_JumpLeft = 2,
    kAIMove_JumpRight = 3,
    kAIMove_BackFlipFacingLeft = 4,
    kAIMove_BackFlipFacingRight = 5,
    kAIMove_Count = 6,
};

// The Move command that plays the move; 0 (no command) for a value outside
// the six moves.
inline constexpr uint32_t GetAIMoveCommand(uint32_t uMove)
{
    constexpr uint32_t kCommands[kAIMove_Count] = {
        kAICommand_Move_WalkLeft,  kAICommand_Move_WalkRight,          kAICommand_Move_JumpLeft,
        kAICommand_Move_JumpRight, kAICommand_Move_BackflipFacingLeft, kAICommand_Move_BackflipFacingRight};
    return uMove < kAIMove_Count ? kCommands[uMove] : 0;
}
