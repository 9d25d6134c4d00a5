// The audio event project the sound resource manager loads from "audio:"
// + "/PC/": every group and event the game names, in the audio layer's text
// format, over two generated samples (a short tone and a one-second hum).
#include <cstdint>
#include <set>
#include <string>

#include "grubs/Director/GrubGroupMan.h"
#include "grubs/Payloads/StrikePayloads.h"
#include "grubs/World/SoundResourceMan.h"
#include "qordatagen/DataGen.h"

namespace DataGen
{
namespace
{
constexpr uint32_t kRate = 22050;

void Put16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Mono 16-bit PCM: a triangle wave of the period (in samples) fading out
// over the last eighth, computed in integers so every machine writes the
// same bytes.
std::string Wave(uint32_t uFrames, uint32_t uPeriod, int32_t nPeak)
{
    std::string data;
    for (uint32_t i = 0; i < uFrames; ++i)
    {
        const int32_t p = static_cast<int32_t>(i % uPeriod);
        const int32_t h = static_cast<int32_t>(uPeriod / 2);
        int32_t v = p < h ? -nPeak + 2 * nPeak * p / h : nPeak - 2 * nPeak * (p - h) / h;
        const uint32_t uTail = uFrames / 8;
        if (i + uTail > uFrames)
            v = v * static_cast<int32_t>(uFrames - i) / static_cast<int32_t>(uTail);
        Put16(data, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    std::string s = "RIFF";
    Put32(s, 36 + static_cast<uint32_t>(data.size()));
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, 1);
    Put32(s, kRate);
    Put32(s, kRate * 2);
    Put16(s, 2);
    Put16(s, 16);
    s += "data";
    Put32(s, static_cast<uint32_t>(data.size()));
    return s + data;
}

struct Event
{
    const char* pszName;
    const char* pszSettings; // extra lines, each ending in a line break
};

// A positioned sound heard from 50 to 2000 units away.
constexpr char k3d[] = "3d 1\ndistance 50 2000\n";

struct Group
{
    const char* pszPath;
    const char* pszCategory;
    const char* pszSound;
    std::initializer_list<Event> events;
};

// A speech bank: its greeting and the two water lines that sound, then one
// silent placeholder event for every other speech bucket name, so every
// line the teams can say names an event, and the lines a player listening
// to the bank hears.
std::string SpeechBank(const char* pszBank)
{
    const char* const kAudible[] = {"Hello", "TouchDWater", "ShallowDrown"};
    std::set<std::string> done;
    std::string s = std::string("group Fendle/Speech/") + pszBank + "\n";
    auto Add = [&](const std::string& strName, const std::string& strSettings) {
        if (strName.empty() || !done.insert(strName).second)
            return;
        s += "event " + strName + "\ncategory Speech\nsound Tone.wav\n" + strSettings;
    };
    for (const char* pszName : kAudible)
        Add(pszName, k3d);
    for (uint32_t i = 0; i < GrubGroupMan::kNumBuckets; ++i)
        Add(GrubGroupMan::GetBucketName(i), std::string(k3d) + "volume 0\n");
    // The lines a player listening to the bank hears: audible.
    for (uint32_t i = 0; i < SoundResourceMan::kNumSpeechSamples; ++i)
        Add(SoundResourceMan::GetSpeechSampleName(i), k3d);
    return s;
}

std::string Project()
{
    const char* const kLoop = "loop 1\n";
    const char* const kLoop3d = "loop 1\n3d 1\n";
    // The water's ambient loops, driven by the amount of flowing and
    // splashing water.
    const char* const kWaterLoop = "loop 1\n3d 1\nparameter Intensity 0 1\nparameter Volume 0 1\n";
    const char* const kImpact = "3d 1\ndistance 50 2000\nparameter Velocity 0 10\nparameter Type 0 2\n";
    const Group groups[] = {
        {"Fendle/Weapons",
         "SFX",
         "Tone.wav",
         {{"Explosion", k3d},
          {"NapalmImpact", k3d},
          {"FireHiss", kLoop3d},
          {"FireIgnite", k3d},
          {"FireLoop", "loop 1\n3d 1\nparameter Size 0 1\nparameter Heat 0 1\n"},
          {"GrubImpact", k3d},
          {"CratePickupCoins", ""},
          {"CratePickupHealth", ""},
          {"CratePickupUtil", ""},
          {"CratePickupWeap", ""},
          {"TestBeep", ""},
          {"BazookaLaunch", k3d},
          {"ShellImpact", kImpact},
          {"GrenadeBounce", kImpact},
          {"DynamiteFuse", kLoop3d},
          {"MegaGrenadeHum", kLoop3d},
          {"HomingRocket", kLoop3d},
          {"HomingLockOn", k3d},
          {"FlameOrbLaunch", k3d},
          {"MineBeep", k3d},
          {"MineArm", k3d},
          {"MineBounce", kImpact},
          {"WaterBombImpact", k3d},
          // The strikes: the plane passing (panned by the way it flies),
          // the bombs' whistle, and the doomsday's rumble while it rains.
          {"StrikePlane", "3d 1\ndistance 50 2000\nparameter Direction 0 1\n"},
          {"BombWhistle", k3d},
          {"DoomsdayRumble", kLoop},
          // The strikes' announcements, which the payloads name by the
          // event alone (the audio layer finds a name that one event bears).
          {StrikeAnnouncement::kAirStrikeSound, ""},
          {StrikeAnnouncement::kNapalmSound, ""},
          {"SentryFireLoop", kLoop3d},
          {"SentryServo", kLoop3d},
          {"SentryTrack", k3d},
          {"SentryActivate", k3d},
          {"SentryFireStop", k3d},
          {"YakRunLoop", kLoop3d},
          {"YakJump", k3d},
          {"YakFlyLoop", kLoop3d},
          {"YakTakeOff", k3d},
          {"SkunkRunLoop", kLoop3d},
          {"SkunkGasLoop", kLoop3d},
          {"SkunkJump", k3d},
          {"TortoiseLoop", kLoop3d},
          {"TortoiseFall", k3d},
          {"TortoiseJump", k3d},
          {"BisonLoop", kLoop3d},
          {"MoleRunLoop", kLoop3d},
          {"MoleDigLoop", kLoop3d},
          {"MoleJump", k3d},
          {"BunkerBusterWhistle", kLoop3d},
          {"BunkerBusterDrill", kLoop3d},
          {"MonolithLaunch", k3d},
          {"MonolithImpact", k3d},
          {"PetrolBombSmash", k3d},
          {"FlameThrowerBurst", k3d},
          {"PoisonGunLaunch", k3d}}},
        {"Fendle/Utilities", "SFX", "Tone.wav", {{"Teleport", k3d}, {"JetPack", kLoop3d}, {"CrateAppear", k3d}, {"MagnetLoopAttract", kLoop3d}, {"MagnetLoopRepel", kLoop3d}, {"PlugHoleDrain", kLoop3d}, {"PlugHolePop", k3d}}},
        {"Fendle/Water",
         "SFX",
         "Tone.wav",
         {{"Splash", "3d 1\nparameter Size 0 1\nparameter Velocity 0 1\n"},
          {"WaterFill", kWaterLoop},
          {"WaterFlow", kWaterLoop}}},
        {"Fendle/HUD", "Custom", "Tone.wav",
         {{"Tick", ""}, {"TurnStart", ""}, {"WP_Open", ""}, {"WP_Close", ""}, {"WP_Shift", ""}}},
        {"Fendle/Music", "Music", "Hum.wav", {{"Frontend", kLoop}, {"SuddenDeath", kLoop}, {"Credits", kLoop}}},
        // The front end's screens, buttons and transitions, and its
        // ambience (looped, with the "Frontend" reverb).
        {"Fendle/Frontend", "Frontend", "Tone.wav",
         {{"Click", ""}, {"Back", ""}, {"FE_ScreenIn", ""}, {"FE_ScreenOut", ""}, {"FE_MenuIn", ""},
          {"FE_MenuOut", ""}, {"FE_Select", ""}, {"FE_Back", ""}, {"FE_Shift", ""}, {"FE_HighlightShift", ""},
          {"FE_Reject", ""}, {"FE_Ambience", "loop 1\nvolume 0.3\n"},
          // The audio settings' samples: the two narration events differ in
          // one letter's case and the screen plays both.
          {"FE_Settings_SFX", ""}, {"FE_Settings_Speech", ""}, {"FE_SEttings_Speech", ""},
          {"FE_Settings_Music", kLoop},
          // The title's logo as it comes in.
          {"FE_ZarvikLogo", ""}}},
        {"Fendle/Narrator/MenuText", "Speech", "Tone.wav", {{"Welcome", ""}}},
        {"Fendle/Narrator/Contingency", "Speech", "Tone.wav", {{"ContingencyTimeOut", ""}}},
        {"Music/Meadow", "Music", "Hum.wav", {{"MeadowMusic", kLoop}, {"MeadowIntro", ""}}},
        {"Ambience/Meadow", "AmbientEffect", "Hum.wav", {{"MeadowAmbience", kLoop}}},
        {"Physics/Meadow", "SFX", "Tone.wav", {{"Impact", k3d}}},
        // The physics objects' materials: the impact sound (its approach
        // speed and what it hit) and the "<material>Explode" destruction.
        {"Fendle/Physics",
         "SFX",
         "Tone.wav",
         {{"Metal", kImpact},
          {"MetalExplode", k3d},
          {"Rock", kImpact},
          {"RockExplode", k3d},
          {"Wood", kImpact},
          {"WoodExplode", k3d}}},
    };
    std::string s = "# The game's event project.\nproject Fendle\nreverb Outdoors\nreverb Cave\nreverb Frontend\n";
    for (const Group& g : groups)
    {
        s += std::string("group ") + g.pszPath + "\n";
        for (const Event& e : g.events)
            s += std::string("event ") + e.pszName + "\ncategory " + g.pszCategory + "\nsound " + g.pszSound + "\n" +
                 e.pszSettings;
    }
    s += SpeechBank("Classic") + SpeechBank("WiseGuy") + SpeechBank("Posh");
    return s;
}
} // namespace

bool IsAudioEvent(const std::string& strPath)
{
    const size_t nSlash = strPath.rfind('/');
    if (nSlash == std::string::npos)
        return false;
    const std::string group = "group " + strPath.substr(0, nSlash) + "\n";
    const std::string event = "event " + strPath.substr(nSlash + 1) + "\n";
    const std::string project = Project();
    const size_t nGroup = project.find(group);
    if (nGroup == std::string::npos)
        return false;
    const size_t nEnd = project.find("group ", nGroup + group.size());
    const size_t nEvent = project.find(event, nGroup);
    return nEvent != std::string::npos && (nEnd == std::string::npos || nEvent < nEnd);
}

std::vector<std::string> AudioPaths()
{
    return {"Audio/PC/Grubs.proj", "Audio/PC/Tone.wav", "Audio/PC/Hum.wav"};
}

bool WriteAudio(Context& context)
{
    const std::string tone = Wave(kRate / 10, 50, 12000);
    const std::string hum = Wave(kRate, 200, 8000);
    return context.WriteText("Audio/PC/Grubs.proj", Project()) &&
           context.WriteBytes("Audio/PC/Tone.wav", tone.data(), tone.size()) &&
           context.WriteBytes("Audio/PC/Hum.wav", hum.data(), hum.size());
}
} // namespace DataGen
