// The game's program: the engine's shared start and end around the game's
// own run.
#include "grubs/framework/GameMain.h"
#include "xapp/QorProgramEntry.h"

int main(int argc, char** argv)
{
    QorProgram program;
    program.pszName = "zarvik";
    program.pfnRegisterClasses = &RegisterAllClasses;
    program.pfnMain = &GameMain;
    return QorRunProgram(argc, argv, program);
}
