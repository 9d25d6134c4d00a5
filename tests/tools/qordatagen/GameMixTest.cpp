// The game's own mix of a title, a turn and the teams' lines, made through
// the audio layer's mixer from the generated root (what scripts/listen
// writes): a sound is heard at each cue, the mix never clips, and the
// music plays under everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/GameMix.h"

namespace GameMixChecks
{
// The loudness of both channels from one time to another, in dBFS.
double Loudness(const GameMix::Mixed& mixed, double dFrom, double dTo)
{
    const size_t uFrom = static_cast<size_t>(std::max(dFrom, 0.0) * mixed.uRate) * 2;
    const size_t uTo = std::min(static_cast<size_t>(dTo * mixed.uRate) * 2, mixed.frames.size());
    double dSum = 0.0;
    for (size_t i = uFrom; i < uTo; ++i)
        dSum += static_cast<double>(mixed.frames[i]) * mixed.frames[i];
    const double dRms = std::sqrt(dSum / static_cast<double>(std::max<size_t>(uTo - uFrom, 1))) / 32768.0;
    return 20.0 * std::log10(std::max(dRms, 1e-6));
}

bool IsBed(const char* pszEvent)
{
    const std::string s = pszEvent;
    return s.find("Music") != std::string::npos || s.find("Ambience") != std::string::npos;
}

TEST(GameMix, EachCueIsHeardOverTheMusicAndNothingClips)
{
    std::vector<GameMix::Mixed> mixed;
    std::string strError;
    ASSERT_TRUE(GameMix::MixMoments(QOR_DATA_ROOT, &mixed, &strError)) << strError;
    ASSERT_EQ(mixed.size(), GameMix::Moments().size());
    for (size_t m = 0; m < mixed.size(); ++m)
    {
        const GameMix::Moment& moment = GameMix::Moments()[m];
        const GameMix::Mixed& mix = mixed[m];
        ASSERT_NEAR(static_cast<double>(mix.frames.size()) / 2.0 / mix.uRate, moment.dSeconds, 0.02) << moment.pszName;
        // No run of three samples at full scale in either channel.
        uint32_t uRun[2] = {0, 0}, uLongest = 0;
        for (size_t i = 0; i < mix.frames.size(); ++i)
        {
            uint32_t& u = uRun[i % 2];
            u = std::abs(static_cast<int>(mix.frames[i])) >= 32767 ? u + 1 : 0;
            uLongest = std::max(uLongest, u);
        }
        EXPECT_LT(uLongest, 3u) << moment.pszName << " clips";
        bool bBed = false;
        for (const GameMix::Cue& cue : moment.cues)
        {
            if (IsBed(cue.pszEvent))
            {
                bBed = true;
                continue;
            }
            // The cue's first fifth of a second stands out from the fifth
            // before it.
            const double dBefore = Loudness(mix, cue.dAt - 0.2, cue.dAt);
            const double dAfter = Loudness(mix, cue.dAt, cue.dAt + 0.2);
            EXPECT_GT(dAfter, dBefore + 3.0) << moment.pszName << ": " << cue.pszEvent << " at " << cue.dAt << " s: "
                                             << dBefore << " dBFS before, " << dAfter << " dBFS after";
            EXPECT_GT(dAfter, -30.0) << moment.pszName << ": " << cue.pszEvent;
        }
        // Under a moment with music, no half second falls silent.
        if (bBed)
        {
            for (double t = 0.0; t + 0.5 <= moment.dSeconds; t += 0.5)
                EXPECT_GT(Loudness(mix, t, t + 0.5), -40.0) << moment.pszName << " at " << t << " s";
        }
    }
}
} // namespace GameMixChecks
