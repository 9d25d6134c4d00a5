#include "grubs/frontend/FrontendUnit.h"

#include "grubs/frontend/FeGame.h"

namespace
{
constexpr GUID c_FrontendUnitGuid = {0x9B41D2E7, 0x5C08, 0x4A3F, {0xB6, 0x1D, 0x72, 0xE9, 0x04, 0xA8, 0x5F, 0x3C}};

// The platform bridge asks its dialogs, text entry, game state and screens
// of the game through this object.
int32_t GameStart()
{
    FeInstallGame();
    return 0;
}

int32_t GameStop()
{
    FeRemoveGame();
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(Frontend, c_FrontendUnitGuid)
QOR_UNIT_MODULE(Frontend, "FeGame", 0, &GameStart, &GameStop)
