// What network time, synchronisation and the waiting indicator need of the
// rest of the program, each behind a small interface whose default is the
// real thing: the match's session (NetSession.h), the clocks,
// the time scale and in-game time, the snapshot requests, the analytics
// and the graphical random stream. Tests put fakes in their place, one set
// per simulated machine.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Online/NetSession.h"

class DataSnapshot;

// The clocks and the speed controls network time and the waiting
// indicator drive.
class NetClocks
{
public:
    virtual ~NetClocks() = default;

    // The game time of the step (the task manager's, which reads the
    // computer player's clock while it simulates a shot); false when there
    // is no task manager.
    virtual bool GetGameTime(uint32_t& uTime);
    // Real time in milliseconds.
    virtual uint32_t GetRealTime();
    // The application's time scale.
    virtual void SetTimeScale(float fScale);
    // In-game time. Nothing here: the in-game unit installs clocks that
    // answer them while it runs.
    virtual void PauseInGameTime() {}
    virtual void ResumeInGameTime() {}
    // 0 network mode, 1 full mode.
    virtual void SetInGameTimeMode(uint32_t) {}
};
// The clocks in use (the installed ones, else these defaults); null puts the
// defaults back. Returns the ones installed before.
NetClocks& GetNetClocks();
NetClocks* SetNetClocks(NetClocks* pClocks);

// What synchronisation needs besides the session: the snapshot requests
// (carried out at the end of the logical step), the desync analytics and
// the graphical random stream.
class NetSyncHooks
{
public:
    virtual ~NetSyncHooks() = default;
    virtual void RequestSave(DataSnapshot& rSnapshot, uint16_t uFlags);
    virtual void RequestLoad(DataSnapshot& rSnapshot);
    virtual bool IsQueued(const DataSnapshot& rSnapshot);
    // Category "Desyncs" with the label; the null analytics manager is
    // started when there is none.
    virtual void ReportDesyncs(const char* pszLabel);
    // A draw of the graphical stream below n (n > 0).
    virtual int32_t RandInt(int32_t n);
};
NetSyncHooks& GetDefaultNetSyncHooks();
