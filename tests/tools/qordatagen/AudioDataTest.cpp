// The generated sounds read as the game reads them (the event project
// through its parser, every sample through the wave reader) and listened to
// with numbers: each sample is heard and does not clip, each sound is its
// own (a spectral and temporal fingerprint apart from every other), the
// teams speak in voices of their own, and what loops joins its end to its
// start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/XAudioProject.h"
#include "platform/audio/XWaveFile.h"
#include "support/FileBytes.h"

// Named, since the test programs build as one unit and other files have
// helpers of these names.
namespace GeneratedAudioChecks
{
namespace fs = std::filesystem;

std::string ReadAll(const std::string& strPath)
{
    return TestFiles::ReadFile(strPath);
}

std::string Folded(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Sample
{
    std::string strFile;
    std::vector<std::string> events; // the events that play it
    bool bLoop = false;
    bool bMusic = false; // a music event plays it
    XWaveSamples wave;
};

// The project and every sample it names, read once for all the tests.
class GeneratedAudio : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pProject = new XAudioProjectDef;
        s_pSamples = new std::map<std::string, Sample>;
        const std::string strText = ReadAll(std::string(QOR_DATA_ROOT) + "/Audio/PC/Grubs.proj");
        std::string strError;
        s_bRead = XParseAudioProject(strText.data(), static_cast<uint32_t>(strText.size()), s_pProject, &strError);
        if (!s_bRead)
            return;
        for (const XAudioEventDef& e : s_pProject->Events)
            for (const std::string& strSound : e.Sounds)
            {
                Sample& s = (*s_pSamples)[strSound];
                s.strFile = strSound;
                s.events.push_back(e.Path);
                s.bLoop = s.bLoop || e.bLoop;
                s.bMusic = s.bMusic || std::string(g_apszAudioCategoryNames[e.uCategory]) == "Music";
            }
        for (auto& [strName, s] : *s_pSamples)
        {
            const std::string bytes = ReadAll(std::string(QOR_DATA_ROOT) + "/Audio/PC/" + strName);
            const char* pszWhy = "";
            if (bytes.empty() || !XReadWave(bytes.data(), static_cast<uint32_t>(bytes.size()), &s.wave, &pszWhy))
                s.wave = XWaveSamples();
        }
    }
    static void TearDownTestSuite()
    {
        delete s_pProject;
        delete s_pSamples;
    }
    void SetUp() override { ASSERT_TRUE(s_bRead) << "the event project does not parse"; }

    static const std::map<std::string, Sample>& Samples() { return *s_pSamples; }

    static bool s_bRead;
    static XAudioProjectDef* s_pProject;
    static std::map<std::string, Sample>* s_pSamples;
};
bool GeneratedAudio::s_bRead = false;
XAudioProjectDef* GeneratedAudio::s_pProject = nullptr;
std::map<std::string, Sample>* GeneratedAudio::s_pSamples = nullptr;

bool IsSpeechBank(const Sample& s)
{
    return s.events.front().rfind("Fendle/Speech/", 0) == 0;
}

double Rms(const std::vector<float>& x, size_t uFrom, size_t uCount)
{
    double d = 0.0;
    for (size_t i = uFrom; i < uFrom + uCount && i < x.size(); ++i)
        d += static_cast<double>(x[i]) * x[i];
    return std::sqrt(d / static_cast<double>(std::max<size_t>(uCount, 1)));
}

double Db(double dGain)
{
    return 20.0 * std::log10(std::max(dGain, 1e-6));
}

// The power spectrum of a signal, averaged over half-overlapping windowed
// frames of 1024 samples (a short sound is padded to one frame).
std::vector<double> PowerSpectrum(const std::vector<float>& x)
{
    constexpr size_t kN = 1024;
    std::vector<double> power(kN / 2, 0.0);
    for (size_t uStart = 0; uStart == 0 || uStart + kN <= x.size(); uStart += kN / 2)
    {
        std::vector<std::complex<double>> c(kN);
        for (size_t i = 0; i < kN; ++i)
        {
            const double dWindow = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / kN);
            c[i] = uStart + i < x.size() ? x[uStart + i] * dWindow : 0.0;
        }
        for (size_t i = 1, j = 0; i < kN; ++i)
        {
            size_t uBit = kN >> 1;
            for (; j & uBit; uBit >>= 1)
                j ^= uBit;
            j ^= uBit;
            if (i < j)
                std::swap(c[i], c[j]);
        }
        for (size_t uLen = 2; uLen <= kN; uLen <<= 1)
        {
            const std::complex<double> w = std::polar(1.0, -2.0 * M_PI / static_cast<double>(uLen));
            for (size_t i = 0; i < kN; i += uLen)
            {
                std::complex<double> u(1.0);
                for (size_t k = 0; k < uLen / 2; ++k)
                {
                    const std::complex<double> t = c[i + k + uLen / 2] * u;
                    c[i + k + uLen / 2] = c[i + k] - t;
                    c[i + k] += t;
                    u *= w;
                }
            }
        }
        for (size_t k = 0; k < kN / 2; ++k)
            power[k] += std::norm(c[k]);
        if (x.size() < kN)
            break;
    }
    return power;
}

