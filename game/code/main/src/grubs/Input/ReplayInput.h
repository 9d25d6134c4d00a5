// The replay manager's side of the input chain. Its device "ReplayMan" has
// one action per logical channel, named after it; its source "ReplayMan"
// holds what playback feeds. Recording attaches a target to the turn's peep
// that hands every channel change to the replay manager; playback pushes
// the peep's binder stack and binds each recorded channel to the action of
// the same name, and every step copies the replay manager's values into the
// source before the users' update reads it.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Input/InputSource.h"
#include "grubs/framework/ReplayMan.h"

namespace ReplayInput
{
class LocalSource : public InputSource
{
public:
    using InputSource::InputSource;
    const char* GetClassName() const override { return "ReplayMan::LocalSource"; }
};

// Hands every value of the peep it is attached to to the replay manager.
class LocalTarget : public InputTarget
{
public:
    void SetInput(int32_t nChannel, float fValue) override;
};

// The match log's side: one on each playing peep, handing the replay
// manager's log every channel whose value changed since the step before.
class LogTarget : public InputTarget
{
public:
    explicit LogTarget(uint32_t uPeep) : m_uPeep(uPeep) {}
    void SetInput(int32_t nChannel, float fValue) override;

private:
    uint32_t m_uPeep;
    std::vector<float> m_afLast; // the feed's sources start at 0 too
};

// The replay manager's hooks over the user manager.
class Hooks : public ReplayHooks
{
public:
    uint32_t GetChannelCount() override;
    bool IsChannelRecorded(uint32_t uChannel) override;
    int32_t GetTurnGuiUser() override;
    void AttachTarget() override;
    void DetachTarget() override;
    void PushBinder() override;
    void PopBinder() override;
};

// The peep whose turn is recorded or played (kInvalidPeep: the main peep).
void SetTurnPeep(uint32_t uPeep);
uint32_t GetTurnPeep();

// Builds and registers the device and source (after the channel table);
// Unregister removes them.
void Register();
void Unregister();
InputSource* GetSource();
// Copies the replay manager's playback values into the source (nothing
// without a replay manager or source).
void Sync();
// Around the users' update: while the replay manager logs a match, every
// active peep carries a log target (and none otherwise); after the update
// the log's step is closed.
void BeginMatchLogStep();
void EndMatchLogStep();
// The hooks new replay managers start with.
Hooks* GetHooks();
} // namespace ReplayInput
