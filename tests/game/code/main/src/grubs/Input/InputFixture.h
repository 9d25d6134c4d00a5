// The input system as the game starts it: the three built-in devices and
// the channel table; cleared after each test.
#pragma once

#include <gtest/gtest.h>

#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "script/ScriptDatum.h"

class InputSystemFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Script::Datum::Init();
        InputSystem::Init();
        UserMan::RegisterChannels();
    }
    void TearDown() override
    {
        InputSystem::Clear();
        Script::Datum::Term();
    }
};