// What a listener tells sounds apart by: its colour, the share of energy
// in each of 32 bands a sixth of an octave wide from 60 Hz to 8 kHz (fine
// enough to hear a tone's harmonics apart from noise), and its shape, the
// loudness in each tenth of a second of the first two seconds (which holds
// how long it lasts and how it rises and dies), both in decibels, floored
// at -50 dB (which a listener hears as nothing); and its movement, the
// centre of its energy in each eighth of it, in semitones from the whole
// sound's (a swish up and one down have one colour and shape).
struct Print
{
    std::vector<double> colour, shape, movement;
    double dCentroid = 0.0; // hertz
};

double Centroid(const std::vector<float>& x, uint32_t uRate)
{
    const std::vector<double> power = PowerSpectrum(x);
    double dTotal = 0.0, dMoment = 0.0;
    for (size_t k = 1; k < power.size(); ++k)
    {
        dTotal += power[k];
        dMoment += power[k] * static_cast<double>(k) * uRate / 1024.0;
    }
    return dMoment / std::max(dTotal, 1e-30);
}

Print Fingerprint(const XWaveSamples& wave)
{
    Print print;
    const std::vector<double> power = PowerSpectrum(wave.Samples);
    double dTotal = 0.0;
    for (size_t k = 1; k < power.size(); ++k)
        dTotal += power[k];
    print.dCentroid = Centroid(wave.Samples, wave.uRate);
    const size_t uEighth = wave.Samples.size() / 8;
    for (size_t i = 0; i < 8; ++i)
    {
        const std::vector<float> part(wave.Samples.begin() + static_cast<std::ptrdiff_t>(i * uEighth),
                                      wave.Samples.begin() + static_cast<std::ptrdiff_t>((i + 1) * uEighth));
        const double dHz = Centroid(part, wave.uRate);
        print.movement.push_back(dHz > 1.0 && print.dCentroid > 1.0 ? 12.0 * std::log2(dHz / print.dCentroid) : 0.0);
    }
    constexpr int kBands = 32;
    for (int b = 0; b < kBands; ++b)
    {
        const double dLow = 60.0 * std::pow(8000.0 / 60.0, static_cast<double>(b) / kBands);
        const double dHigh = 60.0 * std::pow(8000.0 / 60.0, static_cast<double>(b + 1) / kBands);
        double dBand = 0.0;
        for (size_t k = 1; k < power.size(); ++k)
        {
            const double dHz = static_cast<double>(k) * wave.uRate / 1024.0;
            if (dHz >= dLow && dHz < dHigh)
                dBand += power[k];
        }
        print.colour.push_back(std::max(10.0 * std::log10(std::max(dBand / std::max(dTotal, 1e-30), 1e-30)), -50.0));
    }
    constexpr size_t kSlices = 20;
    const size_t uSlice = wave.uRate / 10;
    std::vector<double> slices;
    double dLoudest = 1e-9;
    for (size_t i = 0; i < kSlices; ++i)
    {
        const size_t uFrom = i * uSlice;
        slices.push_back(uFrom < wave.Samples.size()
                             ? Rms(wave.Samples, uFrom, std::min(uSlice, wave.Samples.size() - uFrom))
                             : 0.0);
        dLoudest = std::max(dLoudest, slices.back());
    }
    for (double d : slices)
        print.shape.push_back(std::max(Db(d / dLoudest), -50.0));
    return print;
}

// The root mean square of two lists' differences in decibels.
double Distance(const std::vector<double>& a, const std::vector<double>& b)
{
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        d += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(d / static_cast<double>(a.size()));
}

