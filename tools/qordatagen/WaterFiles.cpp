// The dynamic water's datum: the water manager loads and holds it for the
// match; no value of it is read yet, so it is written as an empty block.
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"

namespace DataGen
{
std::vector<std::string> WaterPaths()
{
    return {"commondata/Scripts/Water.txt"};
}

bool WriteWater(Context& context)
{
    static const char kText[] = "Water =\n{\n}\n";
    Script::Datum* pDatum = Script::Datum::LoadText(kText, sizeof(kText) - 1, "Water.txt");
    if (!pDatum)
    {
        context.Error("cannot make the water datum");
        return false;
    }
    const bool bDone = context.WriteDatum("commondata/Scripts/Water.txt", pDatum);
    pDatum->Release();
    return bDone;
}
} // namespace DataGen
