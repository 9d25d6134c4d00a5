// Game processes of one machine playing online over the platform's local
// target: each copy of the data root gets its own player and device in its
// local target file and names the one registry folder they share; a lost
// device is noticed within a run's time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace LocalOnline
{
inline bool ReplaceIn(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    return true;
}

// Side n (from 0) plays as "Side<n + 1>", gamer 4096 + n, device 1000 + n.
inline bool SetIdentity(const std::filesystem::path& root, const std::filesystem::path& registry, uint32_t uSide)
{
    const std::filesystem::path file = root / "commondata/PlatformLocal.txt";
    std::stringstream in;
    in << std::ifstream(file, std::ios::binary).rdbuf();
    std::string text = in.str();
    const std::string n = std::to_string(uSide + 1);
    const bool bEdited =
        ReplaceIn(text, "login_code = 1;", "login_code = " + n + ";") &&
        ReplaceIn(text, "gamer_code = 4096;", "gamer_code = " + std::to_string(4096 + uSide) + ";") &&
        ReplaceIn(text, "gamer_name = \"Player One\";", "gamer_name = \"Side" + n + "\";\n        device_code = " +
                                                           std::to_string(1000 + uSide) + ";") &&
        ReplaceIn(text, "    max_players = 4;", "    max_players = 4;\n    registry_folder = \"" + registry.string() + "\";") &&
        ReplaceIn(text, "socket_recv_death = 10000;", "socket_recv_death = 3000;");
    std::ofstream out(file, std::ios::binary);
    out << text;
    return bEdited && static_cast<bool>(out);
}
} // namespace LocalOnline