// How far apart two sounds are to the ear: by their colour, their shape
// (both in decibels) or their movement (in semitones), whichever parts
// them more.
double Apart(const Print& a, const Print& b)
{
    return std::max({Distance(a.colour, b.colour), Distance(a.shape, b.shape), Distance(a.movement, b.movement)});
}

// The speaking pitch of a line: the median, over its voiced frames, of the
// autocorrelation's strongest lag between 70 and 500 Hz.
double SpeakingPitch(const XWaveSamples& wave)
{
    const std::vector<float>& x = wave.Samples;
    const size_t uFrame = wave.uRate / 25;
    const size_t uMinLag = wave.uRate / 500, uMaxLag = wave.uRate / 70;
    const double dLoudest = Rms(x, 0, x.size()) * 1.5;
    std::vector<double> pitches;
    for (size_t uStart = 0; uStart + uFrame + uMaxLag <= x.size(); uStart += uFrame)
    {
        if (Rms(x, uStart, uFrame) < dLoudest * 0.5)
            continue;
        double dBest = 0.0;
        size_t uBest = 0;
        double dZero = 0.0;
        for (size_t i = 0; i < uFrame; ++i)
            dZero += static_cast<double>(x[uStart + i]) * x[uStart + i];
        for (size_t uLag = uMinLag; uLag <= uMaxLag; ++uLag)
        {
            double d = 0.0;
            for (size_t i = 0; i < uFrame; ++i)
                d += static_cast<double>(x[uStart + i]) * x[uStart + i + uLag];
            if (d > dBest)
            {
                dBest = d;
                uBest = uLag;
            }
        }
        // Voiced: the period repeats strongly.
        if (uBest && dBest > 0.5 * dZero)
            pitches.push_back(static_cast<double>(wave.uRate) / static_cast<double>(uBest));
    }
    if (pitches.empty())
        return 0.0;
    std::sort(pitches.begin(), pitches.end());
    return pitches[pitches.size() / 2];
}

// Events that are one thing by two names, and so play one sample: why each
// shares it.
const char* const c_Aliases[][3] = {
    {"Fendle/Utilities/JetPack", "Fendle/Utilities/JetPackLoop", "the jet pack's burn under both its names"},
    {"Fendle/Utilities/SoundBankGame_TELEPORT_OUT", "Fendle/Utilities/TeleportOut", "the teleport's leaving"},
    {"Fendle/Frontend/FE_Settings_SFX", "Fendle/Weapons/ExplosionSmall", "the effects volume's sample is a blast"},
    {"Fendle/Frontend/FE_Settings_Music", "Fendle/Music/Frontend", "the music volume's sample is the theme"},
};

TEST_F(GeneratedAudio, EverySampleTheProjectNamesExistsAndReads)
{
    EXPECT_GT(s_pProject->Events.size(), 300u);
    for (const auto& [strName, s] : Samples())
    {
        EXPECT_GT(s.wave.GetFrameCount(), 0u) << strName << " (played by " << s.events.front() << ") does not read";
        EXPECT_EQ(s.wave.uChannels, 1u) << strName;
    }
    // The whole root, sounds and all, stays small enough to ship as it is.
    uintmax_t uBytes = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(QOR_DATA_ROOT))
        if (entry.is_regular_file())
            uBytes += entry.file_size();
    EXPECT_LT(uBytes, 64u * 1024u * 1024u);
}

TEST_F(GeneratedAudio, NoTwoUnrelatedEventsShareASample)
{
    std::set<std::pair<std::string, std::string>> aliases;
    for (const auto& alias : c_Aliases)
    {
        aliases.insert({alias[0], alias[1]});
        aliases.insert({alias[1], alias[0]});
    }
    for (const auto& [strName, s] : Samples())
        for (size_t i = 1; i < s.events.size(); ++i)
        {
            const std::string& a = s.events[0];
            const std::string& b = s.events[i];
            // One line of a bank spelled two ways is one line.
            const bool bSameLine = Folded(a) == Folded(b);
            EXPECT_TRUE(bSameLine || aliases.count({a, b})) << a << " and " << b << " both play " << strName;
        }
    // The aliases are there, each pair on one sample.
    std::map<std::string, std::string> soundOf;
    for (const XAudioEventDef& e : s_pProject->Events)
        soundOf[e.Path] = e.Sounds.front();
    for (const auto& alias : c_Aliases)
    {
        ASSERT_TRUE(soundOf.count(alias[0]) && soundOf.count(alias[1])) << alias[0];
        EXPECT_EQ(soundOf[alias[0]], soundOf[alias[1]]) << alias[2];
    }
}

