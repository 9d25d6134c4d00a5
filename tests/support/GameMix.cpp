/*
 * Holds a fixed table of timed cues and plays it through the audio event system without a device,
 * collecting the samples block by block. MixMoments installs its own default storage first, since
 * the project is loaded by an "audio:" path, and takes it down again at the end. WaveFile then
 * turns one finished mix into the bytes of a file and needs none of that state.
 */
#include "support/GameMix.h"

#include "platform/audio/XAudioEventSystem.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

namespace GameMix
{
// Built once and kept for the program's life, so the reference stays valid. Cues must stand in
// rising time order, because the mixing loop walks them with a single index, and a cue at or past
// its moment's length would never start.
const std::vector<Moment>& Moments()
{
    static const std::vector<Moment> s_Moments = {
        // The title: its theme and the front end's ambience, a move along
        // the menu, a choice and a step back.
        {"title",
         12.0,
         {{0.0, "Fendle/Music/Frontend"},
          {0.0, "Fendle/Frontend/FE_Ambience"},
          {4.0, "Fendle/Frontend/FE_HighlightShift"},
          {6.0, "Fendle/Frontend/FE_Select"},
          {9.0, "Fendle/Frontend/FE_Back"}}},
        // A turn in the meadow: the turn begins, a grub calls its shot, the
        // bazooka goes off, the shell lands in a blast and a second one in
        // the water.
        {"turn",
         10.0,
         {{0.0, "Music/Meadow/MeadowMusic"},
          {0.0, "Ambience/Meadow/MeadowAmbience"},
          {0.5, "Fendle/HUD/TurnStart"},
          {1.5, "Fendle/Speech/Classic/FireWeapon"},
          {3.0, "Fendle/Weapons/BazookaLaunch"},
          {5.0, "Fendle/Weapons/Explosion"},
          {8.0, "Fendle/Water/Splash"}}},
        // Each team's voice, then the narrator.
        {"speech",
         12.5,
         {{0.5, "Fendle/Speech/Classic/Victory"},
          {3.0, "Fendle/Speech/WiseGuy/Victory"},
          {5.5, "Fendle/Speech/Posh/Victory"},
          {8.0, "Fendle/Narrator/MenuText/Welcome"}}},
    };
    return s_Moments;
}

// Appends to pOut in the order of Moments() without clearing it, so a caller pairing the two by
// index must pass an empty vector. After false, pOut may hold cut-off or empty mixes.
bool MixMoments(const std::string& strDataRoot, std::vector<Mixed>* pOut, std::string* pError)
{
    XFileSystemStorage* pFiles = XFileSystemStorage::CreateInstance();
    pFiles->AddRef();
    pFiles->SetRoot(strDataRoot.c_str());
    XMultiStorage* pMulti = XMultiStorage::CreateInstance();
    pMulti->AddRef();
    pMulti->AddStorage(pFiles);
    pMulti->AddRoot("audio", "./Audio", nullptr);
    QorSetDefaultStorage(pMulti);
    bool bDone = true;
    {
        // The inner scope ends the audio system's life before the default storage is reset and
        // released.
        XAudioEventSystem system;
        system.Init(false);
        system.SetMediaPath("audio:/PC/");
        if (!system.LoadProject("audio:/PC/Grubs.proj"))
        {
            *pError = "the event project does not load";
            bDone = false;
        }
        constexpr uint32_t kBlock = kAudioOutputRate / 100;
        // When the project did not load, an empty list skips the mixing, yet control still reaches
        // the cleanup below.
        for (const Moment& moment : bDone ? Moments() : std::vector<Moment>())
        {
            Mixed mixed;
            mixed.uRate = kAudioOutputRate;
            // Rounded to the nearest block: 12.5 s gives 1250.
            const uint32_t uBlocks = static_cast<uint32_t>(moment.dSeconds * 100.0 + 0.5);
            std::vector<XAudioEvent*> started;
            size_t uNext = 0;
            for (uint32_t b = 0; b < uBlocks && bDone; ++b)
            {
                // Starts each cue due before this block ends: one at 0.5 s gives 50 < 51, so it
                // begins with block 50. Cues sharing a time start together.
                while (uNext < moment.cues.size() && moment.cues[uNext].dAt * 100.0 < b + 1)
                {
                    XAudioEvent* pEvent = system.GetEvent(moment.cues[uNext].pszEvent);
                    if (!pEvent || !pEvent->Start())
                    {
                        *pError = std::string(moment.pszName) + ": the event " + moment.cues[uNext].pszEvent +
                                  " does not play";
                        bDone = false;
                        // A refused event is not yet in the started list, so it is released here;
                        // those started earlier are released after the loop.
                        if (pEvent)
                            system.ReleaseEvent(pEvent);
                        break;
                    }
                    started.push_back(pEvent);
                    ++uNext;
                }
                // As a frame of the game would between the device's calls:
                // the streamed music reads on.
                system.Update();
                // Two samples a frame, left zeroed until the mixer fills them.
                std::vector<int16_t> block(kBlock * 2);
                system.Mix(block.data(), kBlock);
                mixed.frames.insert(mixed.frames.end(), block.begin(), block.end());
            }
            for (XAudioEvent* pEvent : started)
                system.ReleaseEvent(pEvent);
            pOut->push_back(std::move(mixed));
        }
        system.Release();
    }
    QorResetDefaultStorage();
    pMulti->Release();
    pFiles->Release();
    return bDone;
}

namespace
{
// Writes the lowest byte first, whatever the host's byte order: 0x0102 in two bytes becomes 02 01.
void Put(std::string* pOut, uint32_t uValue, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        pOut->push_back(static_cast<char>((uValue >> (8 * i)) & 0xFF));
}
} // namespace

std::string WaveFile(const Mixed& mixed)
{
    const uint32_t uData = static_cast<uint32_t>(mixed.frames.size() * 2);
    std::string s = "RIFF";
    // The size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk and 8 of
    // the data chunk's header make 36, then the samples.
    Put(&s, 36 + uData, 4);
    s += "WAVEfmt ";
    Put(&s, 16, 4);
    Put(&s, 1, 2);
    Put(&s, 2, 2);
    Put(&s, mixed.uRate, 4);
    // Bytes a second: two channels of two bytes make 4 a frame.
    Put(&s, mixed.uRate * 4, 4);
    Put(&s, 4, 2);
    Put(&s, 16, 2);
    s += "data";
    Put(&s, uData, 4);
    for (int16_t v : mixed.frames)
        Put(&s, static_cast<uint16_t>(v), 2);
    return s;
}
} // namespace GameMix
