// The steps of the game application's start and end in their order, as its
// step hook names them.
#pragma once

#include <string>
#include <vector>

inline const std::vector<std::string> c_GameAppInitialiseSteps = {
    "display mode",   "roots",             "file events",   "game options",  "archives",
    "command line",   "renderer options",  "options",       "user data",     "virtual drive", "platform",
    "lobby",          "load game options", "engine",        "debug server",  "build information",
    "string tables",  "services",          "render layers", "game tasks",    "script system",
    "render events",  "shader defines",    "analytics"};

inline const std::vector<std::string> c_GameAppShutdownSteps = {"front end", "platform shutdown", "game options",
                                                                "engine", "script system"};