TEST_F(GeneratedAudio, EverySampleIsHeardAndNoneClips)
{
    for (const auto& [strName, s] : Samples())
    {
        const std::vector<float>& x = s.wave.Samples;
        ASSERT_FALSE(x.empty()) << strName;
        // Heard: its loudest 50 ms stand well above the noise floor of a
        // 16-bit file, and carry a sound rather than a lone click.
        const size_t uWindow = s.wave.uRate / 20;
        double dLoudest = 0.0;
        for (size_t i = 0; i < x.size(); i += uWindow / 2)
            dLoudest = std::max(dLoudest, Rms(x, i, std::min(uWindow, x.size() - i)));
        EXPECT_GT(Db(dLoudest), -30.0) << strName << " is nearly silent";
        // Not clipped: no run of three samples at full scale, and headroom
        // left for the mix.
        size_t uRun = 0, uLongest = 0;
        float fPeak = 0.0f;
        for (float f : x)
        {
            fPeak = std::max(fPeak, std::fabs(f));
            uRun = std::fabs(f) >= 32767.0f / 32768.0f ? uRun + 1 : 0;
            uLongest = std::max(uLongest, uRun);
        }
        EXPECT_LT(uLongest, 3u) << strName << " clips";
        EXPECT_LE(fPeak, 0.95f) << strName;
        // A sound that plays once starts and stops in silence (no click).
        if (!s.bLoop)
        {
            EXPECT_LT(std::fabs(x.front()), 0.01f) << strName;
            EXPECT_LT(std::fabs(x.back()), 0.01f) << strName;
        }
    }
}

// The match hears from 100 units in front of the land, at the centre of
// the view. A placed (3-D) event must be heard from there: no more than
// 6 dB down at the centre of the view, and still heard at its side, 400
// units along the land. (Without a distance of its own an event is heard
// only within 100 units, so from the view it was never heard at all.) The
// level the mixer gives: full within the minimum distance, falling as the
// minimum over the distance, silent from the maximum on.
TEST_F(GeneratedAudio, EachPlacedSoundIsHeardFromTheView)
{
    const auto level = [](const XAudioEventDef& e, double dDistance) {
        return dDistance <= e.fMinDistance ? 1.0 : dDistance >= e.fMaxDistance ? 0.0 : e.fMinDistance / dDistance;
    };
    size_t uPlaced = 0;
    for (const XAudioEventDef& e : s_pProject->Events)
    {
        if (!e.b3D)
            continue;
        ++uPlaced;
        EXPECT_GE(level(e, 100.0), 0.5) << e.Path << " is faint at the centre of the view";
        EXPECT_GT(level(e, std::hypot(400.0, 100.0)), 0.0) << e.Path << " is not heard at the side of the view";
    }
    EXPECT_GT(uPlaced, 100u);
}

TEST_F(GeneratedAudio, EachSoundIsAFingerprintApartFromEveryOther)
{
    // The effects, the music and the narrator's lines; the banks' lines are
    // one voice each, told apart below.
    std::vector<std::pair<std::string, Print>> prints;
    std::vector<const Sample*> samples;
    for (const auto& [strName, s] : Samples())
        if (!IsSpeechBank(s))
        {
            prints.emplace_back(strName, Fingerprint(s.wave));
            samples.push_back(&s);
        }
    ASSERT_GT(prints.size(), 100u);
    // 3 dB apart on average over every band, or every slice: one of them
    // louder by half throughout, or a part of it very different; or its
    // energy's centre moving 3 semitones apart on average.
    constexpr double kApart = 3.0;
    for (size_t i = 0; i < prints.size(); ++i)
        for (size_t j = i + 1; j < prints.size(); ++j)
        {
            // The takes of one event are meant to be kin (below).
            if (samples[i]->events == samples[j]->events)
                continue;
            const double d = Apart(prints[i].second, prints[j].second);
            EXPECT_GT(d, kApart) << prints[i].first << " and " << prints[j].first << " sound alike";
        }
    // The blasts grow with their size: a larger one lasts longer and sounds
    // lower (its energy's centre falls).
    const char* const kBlasts[] = {"ExplosionSmall.wav", "ExplosionMedium.wav", "ExplosionLarge.wav",
                                   "ExplosionHuge.wav"};
    for (size_t i = 1; i < std::size(kBlasts); ++i)
    {
        const XWaveSamples& smaller = Samples().at(kBlasts[i - 1]).wave;
        const XWaveSamples& larger = Samples().at(kBlasts[i]).wave;
        EXPECT_GT(larger.GetFrameCount(), smaller.GetFrameCount()) << kBlasts[i];
        EXPECT_LT(Fingerprint(larger).dCentroid, Fingerprint(smaller).dCentroid) << kBlasts[i];
    }
}

