// What the cameras read of the world around them: the landscape size and
// water level the round and the turn record, the running activities of the
// activity manager, the game clock, the screen and the application's camera.
//
// The cameras sit below the world services and the round's statistics in the
// link order, so those plug in here: the world's unit installs the activity
// source; the library that sets the round up installs the stats source (the
// landscape size the round records and the turn statistics' water level).
// Until one is installed the defaults answer: no landscape (0 by 0), no
// water, no activity manager, the task manager's game clock, the render
// manager's screen and the application's camera.
#pragma once

#include <cstdint>

#include "grubs/framework/Trackable.h"

class IXCamera;

class CameraWorldHooks
{
public:
    virtual ~CameraWorldHooks() = default;

    // The landscape width and height recorded for the round.
    virtual float GetLandscapeWidth() { return 0.0f; }
    virtual float GetLandscapeHeight() { return 0.0f; }
    // The current water level; 0 or below means none.
    virtual float GetWaterLevel() { return 0.0f; }

    // False when there is no activity manager. Otherwise the owners of the
    // activities of at least the level, in table order, and their count.
    virtual bool GetActivitiesAtLevel(int32_t nLevel, const TrackableHandle** ppOwners, uint32_t* puCount)
    {
        return false;
    }

    // The game time (the computer player's clock while it simulates).
    virtual uint32_t GetTime();
    // The screen in pixels; false without one.
    virtual bool GetScreenSize(float* pfWidth, float* pfHeight);
    // The application's current camera with a reference for the caller, or
    // null.
    virtual IXCamera* GetAppCamera();
};

// Installs the hooks (null: the defaults); returns the previous ones.
CameraWorldHooks* SetCameraWorldHooks(CameraWorldHooks* pHooks);
CameraWorldHooks& GetCameraWorldHooks();

// The round's part and the activity manager's part of the hooks on their
// own, so that different libraries can install them: set a function to plug
// in; null keeps the default answer.
struct CameraStatsSource
{
    float (*pfnLandscapeWidth)() = nullptr;
    float (*pfnLandscapeHeight)() = nullptr;
    float (*pfnWaterLevel)() = nullptr;
};
struct CameraActivitySource
{
    // False without an activity manager.
    bool (*pfnGetActivitiesAtLevel)(int32_t nLevel, const TrackableHandle** ppOwners, uint32_t* puCount) = nullptr;
};
void SetCameraStatsSource(const CameraStatsSource& source);
void SetCameraActivitySource(const CameraActivitySource& source);
