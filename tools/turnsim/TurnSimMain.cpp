// turnsim: runs one round of the turn logic headless with fake grubs and a
// scripted player, and prints the trace of main states and script events
// as a table of step ranges. It starts the game's units first, as the game's
// program does, so the turn logic's seams are answered by the same links;
// the fakes sit in front of them. "--seams" prints the seam audit after the
// units started as the game logs it at start-up (one "SeamAtDefault
// start-up <name>" line per seam still at its defaults) and runs no round.
//
//   turnsim [--seed N] [--teams N] [--grubs N] [--turn S] [--hotseat S]
//           [--round M] [--act N] [--damage N] [--water] [--steps N]
//   turnsim --seams
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "grubs/framework/SeamAudit.h"
#include "turnsim/TurnSim.h"
#include "xbase/XUnit.h"

namespace
{
bool ReadNumber(const char* pszText, uint32_t uMax, uint32_t* pOut)
{
    char* pEnd = nullptr;
    unsigned long u = strtoul(pszText, &pEnd, 10);
    if (!pszText[0] || *pEnd || u > uMax)
        return false;
    *pOut = static_cast<uint32_t>(u);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    TurnSim::Config Config;
    uint32_t uSteps = 200000;
    bool bSeams = false;
    for (int i = 1; i < argc; ++i)
    {
        const char* pszArg = argv[i];
        if (strcmp(pszArg, "--seams") == 0)
        {
            bSeams = true;
            continue;
        }
        if (strcmp(pszArg, "--water") == 0)
        {
            Config.m_SuddenDeathWater = true;
            continue;
        }
        uint32_t u = 0;
        bool bOk = i + 1 < argc;
        const char* pszValue = bOk ? argv[++i] : "";
        if (strcmp(pszArg, "--seed") == 0)
            bOk = bOk && ReadNumber(pszValue, 0xFFFFFFFFu, &Config.m_Seed);
        else if (strcmp(pszArg, "--teams") == 0)
            bOk = bOk && ReadNumber(pszValue, 4, &Config.m_Teams);
        else if (strcmp(pszArg, "--grubs") == 0)
            bOk = bOk && ReadNumber(pszValue, 16, &Config.m_Grubs);
        else if (strcmp(pszArg, "--turn") == 0 && (bOk = bOk && ReadNumber(pszValue, 255, &u)))
            Config.m_TurnTime = static_cast<uint8_t>(u);
        else if (strcmp(pszArg, "--hotseat") == 0 && (bOk = bOk && ReadNumber(pszValue, 255, &u)))
            Config.m_HotSeatTime = static_cast<uint8_t>(u);
        else if (strcmp(pszArg, "--round") == 0 && (bOk = bOk && ReadNumber(pszValue, 255, &u)))
            Config.m_RoundTime = static_cast<uint8_t>(u);
        else if (strcmp(pszArg, "--act") == 0)
            bOk = bOk && ReadNumber(pszValue, 100000, &Config.m_ActStep);
        else if (strcmp(pszArg, "--damage") == 0)
            bOk = bOk && ReadNumber(pszValue, 1000, &Config.m_Damage);
        else if (strcmp(pszArg, "--steps") == 0)
            bOk = bOk && ReadNumber(pszValue, 100000000, &uSteps);
        else
            bOk = false;
        if (!bOk)
        {
            fprintf(stderr, "turnsim: bad argument '%s'\n", pszArg);
            return 2;
        }
    }
    if (QorStartUnits() < 0)
    {
        fprintf(stderr, "turnsim: a unit did not start\n");
        QorStopUnits();
        return 1;
    }
    int nResult = 0;
    if (bSeams)
    {
        for (const std::string& name : SeamAudit::GetDefaults())
            printf("SeamAtDefault start-up %s\n", name.c_str());
    }
    else
    {
        TurnSim::Sim Sim;
        if (!Sim.Open(Config))
            nResult = 1;
        else
        {
            uint32_t uRun = Sim.Run(uSteps);
            fputs(TurnSim::Sim::FormatTable(Sim.GetTrace()).c_str(), stdout);
            printf("steps %u state %u signal %d hash %016llx\n", uRun, Sim.GetState(), Sim.GetSignal(),
                   static_cast<unsigned long long>(Sim.HashState()));
        }
    }
    QorStopUnits();
    return nResult;
}