// A sound heard over and over (a step, a bounce, a knock) has several
// takes, so that a repeat is not the same recording: each a little apart
// from the others, all as long as the first (the game times a sound by its
// length, whichever take plays).
TEST_F(GeneratedAudio, TheOftenHeardSoundsHaveTakesApart)
{
    const char* const kOften[] = {"Fendle/Weapons/GrubWalk", "Fendle/Weapons/GrenadeBounce",
                                  "Fendle/Weapons/MineBounce", "Fendle/Weapons/ShellImpact",
                                  "Fendle/Weapons/GrubImpact", "Fendle/Water/Splash",
                                  "Fendle/Physics/Metal", "Fendle/Physics/Rock",
                                  "Fendle/Physics/Wood", "Physics/Meadow/Impact"};
    for (const char* pszEvent : kOften)
    {
        const XAudioEventDef* pDef = nullptr;
        for (const XAudioEventDef& e : s_pProject->Events)
            if (e.Path == pszEvent)
                pDef = &e;
        ASSERT_NE(pDef, nullptr) << pszEvent;
        ASSERT_GE(pDef->Sounds.size(), 3u) << pszEvent;
        const XWaveSamples& first = Samples().at(pDef->Sounds[0]).wave;
        for (size_t i = 1; i < pDef->Sounds.size(); ++i)
        {
            const XWaveSamples& take = Samples().at(pDef->Sounds[i]).wave;
            EXPECT_EQ(take.GetFrameCount(), first.GetFrameCount()) << pDef->Sounds[i];
            for (size_t j = 0; j < i; ++j)
            {
                const XWaveSamples& other = Samples().at(pDef->Sounds[j]).wave;
                // Apart, if only by a little: a tenth of a decibel on
                // average in colour, shape or movement.
                EXPECT_GT(Apart(Fingerprint(take), Fingerprint(other)), 0.1)
                    << pDef->Sounds[i] << " and " << pDef->Sounds[j];
            }
        }
    }
}

TEST_F(GeneratedAudio, EachTeamSpeaksEveryLineInAVoiceOfItsOwn)
{
    std::map<std::string, std::map<std::string, const Sample*>> banks; // bank, folded line
    for (const auto& [strName, s] : Samples())
        if (IsSpeechBank(s))
        {
            const std::string& path = s.events.front();
            const size_t nSlash = path.rfind('/');
            const std::string strBank = path.substr(std::string("Fendle/Speech/").size(),
                                                    nSlash - std::string("Fendle/Speech/").size());
            banks[strBank][Folded(path.substr(nSlash + 1))] = &s;
        }
    ASSERT_EQ(banks.size(), 3u);
    std::map<std::string, double> pitch;
    for (const auto& [strBank, lines] : banks)
    {
        // Every bank says the same lines, and no two of its lines are one
        // recording.
        EXPECT_EQ(lines.size(), banks.begin()->second.size()) << strBank;
        std::set<std::vector<float>> recordings;
        std::vector<double> pitches;
        for (const auto& [strLine, pSample] : lines)
        {
            EXPECT_TRUE(recordings.insert(pSample->wave.Samples).second) << strBank << " " << strLine;
            EXPECT_GT(pSample->wave.GetFrameCount(), pSample->wave.uRate / 10) << strBank << " " << strLine;
            if (const double d = SpeakingPitch(pSample->wave); d > 0.0)
                pitches.push_back(d);
        }
        // Most lines are voiced.
        ASSERT_GT(pitches.size(), lines.size() / 2) << strBank;
        std::sort(pitches.begin(), pitches.end());
        pitch[strBank] = pitches[pitches.size() / 2];
    }
    // The voices are apart by more than a listener's ear for pitch needs:
    // a tenth (well over a semitone) between any two.
    for (const auto& [a, dA] : pitch)
        for (const auto& [b, dB] : pitch)
        {
            if (a < b)
            {
                EXPECT_GT(std::max(dA, dB) / std::min(dA, dB), 1.1)
                    << a << " " << dA << " Hz, " << b << " " << dB << " Hz";
            }
        }
}

