#include "grubs/framework/GrubData.h"

#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"

namespace
{
Script::Datum* g_Data = nullptr;
// Loads are not counted, so the reference on the datum system is taken by
// the first load after a release and dropped by that release: loading twice
// and releasing once leaves the datum system as it was.
bool g_bDatumSystem = false;
} // namespace

namespace GrubData
{
const char* const kGrubPath = "scripts:/Scripts/Grub.txt";

void Load()
{
    if (!g_bDatumSystem)
        Script::Datum::Init();
    g_bDatumSystem = true;
    Script::Datum* pNew = Script::Datum::Load(kGrubPath);
    if (g_Data)
        g_Data->Release();
    g_Data = pNew;
    QOR_CHECK(g_Data != nullptr, "g_Data != 0");
}

void Release()
{
    if (g_Data)
        g_Data->Release();
    g_Data = nullptr;
    if (g_bDatumSystem)
        Script::Datum::Term();
    g_bDatumSystem = false;
}

const Script::Datum* GetDatum()
{
    return g_Data;
}
} // namespace GrubData
