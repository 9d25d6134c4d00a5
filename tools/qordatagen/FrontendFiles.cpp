// The front end's datum files: the depth-of-field looks of the title and
// the menus, from the content folder, checked against what the front end
// reads (each block with its nine entries); and the controls screens' rules,
// every channel they name one the user manager registers.
#include <string>

#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "xmath/XVector4.h"

namespace DataGen
{
std::vector<std::string> FrontendFilePaths()
{
    return {"commondata/Scripts/FrontendDof.txt", "commondata/Scripts/ControlRemap.txt"};
}

namespace
{
// A channel the rules name that the game does not know would hide nothing
// or share nothing without a word: it stops the build.
bool WriteControlRemap(Context& context)
{
    Script::Datum* pRules = context.LoadContent("ControlRemap.txt");
    if (!pRules)
        return false;
    UserMan::Init();
    bool bGood = true;
    const auto check = [&](const char* pszChannel) {
        if (InputSystem::FindChannel(pszChannel) < 0)
        {
            context.Error(std::string("ControlRemap.txt: no channel is named ") + pszChannel);
            bGood = false;
        }
    };
    for (int32_t i = 0; i < pRules->GetCount(); ++i)
    {
        const Script::Datum* pBlock = pRules->GetChild(i);
        const std::string name = pBlock->GetName().GetText();
        const bool bList = name == "KeyboardNotRemappableList" || name == "GamePadNotRemappableList";
        if (!bList && name != "ControlActionShareable")
        {
            context.Error("ControlRemap.txt: unknown block " + name);
            bGood = false;
            continue;
        }
        for (int32_t j = 0; j < pBlock->GetCount(); ++j)
            check(bList ? pBlock->GetChild(j)->GetValue().GetText() : pBlock->GetChild(j)->GetName().GetText());
    }
    UserMan::Term();
    bGood = bGood && context.WriteDatum("commondata/Scripts/ControlRemap.txt", pRules);
    pRules->Release();
    return bGood;
}
} // namespace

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
    return bGood && WriteControlRemap(context);
}
} // namespace DataGen