// The quoted values of every "<key> = "..."" in a generated text file.
std::vector<std::string> QuotedValues(const std::string& strText, const std::string& strKey)
{
    std::vector<std::string> values;
    const std::string strLead = strKey + " = \"";
    for (size_t u = strText.find(strLead); u != std::string::npos; u = strText.find(strLead, u + 1))
    {
        const size_t uFrom = u + strLead.size();
        values.push_back(strText.substr(uFrom, strText.find('"', uFrom) - uFrom));
    }
    return values;
}

// The lines the data asks a grub to say are lines every team's bank has:
// the scenes' speech (a turn's start, a hit, a mistake, a victory) and
// each item's words as it fires and when it hurts nobody. A name a bank
// lacks plays nothing, and the grub stays silent where it should speak.
TEST_F(GeneratedAudio, EveryLineTheScenesAndItemsAskForIsInEveryBank)
{
    std::set<std::string> events, banks;
    for (const XAudioEventDef& e : s_pProject->Events)
        if (e.Path.rfind("Fendle/Speech/", 0) == 0)
        {
            events.insert(e.Path);
            banks.insert(e.Path.substr(0, e.Path.rfind('/')));
        }
    ASSERT_EQ(banks.size(), 3u);
    std::map<std::string, std::string> asked; // line, where
    const std::string strRoot = std::string(QOR_DATA_ROOT) + "/commondata/";
    for (const std::string& strLine : QuotedValues(ReadAll(strRoot + "Efmv/SceneLibrary.txt"), "SpeechId"))
        asked.emplace(strLine, "a scene");
    const size_t uScenes = asked.size();
    uint32_t uItemLines = 0;
    for (const auto& entry : fs::directory_iterator(strRoot + "Scripts/Equip"))
    {
        const std::string strText = ReadAll(entry.path().string());
        for (const char* pszKey : {"OnDeploymentGrubSays", "OnNoDamageGrubSays"})
            for (const std::string& strLine : QuotedValues(strText, pszKey))
                if (!strLine.empty())
                {
                    asked.emplace(strLine, entry.path().filename().string());
                    ++uItemLines;
                }
    }
    // The scenes speak (a turn's start, a hit, a big hit, a mistake, first
    // blood, a victory, a greeting and a yawn), and the weapons of a plain
    // match (shotgun, bazooka, grenade) have words as they fire.
    EXPECT_GE(uScenes, 8u);
    EXPECT_GT(uItemLines, 40u);
    for (const char* pszItem : {"Shotgun", "Bazooka", "Grenade"})
        EXPECT_FALSE(QuotedValues(ReadAll(strRoot + "Scripts/Equip/" + pszItem + ".txt"), "OnDeploymentGrubSays")
                         .at(0)
                         .empty())
            << pszItem;
    for (const auto& [strLine, strWhere] : asked)
        for (const std::string& strBank : banks)
            EXPECT_TRUE(events.count(strBank + "/" + strLine)) << strWhere << " asks for \"" << strLine
                                                               << "\", which " << strBank << " lacks";
}

// The words each team's line says, from the language table the generator
// read them from: the bank's own ("Speech.<bank>.<line>") or every bank's.
std::map<std::string, std::string> SpeechWords()
{
    std::map<std::string, std::string> words;
    std::istringstream in(ReadAll(std::string(QOR_DATAGEN_CONTENT) + "/gui/AllText.txt"));
    for (std::string line; std::getline(in, line);)
        if (const size_t uTab = line.find('\t'); line.rfind("Speech.", 0) == 0 && uTab != std::string::npos)
            words[line.substr(0, uTab)] = line.substr(uTab + 1);
    return words;
}

uint32_t WordCount(const std::string& strText)
{
    uint32_t uWords = 0;
    bool bInWord = false;
    for (char c : strText)
    {
        const bool bLetter = std::isalpha(static_cast<unsigned char>(c)) || c == '\'';
        uWords += bLetter && !bInWord ? 1 : 0;
        bInWord = bLetter;
    }
    return uWords;
}

