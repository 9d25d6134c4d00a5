// The front end's datum files: the depth-of-field looks of the title and
// the menus, from the content folder, checked against what the front end
// reads (each block with its nine entries).
#include <string>

#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xmath/XVector4.h"

namespace DataGen
{
std::vector<std::string> FrontendFilePaths()
{
    return {"commondata/Scripts/FrontendDof.txt"};
}

bool WriteFrontendFiles(Context& context)
{
    Script::Datum* pDof = context.LoadContent("FrontendDof.txt");
    if (!pDof)
        return false;
    bool bGood = true;
    for (const char* pszBlock : {"Title", "Menu"})
    {
        const Script::Datum* pBlock = pDof->Find(pszBlock);
        std::string missing = pBlock ? "" : "the block itself";
        for (const char* pszNumber : {"SharpOffset", "DivScale", "DofVal", "CamOff"})
        {
            float f = 0.0f;
            if (missing.empty() && XFAILED(Script::ToNumber(pBlock, pszNumber, &f)))
                missing = pszNumber;
        }
        for (const char* pszVector : {"RearSaturation", "FrontSaturation", "FBCRBC", "WaterColA", "WaterColB"})
        {
            XVector4f v = {};
            if (missing.empty() && XFAILED(Script::ToVector(pBlock, pszVector, &v)))
                missing = pszVector;
        }
        if (!missing.empty())
        {
            context.Error(std::string("FrontendDof.txt: the block ") + pszBlock + " lacks " + missing);
            bGood = false;
            break;
        }
    }
    bGood = bGood && context.WriteDatum("commondata/Scripts/FrontendDof.txt", pDof);
    pDof->Release();
    return bGood;
}
} // namespace DataGen
