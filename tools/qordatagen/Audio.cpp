// The audio event project the sound resource manager loads from "audio:"
// + "/PC/": every group and event the game names, in the audio layer's text
// format, each event over a sample of its own kind, and those samples: the
// effects, the grubs' and the narrator's speech and the music, synthesised
// from the tables under content/audio/.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "grubs/Director/GrubGroupMan.h"
#include "grubs/Payloads/StrikePayloads.h"
#include "grubs/World/SoundResourceMan.h"
#include "qordatagen/DataGen.h"
#include "qordatagen/SoundParams.h"
#include "qordatagen/SoundRecipes.h"
#include "qordatagen/SoundWords.h"
#include "script/ScriptDatum.h"

namespace DataGen
{
namespace
{
struct Event
{
    const char* pszName;
    const char* pszSettings;      // extra lines, each ending in a line break
    const char* pszSound = nullptr; // the sample's name; the event's own when null
};

// A positioned sound heard from 50 to 2000 units away.
constexpr char k3d[] = "3d 1\ndistance 50 2000\n";
constexpr char kLoop[] = "loop 1\n";
constexpr char kLoop3d[] = "loop 1\n3d 1\ndistance 50 2000\n";
// A grub's line is heard alike from anywhere about the view (the camera
// looks from 100 units in front of the land): full level within 250 units,
// falling off beyond. At an effect's 50 units a grub at the side of the
// view spoke 7 dB under one at its centre and was lost under the music. The
// lines are levelled loud (SayLine), so they play a little under full
// scale, about as loud as a shot at the centre of the view.
constexpr char kSpeech3d[] = "volume 0.55\n3d 1\ndistance 250 2000\n";
// Music sits under the effects and the voices: at full level its chords
// and drums would be as loud as a blast and bury a click or a line. It is
// streamed: read in parts as it plays, never decoded whole.
constexpr char kMusicLoop[] = "loop 1\nstream 1\nvolume 0.3\n";
constexpr char kMusicSting[] = "stream 1\nvolume 0.3\n";
// The water's ambient loops, driven by the amount of flowing and
// splashing water: their level follows it (silent while none moves), and
// they are heard where it moves.
constexpr char kWaterLoop[] =
    "loop 1\n3d 1\ndistance 50 2000\nparameter Intensity 0 1\nparameter Volume 0 1\nlevel Volume\n";
// What hits what, and how fast.
constexpr char kImpact[] = "3d 1\ndistance 50 2000\nparameter Velocity 0 10\nparameter Type 0 2\n";

struct Group
{
    const char* pszPath;
    const char* pszCategory;
    std::vector<Event> events;
};

// The banks the teams speak with, and the narrator's lines.
constexpr const char* kSpeechBanks[] = {"Classic", "WiseGuy", "Posh"};

// Every line a speech bank answers to: its greeting and the two water
// lines, every speech bucket the teams say, and the lines a player
// listening to the bank hears. Names that differ only in letter case are
// one line (the storage finds files whatever their case).
std::vector<std::string> SpeechLines()
{
    std::vector<std::string> lines = {"Hello", "TouchDWater", "ShallowDrown"};
    for (uint32_t i = 0; i < GrubGroupMan::kNumBuckets; ++i)
        lines.push_back(GrubGroupMan::GetBucketName(i));
    for (uint32_t i = 0; i < SoundResourceMan::kNumSpeechSamples; ++i)
        lines.push_back(SoundResourceMan::GetSpeechSampleName(i));
    std::vector<std::string> unique;
    std::set<std::string> seen;
    for (const std::string& line : lines)
        if (!line.empty() && seen.insert(line).second)
            unique.push_back(line);
    return unique;
}

std::string Folded(const std::string& strText)
{
    std::string s = strText;
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The sample of a bank's line: one per line whatever its spelling.
std::string SpeechSound(const std::string& strBank, const std::string& strLine)
{
    static const std::map<std::string, std::string> s_Spelling = [] {
        std::map<std::string, std::string> spelling;
        for (const std::string& line : SpeechLines())
            spelling.emplace(Folded(line), line);
        return spelling;
    }();
    const auto it = s_Spelling.find(Folded(strLine));
    return strBank + "_" + (it == s_Spelling.end() ? strLine : it->second);
}

const std::vector<Group>& Groups()
{
    static const std::vector<Group> s_Groups = {
        {"Fendle/Weapons",
         "SFX",
         {// Explosions by size: the stories name the one their blast's
          // range calls for.
          {"Explosion", k3d, "ExplosionMedium"},
          {"ExplosionSmall", k3d},
          {"ExplosionLarge", k3d},
          {"ExplosionHuge", k3d},
          {"NapalmImpact", k3d},
          {"FireHiss", kLoop3d},
          {"FireIgnite", k3d},
          {"FireLoop", "loop 1\n3d 1\ndistance 50 2000\nparameter Size 0 1\nparameter Heat 0 1\n"},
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
          {"HomingTarget", k3d},
          {"FlameOrbLaunch", k3d},
          {"MineBeep", k3d},
          {"MineArm", k3d},
          {"MineBounce", kImpact},
          {"WaterBombImpact", k3d},
          // The guns' reports and the shotgun's pump.
          {"ShotgunFire", k3d},
          {"ShotgunReload", k3d},
          {"MachinePistolFireStop", k3d},
          // The charge of a shot held down.
          {"PowerUp", k3d},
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
          {"BomberBirdChopper", kLoop3d},
          {"BomberBirdDrop", k3d},
          {"BomberBirdThrow", k3d},
          {"BunkerBusterWhistle", kLoop3d},
          {"BunkerBusterDrill", kLoop3d},
          {"MonolithLaunch", k3d},
          {"MonolithImpact", k3d},
          {"PetrolBombSmash", k3d},
          {"FlameThrowerBurst", k3d},
          {"PoisonGunLaunch", k3d},
          // A grub on the move: its steps and its skid (looped while they
          // last).
          {"GrubWalk", kLoop3d},
          {"GrubSlide", kLoop3d},
          // The turn's clocks and the match's turns of fortune.
          {"FiveSecondCountdown", ""},
          {"HotSeatCountdown", kLoop},
          {"SuddenDeathAlert", ""},
          {"SuddenDeathWaterRise", ""},
          {"Fireworks", ""}}},
        {"Fendle/Utilities",
         "SFX",
         {{"Teleport", k3d},
          {"TeleportIn", k3d},
          {"TeleportOut", k3d},
          {"TeleSwap", k3d},
          {"TeleShieldPlace", k3d},
          {"TeleShieldTeleport", k3d},
          {"JetPack", kLoop3d, "JetPackLoop"},
          {"JetPackIdle", kLoop3d},
          {"JetPackLoop", kLoop3d},
          {"JetPackIdleRelease", k3d},
          {"CrateAppear", k3d},
          {"MagnetLoopAttract", kLoop3d},
          {"MagnetLoopRepel", kLoop3d},
          {"PlugHoleDrain", kLoop3d},
          {"PlugHolePop", k3d},
          {"PlugHolePlace", k3d},
          {"BlowTorchRelease", k3d},
          {"ClimbingRopeFire", k3d},
          {"ClimbingRopeImpact", k3d},
          {"GrubSelect", k3d},
          {"KnockoutSwing", k3d},
          {"KnockoutImpact", k3d},
          {"LightningStrike", k3d},
          {"ParachuteLoop", kLoop3d},
          {"ParachuteClose", k3d},
          {"PneuDrillLoop", kLoop3d},
          {"TelekenesisLoop", kLoop3d},
          {"TelekenesisPickup", k3d},
          {"TelekenesisOut", k3d},
          {"UFOLoop", kLoop3d},
          {"UFOPickup", k3d},
          {"UFOObjectDisappear", k3d},
          {"UFOOut", k3d},
          // Named by the event alone.
          {"SoundBankGame_BBALLBAT_HIT", k3d},
          {"SoundBankGame_BBALLBAT_MISS", k3d},
          {"SoundBankGame_PROD", k3d},
          {"SoundBankGame_TELEPORT_OUT", "", "TeleportOut"},
          {"SoundBankMisc_EXITFX", ""}}},
        // The kamikaze's cry as it lets go, filed at the project's top.
        {"Fendle", "SFX", {{"SoundBankMisc_KAMIKAZERELEASE", k3d}}},
        {"Fendle/Water",
         "SFX",
         {{"Splash", "3d 1\ndistance 50 2000\nparameter Size 0 1\nparameter Velocity 0 1\n"},
          {"WaterFill", kWaterLoop},
          {"WaterFlow", kWaterLoop}}},
        {"Fendle/HUD",
         "Custom",
         {{"Tick", ""}, {"TurnStart", ""}, {"WP_Open", ""}, {"WP_Close", ""}, {"WP_Shift", ""}, {"WP_Reject", ""}}},
        {"Fendle/Music",
         "Music",
         {{"Frontend", kMusicLoop, "MusicFrontend"},
          {"SuddenDeath", kMusicLoop, "MusicSuddenDeath"},
          {"Credits", kMusicLoop, "MusicCredits"}}},
        // The front end's screens, buttons and transitions, and its
        // ambience (looped, with the "Frontend" reverb).
        {"Fendle/Frontend",
         "Frontend",
         {{"Click", ""},
          {"Back", ""},
          {"FE_ScreenIn", ""},
          {"FE_ScreenOut", ""},
          {"FE_MenuIn", ""},
          {"FE_MenuOut", ""},
          {"FE_Select", ""},
          {"FE_Back", ""},
          {"FE_Shift", ""},
          {"FE_HighlightShift", ""},
          {"FE_Reject", ""},
          {"FE_Purchase", ""},
          {"FE_ItemUnlocked", ""},
          {"FE_Ambience", "loop 1\nvolume 0.3\n"},
          // The audio settings' samples: an effect, the narrator (the two
          // speech events differ in one letter's case and the screen plays
          // both, for a step up and a step down) and the music.
          {"FE_Settings_SFX", "", "ExplosionSmall"},
          {"FE_Settings_Speech", "", "NarratorVolumeUp"},
          {"FE_SEttings_Speech", "", "NarratorVolumeDown"},
          {"FE_Settings_Music", kMusicLoop, "MusicFrontend"},
          // The title's logo as it comes in.
          {"FE_ZarvikLogo", ""}}},
        {"Fendle/Narrator/MenuText", "Speech", {{"Welcome", "", "NarratorWelcome"}}},
        {"Fendle/Narrator/Contingency", "Speech", {{"ContingencyTimeOut", "", "NarratorTimeOut"}}},
        {"Music/Meadow", "Music", {{"MeadowMusic", kMusicLoop, "MusicMeadow"}, {"MeadowIntro", kMusicSting, "MusicMeadowIntro"}}},
        {"Ambience/Meadow", "AmbientEffect", {{"MeadowAmbience", "loop 1\nvolume 0.5\n"}}},
        {"Physics/Meadow", "SFX", {{"Impact", k3d, "MeadowImpact"}}},
        // The earth an explosion throws up, by the theme (its "Debris"
        // word, then "Themes", the theme's name and "Debris").
        {"Fendle/Themes/Meadow", "SFX", {{"Debris", "3d 1\ndistance 50 2000\nparameter Size 0 200\n", "MeadowDebris"}}},
        // The physics objects' materials: the impact sound (its approach
        // speed and what it hit) and the "<material>Explode" destruction.
        {"Fendle/Physics",
         "SFX",
         {{"Metal", kImpact},
          {"MetalExplode", k3d},
          {"Rock", kImpact},
          {"RockExplode", k3d},
          {"Wood", kImpact},
          {"WoodExplode", k3d}}},
    };
    return s_Groups;
}

// The sounds heard over and over (steps, bounces, knocks): several takes
// each, so that repeats do not sound alike. The event plays its takes in
// turn; a take after the first is the first's recipe from a stream of its
// own, a little higher or lower.
struct Takes
{
    const char* pszSound;
    uint32_t uCount;
};
constexpr Takes kTakes[] = {{"GrubWalk", 3},     {"GrenadeBounce", 4}, {"MineBounce", 3}, {"ShellImpact", 3},
                            {"GrubImpact", 3},   {"MeadowImpact", 3},  {"Metal", 3},      {"Rock", 3},
                            {"Wood", 3},         {"Splash", 3}};

uint32_t TakesOf(const std::string& strSound)
{
    for (const Takes& t : kTakes)
        if (strSound == t.pszSound)
            return t.uCount;
    return 1;
}

// The file names of a sound's takes: its own, then "<name>_2" and on.
std::vector<std::string> TakeNames(const std::string& strSound)
{
    std::vector<std::string> names = {strSound};
    for (uint32_t k = 2; k <= TakesOf(strSound); ++k)
        names.push_back(strSound + "_" + std::to_string(k));
    return names;
}

struct ProjectEvent
{
    std::string strGroup, strName, strCategory, strSettings, strSound;
    bool bLoop;
};

std::vector<ProjectEvent> ProjectEvents()
{
    std::vector<ProjectEvent> events;
    for (const Group& g : Groups())
        for (const Event& e : g.events)
        {
            const std::string strSettings = e.pszSettings;
            events.push_back({g.pszPath, e.pszName, g.pszCategory, strSettings, e.pszSound ? e.pszSound : e.pszName,
                              strSettings.find("loop 1\n") != std::string::npos});
        }
    for (const char* pszBank : kSpeechBanks)
        for (const std::string& line : SpeechLines())
            events.push_back({std::string("Fendle/Speech/") + pszBank, line, "Speech", kSpeech3d, SpeechSound(pszBank, line),
                              false});
    return events;
}

std::string Project()
{
    std::string s = "# The game's event project.\nproject Fendle\nreverb Outdoors\nreverb Cave\nreverb Frontend\n";
    std::string strGroup;
    for (const ProjectEvent& e : ProjectEvents())
    {
        if (e.strGroup != strGroup)
        {
            strGroup = e.strGroup;
            s += "group " + strGroup + "\n";
        }
        s += "event " + e.strName + "\ncategory " + e.strCategory + "\n";
        for (const std::string& strTake : TakeNames(e.strSound))
            s += "sound " + strTake + ".wav\n";
        s += e.strSettings;
    }
    return s;
}

// The samples by name, each once, in the order the project first names them.
std::vector<std::string> SoundNames()
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const ProjectEvent& e : ProjectEvents())
        if (seen.insert(e.strSound).second)
            names.push_back(e.strSound);
    return names;
}

// ---------------------------------------------------------------- speech

// The speech tables: the banks' and the narrator's voices, the moods, each
// line's mood, and the words of the language table.
struct SpeechTables
{
    std::map<std::string, const Script::Datum*> voices, moods, lines, narration;
    std::map<std::string, std::string> words; // the language table's "Speech." texts, by key
    std::set<std::string> wordsSaid;          // the keys of those a line said
};

// The language table's texts whose keys start "Speech.".
bool ReadSpeechWords(Context& context, std::map<std::string, std::string>* pWords)
{
    std::string strTable;
    if (!context.ReadContent("gui/AllText.txt", &strTable))
        return false;
    size_t uAt = 0;
    while (uAt < strTable.size())
    {
        size_t uEnd = strTable.find('\n', uAt);
        if (uEnd == std::string::npos)
            uEnd = strTable.size();
        const std::string line = strTable.substr(uAt, uEnd - uAt);
        uAt = uEnd + 1;
        const size_t uTab = line.find('\t');
        if (line.rfind("Speech.", 0) == 0 && uTab != std::string::npos)
            (*pWords)[line.substr(0, uTab)] = line.substr(uTab + 1);
    }
    return true;
}

// How a line is said: the speaker, the words, and the lift and reverb the
// recording takes after.
struct SpokenLine
{
    Synth::Speaker speaker;
    std::string strWords;
    double dLift = 0.0;
    double dReverb = 0.0;
};

// Reads how a line is said from the tables: a bank's line in the bank's
// voice, in the words the bank has for it or else every bank's; a narration
// in the narrator's voice. False after the reports.
bool PlanLine(Context& context, SpeechTables& tables, const std::string& strSound, const char* pszBank,
              const std::string& strLine, const Script::Datum* pLine, SpokenLine* pOut)
{
    using namespace Synth;
    const std::string strWhere = "audio/Speech.txt: " + strSound + ": ";
    Params line(pLine);
    const std::string strVoice = pszBank ? std::string(pszBank) : std::string("Narrator");
    const auto itVoice = tables.voices.find(strVoice);
    if (itVoice == tables.voices.end())
    {
        context.Error(strWhere + "no voice " + strVoice);
        return false;
    }
    const std::string strMood = line.Text("Mood", "Calm");
    const auto itMood = tables.moods.find(strMood);
    if (itMood == tables.moods.end())
    {
        context.Error(strWhere + "no mood " + strMood);
        return false;
    }
    auto itWords = tables.words.end();
    if (pszBank)
        itWords = tables.words.find("Speech." + strVoice + "." + strLine);
    if (itWords == tables.words.end())
        itWords = tables.words.find("Speech." + strLine);
    if (itWords == tables.words.end() || itWords->second.empty())
    {
        context.Error("gui/AllText.txt: no words for " + strSound + " (Speech." + strLine + ")");
        return false;
    }
    pOut->strWords = itWords->second;
    tables.wordsSaid.insert(itWords->first);
    Params voiceParams(itVoice->second), moodParams(itMood->second);
    Speaker& speaker = pOut->speaker;
    speaker.strVoice = voiceParams.Text("Speaker", "en");
    const double dSpeed = voiceParams.Num("Speed", 175.0) * moodParams.Num("Speed", 1.0);
    speaker.iPitch = static_cast<int>(voiceParams.Num("Pitch", 50.0) + moodParams.Num("Pitch", 0.0));
    speaker.iRange = static_cast<int>(voiceParams.Num("Range", 50.0) + moodParams.Num("Range", 0.0));
    speaker.iSpeed = static_cast<int>(dSpeed + 0.5);
    speaker.iWordGap = static_cast<int>(moodParams.Num("Gap", 0.0));
    pOut->dLift = voiceParams.Num("Lift", 0.0) + moodParams.Num("Lift", 0.0);
    pOut->dReverb = voiceParams.Num("Reverb", 0.0);
    std::vector<std::string> problems = voiceParams.Problems();
    for (const std::string& p : moodParams.Problems())
        problems.push_back(p);
    for (const std::string& p : line.Problems())
        problems.push_back(p);
    for (const std::string& p : problems)
        context.Error(strWhere + p);
    return problems.empty();
}

// Says a planned line. False after a report.
bool SayLine(Context& context, const std::string& strSound, const SpokenLine& line, Synth::Signal* pOut)
{
    using namespace Synth;
    std::string strError;
    const bool bDone = SayWords(line.speaker, line.strWords, pOut, &strError);
    if (!bDone)
    {
        context.Error("audio/Speech.txt: " + strSound + ": " + strError);
        return false;
    }
    // A smaller throat than the engine's: the recording played faster. The
    // silence that leaves at its end is cut.
    if (line.dLift != 0.0)
    {
        const double dRatio = Semitones(line.dLift);
        const double dSeconds = pOut->Seconds();
        Retune(pOut, dRatio);
        if (dRatio > 1.0)
        {
            pOut->Resize(dSeconds / dRatio);
            pOut->Fade(0.0, 0.005);
        }
    }
    if (line.dReverb > 0.0)
    {
        pOut->Resize(pOut->Seconds() + 0.4);
        Reverb(pOut, line.dReverb, 0.8, 0.5, false);
        pOut->Fade(0.0, 0.2);
    }
    // Every line alike loud (its loudest tenth of a second at -10 dBFS,
    // peaks held under 0.9): a quiet, drawn-out line comes up to a shout's
    // level, so each is heard over the match's music wherever it is said.
    pOut->Level(0.316, 0.1, 0.9);
    return true;
}

// The entries of a table by their value ("Voice" = "Classic" { ... }),
// each name once.
bool Index(Context& context, const Script::Datum* pTable, const char* pszKey, const std::string& strFile,
           std::map<std::string, const Script::Datum*>* pOut)
{
    bool bDone = true;
    uint32_t uCursor = 0;
    while (const Script::Datum* pEntry = pTable->FindNext(pszKey, &uCursor))
    {
        const std::string strName = TextOf(pEntry->GetValue().GetText());
        if (!pOut->emplace(strName, pEntry).second)
        {
            context.Error(strFile + ": the " + pszKey + " " + strName + " is given twice");
            bDone = false;
        }
    }
    return bDone;
}

// The audio tables by name (audio/Effects.txt, Music.txt and Speech.txt,
// and the speech's words), their sources held while the entries are read.
struct AudioTables
{
    AudioTables() = default;
    AudioTables(const AudioTables&) = delete;
    AudioTables& operator=(const AudioTables&) = delete;
    ~AudioTables()
    {
        for (Script::Datum* p : {pEffects, pMusic, pSpeech})
            if (p)
                p->Release();
    }
    Script::Datum* pEffects = nullptr;
    Script::Datum* pMusic = nullptr;
    Script::Datum* pSpeech = nullptr;
    std::map<std::string, const Script::Datum*> effects, tracks;
    SpeechTables speech;
};

bool ReadAudioTables(Context& context, AudioTables* pTables)
{
    pTables->pEffects = context.LoadContent("audio/Effects.txt");
    pTables->pMusic = context.LoadContent("audio/Music.txt");
    pTables->pSpeech = context.LoadContent("audio/Speech.txt");
    if (!pTables->pEffects || !pTables->pMusic || !pTables->pSpeech)
        return false;
    SpeechTables& speech = pTables->speech;
    return Index(context, pTables->pEffects, "Sound", "audio/Effects.txt", &pTables->effects) &&
           Index(context, pTables->pMusic, "Track", "audio/Music.txt", &pTables->tracks) &&
           Index(context, pTables->pSpeech, "Voice", "audio/Speech.txt", &speech.voices) &&
           Index(context, pTables->pSpeech, "Mood", "audio/Speech.txt", &speech.moods) &&
           Index(context, pTables->pSpeech, "Line", "audio/Speech.txt", &speech.lines) &&
           Index(context, pTables->pSpeech, "Narration", "audio/Speech.txt", &speech.narration) &&
           ReadSpeechWords(context, &speech.words);
}

// Plans every speech sample (those no effect or track makes) before one is
// said: saying them all takes seconds, and a line that cannot be said then
// stops the run before any is. No two lines of one voice say the same words
// (the speech events are told apart by what they say), every text of the
// language table is said by a line, every line is a bank's, and the engine
// has every voice. The lines by sample; false after the reports.
bool PlanSpeech(Context& context, AudioTables& tables, std::map<std::string, SpokenLine>* pLines)
{
    SpeechTables& speech = tables.speech;
    bool bDone = true;
    std::map<std::string, std::string> said; // voice and words, the line that said them
    std::set<std::string> linesUsed;
    std::map<std::string, std::string> speakers; // the engine's voice, the first sample said in it
    for (const std::string& strSound : SoundNames())
    {
        if (tables.effects.count(strSound) || tables.tracks.count(strSound))
            continue;
        SpokenLine line;
        std::string strVoice = "Narrator";
        bool bPlanned = false;
        if (const auto it = speech.narration.find(strSound); it != speech.narration.end())
            bPlanned = PlanLine(context, speech, strSound, nullptr, strSound, it->second, &line);
        else
        {
            // A bank's line: "<bank>_<line>"; a sample no table names is
            // the sound writer's to report.
            const size_t nUnderscore = strSound.find('_');
            const std::string strLine = nUnderscore == std::string::npos ? "" : strSound.substr(nUnderscore + 1);
            const auto itLine = speech.lines.find(strLine);
            if (nUnderscore == std::string::npos || itLine == speech.lines.end())
                continue;
            strVoice = strSound.substr(0, nUnderscore);
            bPlanned = PlanLine(context, speech, strSound, strVoice.c_str(), strLine, itLine->second, &line);
            linesUsed.insert(strLine);
        }
        if (bPlanned)
        {
            const auto [it, bNew] = said.emplace(strVoice + "\n" + line.strWords, strSound);
            if (!bNew)
                context.Error("gui/AllText.txt: " + strSound + " and " + it->second + " both say \"" +
                              line.strWords + "\"");
            bPlanned = bNew;
        }
        if (!bPlanned)
        {
            context.Error("audio: the sample " + strSound + " cannot be said");
            bDone = false;
            continue;
        }
        speakers.emplace(line.speaker.strVoice, strSound);
        pLines->emplace(strSound, line);
    }
    if (!bDone)
        return false;
    for (const auto& [strKey, strWords] : speech.words)
        if (!speech.wordsSaid.count(strKey))
        {
            context.Error("gui/AllText.txt: " + strKey + " is said by no voice's line");
            bDone = false;
        }
    for (const auto& [strName, pEntry] : speech.lines)
        if (!linesUsed.count(strName))
        {
            context.Error("audio/Speech.txt: the line " + strName + " is no bank's line");
            bDone = false;
        }
    for (const auto& [strSpeaker, strSound] : speakers)
    {
        std::string strError;
        if (!Synth::HasVoice(strSpeaker, &strError))
        {
            context.Error("audio/Speech.txt: " + strSound + ": " + strError);
            bDone = false;
        }
    }
    return bDone;
}
} // namespace