// A line is spoken, not babbled or cut: it lasts as long as its words take
// at a talking pace, and in each bank a line of five words or more lasts
// longer than any line of one word.
TEST_F(GeneratedAudio, EachLineLastsAsLongAsItsWordsTakeToSay)
{
    const std::map<std::string, std::string> words = SpeechWords();
    uint32_t uLines = 0;
    for (const char* pszBank : {"Classic", "WiseGuy", "Posh"})
    {
        double dLongestShort = 0.0, dShortestLong = 1e9;
        for (const auto& [strName, s] : Samples())
        {
            const std::string strPrefix = std::string(pszBank) + "_";
            if (!IsSpeechBank(s) || strName.rfind(strPrefix, 0) != 0)
                continue;
            const std::string strLine = strName.substr(strPrefix.size(), strName.size() - strPrefix.size() - 4);
            auto it = words.find("Speech." + std::string(pszBank) + "." + strLine);
            if (it == words.end())
                it = words.find("Speech." + strLine);
            ASSERT_NE(it, words.end()) << strName << " has no words in the language table";
            const uint32_t uWords = WordCount(it->second);
            ASSERT_GT(uWords, 0u) << strName;
            const double dSeconds = static_cast<double>(s.wave.GetFrameCount()) / s.wave.uRate;
            // From a quick laugh (a tenth of a second a syllable) to a slow,
            // sad line (most of a second a word).
            EXPECT_GT(dSeconds / uWords, 0.08) << strName << " \"" << it->second << "\" in " << dSeconds << " s";
            EXPECT_LT(dSeconds / uWords, 0.9) << strName << " \"" << it->second << "\" in " << dSeconds << " s";
            if (uWords == 1)
                dLongestShort = std::max(dLongestShort, dSeconds);
            if (uWords >= 5)
                dShortestLong = std::min(dShortestLong, dSeconds);
            ++uLines;
        }
        EXPECT_GT(dShortestLong, dLongestShort) << pszBank;
    }
    EXPECT_GT(uLines, 200u);
}

// The music is read in parts as it plays, never decoded whole, wherever it
// plays (the audio settings play the front end's piece as their music
// sample), and it is the only thing so read: the long pieces, where a
// decoded copy would cost the most, while a short effect must be ready the
// moment it is asked for.
TEST_F(GeneratedAudio, TheMusicAloneIsStreamed)
{
    std::set<std::string> pieces;
    for (const XAudioEventDef& e : s_pProject->Events)
        if (std::string(g_apszAudioCategoryNames[e.uCategory]) == "Music")
            pieces.insert(e.Sounds.begin(), e.Sounds.end());
    EXPECT_GE(pieces.size(), 5u);
    for (const XAudioEventDef& e : s_pProject->Events)
        EXPECT_EQ(e.bStream, !e.Sounds.empty() && pieces.count(e.Sounds.front()) != 0) << e.Path;
}

TEST_F(GeneratedAudio, WhatLoopsJoinsItsEndToItsStart)
{
    uint32_t uMusic = 0;
    for (const auto& [strName, s] : Samples())
    {
        if (!s.bLoop)
            continue;
        const std::vector<float>& x = s.wave.Samples;
        ASSERT_GT(x.size(), 2u) << strName;
        // The step across the seam is one the sound takes anyway: no larger
        // than the biggest step from one sample to the next inside it.
        float fLargest = 0.0f;
        for (size_t i = 1; i < x.size(); ++i)
            fLargest = std::max(fLargest, std::fabs(x[i] - x[i - 1]));
        EXPECT_LE(std::fabs(x.front() - x.back()), fLargest) << strName << " clicks at its seam";
        if (s.bMusic)
        {
            ++uMusic;
            // Several bars, and no drop or swell at the seam: the last and
            // first half seconds are about as loud.
            EXPECT_GT(x.size(), 8u * s.wave.uRate) << strName;
            const size_t uHalf = s.wave.uRate / 2;
            const double dEnd = Rms(x, x.size() - uHalf, uHalf), dStart = Rms(x, 0, uHalf);
            EXPECT_LT(std::fabs(Db(dEnd) - Db(dStart)), 6.0) << strName << " end " << Db(dEnd) << " dB, start "
                                                            << Db(dStart) << " dB";
        }
    }
    // The front end's theme, the meadow's match music, sudden death's and
    // the credits'.
    EXPECT_GE(uMusic, 4u);
}
} // namespace GeneratedAudioChecks
