// The player gives up the rest of the turn: one press while standing plays
// the "PassTurn" scene, counts the pass, deploys, completes and ends the
// turn.
#pragma once

#include "grubs/Gadgets/BaseGadget.h"

class PassTurnGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(PassTurnGadget, XEntityClass)

public:
    // Replaces the base's step entirely.
    void Process(GadgetUpdate& rUpdate) override;
};