bool IsAudioEvent(const std::string& strPath)
{
    static const std::set<std::string> s_Paths = [] {
        std::set<std::string> paths;
        for (const ProjectEvent& e : ProjectEvents())
            paths.insert(e.strGroup + "/" + e.strName);
        return paths;
    }();
    return s_Paths.count(strPath) != 0;
}

std::vector<std::string> AudioPaths()
{
    std::vector<std::string> paths = {"Audio/PC/Grubs.proj"};
    for (const std::string& strSound : SoundNames())
        for (const std::string& strTake : TakeNames(strSound))
            paths.push_back("Audio/PC/" + strTake + ".wav");
    return paths;
}

std::vector<std::string> SpeechCheckPaths()
{
    return {};
}

bool CheckSpeech(Context& context)
{
    AudioTables tables;
    std::map<std::string, SpokenLine> lines;
    return ReadAudioTables(context, &tables) && PlanSpeech(context, tables, &lines);
}

bool WriteAudio(Context& context)
{
    using namespace Synth;
    if (!context.WriteText("Audio/PC/Grubs.proj", Project()))
        return false;
    AudioTables tables;
    std::map<std::string, SpokenLine> lines;
    bool bDone = ReadAudioTables(context, &tables) && PlanSpeech(context, tables, &lines);
    // Whether each sample loops: a looping event's sample must join its
    // end to its start.
    std::map<std::string, bool> loops;
    for (const ProjectEvent& e : ProjectEvents())
        loops[e.strSound] = loops[e.strSound] || e.bLoop;
    std::set<std::string> used;
    for (const std::string& strSound : bDone ? SoundNames() : std::vector<std::string>())
    {
        Signal signal;
        bool bMade = false;
        bool bLoopSample = false;
        std::string strError;
        if (const auto it = tables.effects.find(strSound); it != tables.effects.end())
        {
            Params params(it->second);
            bMade = MakeEffect(strSound, params, &signal, &strError);
            bLoopSample = params.Num("Loop", 0.0) != 0.0;
            for (const std::string& p : params.Problems())
                context.Error("audio/Effects.txt: " + strSound + ": " + p);
            bMade = bMade && params.Problems().empty();
        }
        else if (const auto it = tables.tracks.find(strSound); it != tables.tracks.end())
        {
            Params params(it->second);
            bMade = MakeMusic(strSound, params, &signal, &strError);
            bLoopSample = params.Num("Loop", 1.0) != 0.0;
            for (const std::string& p : params.Problems())
                context.Error("audio/Music.txt: " + strSound + ": " + p);
            bMade = bMade && params.Problems().empty();
        }
        else if (const auto it = lines.find(strSound); it != lines.end())
        {
            bMade = SayLine(context, strSound, it->second, &signal);
            strError = bMade ? "" : "cannot be said";
        }
        else
            strError = "no table of audio/ names it";
        used.insert(strSound);
        if (bMade && loops[strSound] && !bLoopSample)
        {
            strError = "a looping event plays it, but it is no loop";
            bMade = false;
        }
        if (!bMade)
        {
            context.Error("audio: the sample " + strSound + " " + (strError.empty() ? "failed" : strError));
            bDone = false;
            continue;
        }
        const std::string wave = WaveFile(signal);
        if (!context.WriteBytes("Audio/PC/" + strSound + ".wav", wave.data(), wave.size()))
            bDone = false;
        const std::vector<std::string> takes = TakeNames(strSound);
        for (size_t k = 1; k < takes.size(); ++k)
        {
            const auto itEffect = tables.effects.find(strSound);
            if (itEffect == tables.effects.end())
            {
                context.Error("audio: " + strSound + " has takes, but is no effect");
                bDone = false;
                break;
            }
            Signal take;
            std::string strTakeError;
            Params params(itEffect->second);
            if (!MakeEffect(takes[k], params, &take, &strTakeError))
            {
                context.Error("audio: the take " + takes[k] + " " + strTakeError);
                bDone = false;
                continue;
            }
            // Up and down by turns, a little more each pair: two thirds of
            // a semitone, then a semitone and a third. A loop keeps its
            // length (its seam is where it was made), so it changes by its
            // stream alone.
            if (!bLoopSample)
            {
                const double dSemitones = (k % 2 ? 1.0 : -1.0) * (2.0 / 3.0) * static_cast<double>((k + 1) / 2);
                Retune(&take, Semitones(dSemitones));
            }
            const std::string takeWave = WaveFile(take);
            if (!context.WriteBytes("Audio/PC/" + takes[k] + ".wav", takeWave.data(), takeWave.size()))
                bDone = false;
        }
    }
    // Every entry of the tables makes a sample the project plays.
    if (bDone)
        for (const auto* pTable : {&tables.effects, &tables.tracks, &tables.speech.narration})
            for (const auto& [strName, pEntry] : *pTable)
                if (!used.count(strName))
                {
                    context.Error("audio: " + strName + " is made for no event");
                    bDone = false;
                }
    return bDone;
}
} // namespace DataGen
