// The play-through of the whole game, as the tests, the peak-memory
// benchmark and scripts/screenshot run it: the scripts and game options
// written into a fresh copy of the data root, and the time limit of one run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/HeadlessGame.h"

namespace PlayThrough
{
// A guard against a hang, not a speed check: a loaded 2-core machine takes
// minutes to walk the menus and play the match.
inline constexpr uint32_t kTimeLimitSeconds = 600;

// The match's input script: the human team's first turn surrenders.
inline std::string MatchScript()
{
    return "# the local match: the first turn's player surrenders\n"
           "200 0 ToggleGadget10 1\n"
           "202 0 ToggleGadget10 0\n"
           "220 0 ToggleGadget10 1\n"
           "222 0 ToggleGadget10 0\n"
           "260 0 Fire 1\n"
           "262 0 Fire 0\n";
}

// Writes the scripts into the data root (a copy of the generated one) and
// names them in its game options; false when they cannot be written.
inline bool Prepare(const std::filesystem::path& root)
{
    {
        std::ofstream out(root / "commondata/PlayThroughMatch.txt", std::ios::binary);
        out << MatchScript();
        if (!out)
            return false;
    }
    return InsertGameOptions(root, std::string(kNoLegalFloor) +
                                       "    ShowMovies = 0;\n    AutoExec = true;\n    QuickVersus = 1;\n"
                                       "    InputScript = \"common:/PlayThroughMatch.txt\";\n    PlayTurns = 3;\n");
}
} // namespace PlayThrough
