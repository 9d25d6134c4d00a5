// Event projects: a text file that names the project and lists its groups,
// their events and the sample files each event plays.
//
//     # comment
//     project Demo
//     reverb Cave                      a preset the game may select
//     group Weapons                    groups nest by path: "Speech/Intro"
//     property LipSync                 a property of the current group
//     event Bang                       the event "Weapons/Bang"
//     category SFX                     one of the eight categories
//     sound bang1.wav                  one line per variation
//     sound bang2.wav
//     volume 0.8                       0 to 4
//     pitch 1.0                        0.05 to 20, a playback rate factor
//     loop 1                           0 or 1
//     stream 1                         read while it plays, not loaded whole
//     3d 1                             positioned against the listener
//     distance 1 100                   full level inside, silent beyond
//     parameter Speed 0 10             a named parameter and its range
//     level Speed                      the level follows a declared parameter
//     cue 7 Music/Theme                music cue 7 plays that event
//
// Numbers use the C locale. An event with several sounds gets a
// "MultiSelect" parameter from 0 to the number of sounds; its value picks
// the variation. An event whose level follows a parameter plays at the
// parameter's place in its range (silent at its minimum, full at its
// maximum): a loop the game drives by how much of something there is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kAudioCategoryCount = 8;
// By category index.
extern const char* const g_apszAudioCategoryNames[kAudioCategoryCount];

struct XAudioParameterDef
{
    std::string Name;
    float fMin = 0.0f;
    float fMax = 1.0f;
};

struct XAudioEventDef
{
    std::string Path; // group path, a slash, the event name
    uint32_t uGroup = 0;
    uint32_t uCategory = 0;
    std::vector<std::string> Sounds;
    std::vector<XAudioParameterDef> Parameters;
    float fVolume = 1.0f;
    float fPitch = 1.0f;
    bool bLoop = false;
    bool bStream = false; // its sounds are read in parts as they play
    bool b3D = false;
    float fMinDistance = 1.0f;
    float fMaxDistance = 100.0f;
    // The parameter the level follows (an index into Parameters), or -1.
    int32_t nLevelParameter = -1;
};

struct XAudioGroupDef
{
    std::string Path;
    std::vector<std::string> Properties;
    std::vector<uint32_t> Events; // indices into the project's events
};

struct XAudioCueDef
{
    uint32_t uId = 0;
    std::string EventPath;
};

struct XAudioProjectDef
{
    std::string Name;
    std::vector<XAudioGroupDef> Groups;
    std::vector<XAudioEventDef> Events;
    std::vector<XAudioCueDef> Cues;
    std::vector<std::string> Reverbs;
};

// Limits on what one project may declare.
inline constexpr uint32_t kAudioProjectMaxLine = 1024;
inline constexpr uint32_t kAudioProjectMaxGroups = 1024;
inline constexpr uint32_t kAudioProjectMaxEvents = 16384;
inline constexpr uint32_t kAudioProjectMaxPerEvent = 256; // sounds, parameters

// False with the line number and reason in the error text.
bool XParseAudioProject(const void* pData, uint32_t nSize, XAudioProjectDef* pOut, std::string* pError);
