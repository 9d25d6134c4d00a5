// What the backgrounds ask of neighbours that come later: the turn
// statistics, the toy manager, the cameras and the mesh entities. Each
// entry is a plain function its neighbour fills in when the game is put
// together, touching only its own entries; an entry left alone answers the
// default (no turn statistics, no toys, no camera, a 1280 x 720 screen).
#pragma once

#include <cstdint>

struct BackgroundHooks
{
    // The turn statistics' water level and target water level; false when
    // there are none. The setter writes both.
    bool (*GetWaterLevels)(float* pfLevel, float* pfTarget) = [](float*, float*) { return false; };
    void (*SetWaterLevels)(float fLevel, float fTarget) = [](float, float) {};
    // The turn statistics' wind (0 without them).
    float (*GetWind)() = [] { return 0.0f; };

    // The toy manager: shut down and removed; a new one loading the theme's
    // toys (the id printed with "%u"); toys of the identifier refreshed; the
    // shown toys of position "FOREGROUND" hidden.
    void (*ShutdownToys)() = [] {};
    void (*LoadToys)(const char* pszThemeId) = [](const char*) {};
    void (*RefreshToys)(const char* pszId) = [](const char*) {};
    void (*HideForegroundToys)() = [] {};
    // A named toy variable the scene's toys read (the front end's preview
    // grub reads "DanceName" for the dance it performs).
    void (*SetToyVariable)(const char* pszName, const char* pszValue) = [](const char*, const char*) {};

    // The screen size and the current camera's position (false without one).
    void (*GetScreenSize)(float* pfWidth, float* pfHeight) = [](float* pfWidth, float* pfHeight) {
        *pfWidth = 1280.0f;
        *pfHeight = 720.0f;
    };
    bool (*GetCameraPosition)(float* pfXYZ) = [](float*) { return false; };

    // Whether the landscape in play is a cavern level, and the handing of
    // the current round's two match settings to the landscape at a theme
    // change.
    bool (*IsCavern)() = [] { return false; };
    void (*PassRoundSettingsToLandscape)() = [] {};
};
