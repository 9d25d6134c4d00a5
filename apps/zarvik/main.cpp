// The game's program: the engine's shared start and end around the game's
// own run. "/?", "-h" or "--help" prints the options the game reads and
// exits; an option it does not know is named in a warning and the game runs
// on without it (GameApp::ProcessOption).
#include <cstdio>

#include "grubs/framework/GameMain.h"
#include "xapp/QorProgramEntry.h"

namespace
{
// Looks for a help request first and otherwise fills in a QorProgram and hands it to
// QorRunProgram, whose result becomes the exit code. The two paths never mix: help returns before
// the program record exists, so it needs neither a display nor a configuration file. The usage
// text is a fixed string with no link to the code that reads the options, so a change to an option
// there has to be made here by hand as well.
const char c_szUsage[] =
    "Usage: zarvik [options]\n"
    "Starts the game. Without options it reads root:/Default.cfg.\n"
    "\n"
    "  /WIN, /FS              window (the default) or full screen\n"
    "  /W:width /H:height     the window's size\n"
    "  /VSYNC:0|1             vertical sync off or on\n"
    "  /REFRESH:hz            the refresh rate\n"
    "  /LOG:ALL|WARN|ERROR    the log levels written to standard error\n"
    "  /CONFIG:root:/file.cfg a file of further options (\"root:\" is the\n"
    "                         working folder; \"//\" comments out an option)\n"
    "  /USERDATA:folder       the folder of the player's files (settings,\n"
    "                         saves); without it the XDG data and config folders\n"
    "  /NOSOUND, /NOMUSIC     no sound at all, or no music\n"
    "  /NOMOVIES              no movies\n"
    "  /NOPLAYABLEINTRO       no playable intro\n"
    "  /FORCESAVEONBOOT       save the settings at start-up\n"
    "  /AUDIOASSERT           report audio faults as assertions\n"
    "  /LOCALE:EUROPE|US|KOREA|JAPAN\n"
    "                         the locale\n"
    "  /AA:Fxaa               anti-aliasing by FXAA (any other value: none)\n"
    "  /ShadowQuality:Low|Medium|High\n"
    "                         the shadows' quality\n"
    "  /UNPACED               frames do not wait for the display (the game\n"
    "                         still plays at its own speed)\n"
    "  /RECORDGL              the front end's GL recorded, not drawn (what\n"
    "                         its frames cost the processor; for benchmarks)\n"
    "  +connect_lobby id      join the online lobby of that number\n"
    "  /TELNET[:port], /HTTP:port, /WEBROOT:folder, /PROFILE[:port]\n"
    "                         the debug services on 127.0.0.1\n"
    "  /?, -h, --help         print this and exit\n"
    "\n"
    "Without a display: SDL_VIDEODRIVER=offscreen zarvik\n";
} // namespace

int main(int argc, char** argv)
{
    // Starts at 1 because argv[0] is the program's own name. Help wins wherever it stands: "zarvik
    // /WIN -h" prints the text and opens no window.
    for (int i = 1; i < argc; ++i)
        if (QorIsHelpOption(argv[i]))
        {
            // fputs adds no newline, so the text carries its own last one.
            std::fputs(c_szUsage, stdout);
            return 0;
        }
    QorProgram program;
    program.pszName = "zarvik";
    program.pfnRegisterClasses = &RegisterAllClasses;
    // This GameMain comes from the framework header; only the record built here ties it to the
    // program.
    program.pfnMain = &GameMain;
    return QorRunProgram(argc, argv, program);
}
