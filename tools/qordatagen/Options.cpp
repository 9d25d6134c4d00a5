// The game options file, the renderer table, the control text file and the
// grub tweak data: datum templates of the content folder written back
// through the datum writer.
#include "qordatagen/DataGen.h"
#include "grubs/framework/EquipEnum.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"

#include <string>

namespace DataGen
{
namespace
{
// The after-use behaviours, in the order the gadgets number them.
constexpr const char* kCompletionNames[] = {"RetreatTime", "EndOfTurn", "Deselect", "Nothing", "Reequip"};

// Each item's "OnCompletion" from the completion table, whose sections are
// the behaviours' names listing their items; false (with the reason) when
// the table names an unknown behaviour or item, or leaves an item out or
// lists it twice.
bool ReadCompletions(Context& context, const Script::Datum* pTable, const char* apszCompletion[kEquip_Max])
{
    for (int32_t i = 0; i < kEquip_Max; ++i)
        apszCompletion[i] = nullptr;
    int32_t nSections = 0;
    for (const char* pszCompletion : kCompletionNames)
    {
        const Script::Datum* pSection = pTable->GetChild(pszCompletion);
        if (!pSection)
            continue;
        ++nSections;
        uint32_t uCursor = 0;
        while (const Script::Datum* pEntry = pSection->FindNext("Item", &uCursor))
        {
            const char* pszItem = pEntry->GetValue().GetText();
            const int32_t nItem = EquipEnum::GetEquipFromName(pszItem);
            if (nItem >= kEquip_Max || apszCompletion[nItem])
            {
                context.Error(std::string("the completion table lists an unknown item or one twice: ") +
                              (pszItem ? pszItem : ""));
                return false;
            }
            apszCompletion[nItem] = pszCompletion;
        }
    }
    if (nSections != pTable->GetCount())
    {
        context.Error("the completion table has a section that is no after-use behaviour");
        return false;
    }
    for (int32_t i = 0; i < kEquip_Max; ++i)
        if (!apszCompletion[i])
        {
            context.Error(std::string("the completion table leaves out the item ") + EquipEnum::GetEquipName(i));
            return false;
        }
    return true;
}

bool WriteTemplate(Context& context, const char* pszContent, const char* pszPath)
{
    Script::Datum* pDatum = context.LoadContent(pszContent);
    if (!pDatum)
        return false;
    const bool bDone = context.WriteDatum(pszPath, pDatum);
    pDatum->Release();
    return bDone;
}
} // namespace

std::vector<std::string> OptionsPaths()
{
    return {"commondata/Scripts/GameOptions.txt"};
}

bool WriteOptions(Context& context)
{
    return WriteTemplate(context, "GameOptions.txt", "commondata/Scripts/GameOptions.txt");
}

std::vector<std::string> InitSavePaths()
{
    return {"commondata/InitSave.txt"};
}

bool WriteInitSave(Context& context)
{
    return WriteTemplate(context, "InitSave.txt", "commondata/InitSave.txt");
}

std::vector<std::string> StablePaths()
{
    return {"commondata/Scripts/GrubStable.txt", "commondata/AIStables.txt"};
}

bool WriteStables(Context& context)
{
    return WriteTemplate(context, "GrubStable.txt", "commondata/Scripts/GrubStable.txt") &&
           WriteTemplate(context, "AIStables.txt", "commondata/AIStables.txt");
}

std::vector<std::string> RendererTablePaths()
{
    return {"commondata/Scripts/GFXRendererOptions.txt"};
}

bool WriteRendererTable(Context& context)
{
    return WriteTemplate(context, "GFXRendererOptions.txt", "commondata/Scripts/GFXRendererOptions.txt");
}

std::vector<std::string> ControlTextPaths()
{
    return {"commondata/Scripts/PCControlTextHelper.txt"};
}

// The channels whose keys the help texts' control tags name.
bool WriteControlText(Context& context)
{
    return WriteTemplate(context, "PCControlTextHelper.txt", "commondata/Scripts/PCControlTextHelper.txt");
}

std::vector<std::string> EquipmentPaths()
{
    std::vector<std::string> paths = {"commondata/Scripts/Grub.txt", "commondata/Scripts/Equip/defaults.txt"};
    for (int32_t i = 0; i < kEquip_Max; ++i)
        paths.push_back(std::string("commondata/Scripts/Equip/") + EquipEnum::GetEquipName(i) + ".txt");
    return paths;
}

// The grub tweak data, the equipment defaults and one file per equipment
// row from the item template, each naming its row in "Gadget.StoryName"
// and "Payload.StoryName" (a grub hurt by a blast credits the damage to
// the item its story names after "Gadget": an empty name credits none),
// the kind of its payload in "Payload.PayloadID" and its payload's own keys
// ("equip/Payloads.txt"), and the lines its grub and the grub's enemies say
// about it ("equip/Speech.txt").
bool WriteEquipment(Context& context)
{
    if (!WriteTemplate(context, "Grub.txt", "commondata/Scripts/Grub.txt") ||
        !WriteTemplate(context, "equip/defaults.txt", "commondata/Scripts/Equip/defaults.txt"))
        return false;
    Script::Datum* pTemplate = context.LoadContent("equip/item.txt");
    Script::Datum* pDisplays = context.LoadContent("equip/GadgetDisplay.txt");
    Script::Datum* pCompletions = context.LoadContent("equip/Completion.txt");
    Script::Datum* pPayloads = context.LoadContent("equip/Payloads.txt");
    Script::Datum* pShotPowers = context.LoadContent("equip/ShotPowers.txt");
    Script::Datum* pStrikes = context.LoadContent("equip/Strikes.txt");
    Script::Datum* pSpeech = context.LoadContent("equip/Speech.txt");
    Script::Datum* pDefaults = context.LoadContent("equip/defaults.txt");
    const Script::Datum* pPoses = pDefaults ? pDefaults->FindNext("Poser", nullptr) : nullptr;
    const char* apszCompletion[kEquip_Max];
    bool bDone = pTemplate && pDisplays && pCompletions && pPayloads && pShotPowers && pStrikes && pSpeech &&
                 ReadCompletions(context, pCompletions, apszCompletion);
    for (int32_t i = 0; i < kEquip_Max && bDone; ++i)
    {
        const char* pszName = EquipEnum::GetEquipName(i);
        Script::Datum* pItem = Script::Datum::Clone(pTemplate, true);
        bDone = pItem && XSUCCEEDED(pItem->SetNameText(pszName)) &&
                XSUCCEEDED(Script::SetText(pItem, "Payload.StoryName", pszName));
        // The kind the item's payload is, and the payload's own keys.
        const int32_t nKind = EquipEnum::GetPayload(i);
        if (bDone && nKind != kPayload_None)
            bDone = pItem->FindOrCreate("Payload.PayloadID") &&
                    XSUCCEEDED(Script::SetText(pItem, "Payload.PayloadID", EquipEnum::GetPayloadTypeName(nKind)));
        if (const Script::Datum* pKeys = bDone ? pPayloads->FindNext(pszName, nullptr) : nullptr)
        {
            Script::Datum* pEntry = pItem->Find("Payload");
            for (int32_t k = 0; pEntry && k < pKeys->GetCount() && bDone; ++k)
            {
                Script::Datum* pKey = Script::Datum::Clone(pKeys->GetChild(k), true);
                const char* pszKey = pKey ? pKey->GetName().GetText() : "";
                // A "Payload" among the keys is the item's next entry (the
                // payloads its payload's blast drops), after the first.
                if (pKey && pszKey && std::string(pszKey) == "Payload")
                    bDone = pItem->AddChild(pKey);
                else
                {
                    pEntry->RemoveChild(pszKey);
                    bDone = pKey && pEntry->AddChild(pKey);
                }
                if (pKey)
                    pKey->Release();
            }
            bDone = bDone && pEntry;
        }
        // The item's display keys, when it shows a mesh.
        if (const Script::Datum* pDisplay = bDone ? pDisplays->FindNext(pszName, nullptr) : nullptr)
        {
            Script::Datum* pGadget = Script::Datum::Clone(pDisplay, true);
            bDone = pGadget && XSUCCEEDED(pGadget->SetNameText("Gadget")) && pItem->AddChild(pGadget);
            if (pGadget)
                pGadget->Release();
        }
        // The thrown magnet, mole and plug hole switch between two modes,
        // each with its own pose: their gadget reads two "Poser" sections
        // (the first for mode 1), each the defaults' pose.
        const int32_t nGadget = EquipEnum::GetGadget(i);
        if (nGadget == kGadget_MagnetToss || nGadget == kGadget_MoleToss || nGadget == kGadget_PlugHoleToss)
            for (int32_t k = 0; k < 2 && bDone; ++k)
            {
                Script::Datum* pPoser = pPoses ? Script::Datum::Clone(pPoses, true) : nullptr;
                bDone = pPoser && pItem->AddChild(pPoser);
                if (pPoser)
                    pPoser->Release();
            }
        // How a strike falls from the air, and what the grubs say about the
        // item: their keys join the gadget's.
        for (const Script::Datum* pList : {pStrikes, pSpeech})
            if (const Script::Datum* pKeys = bDone ? pList->FindNext(pszName, nullptr) : nullptr)
            {
                Script::Datum* pGadget = pItem->FindOrCreate("Gadget");
                bDone = pGadget != nullptr;
                for (int32_t k = 0; bDone && k < pKeys->GetCount(); ++k)
                {
                    Script::Datum* pKey = Script::Datum::Clone(pKeys->GetChild(k), true);
                    const char* pszKey = pKey ? pKey->GetName().GetText() : nullptr;
                    if (pszKey)
                        pGadget->RemoveChild(pszKey);
                    bDone = pKey && pGadget->AddChild(pKey);
                    if (pKey)
                        pKey->Release();
                }
            }
        // The launch speed range of an item thrown or fired with a charge
        // that shows no mesh of its own (the displayed items carry theirs).
        if (const Script::Datum* pPower = bDone ? pShotPowers->FindNext(pszName, nullptr) : nullptr)
        {
            float fMin = 0.0f, fMax = 0.0f;
            bDone = XSUCCEEDED(Script::ToNumber(pPower, "MinShotPower", &fMin)) &&
                    XSUCCEEDED(Script::ToNumber(pPower, "MaxShotPower", &fMax)) && fMax > fMin &&
                    pItem->FindOrCreate("Gadget.MinShotPower") && pItem->FindOrCreate("Gadget.MaxShotPower") &&
                    XSUCCEEDED(Script::SetNumber(pItem, "Gadget.MinShotPower", fMin)) &&
                    XSUCCEEDED(Script::SetNumber(pItem, "Gadget.MaxShotPower", fMax));
        }
        // What the item does when its use is over.
        bDone = bDone && pItem->FindOrCreate("Gadget.OnCompletion") &&
                XSUCCEEDED(Script::SetText(pItem, "Gadget.OnCompletion", apszCompletion[i]));
        // Set last, in the one "Gadget" entry the display's and the strike's
        // keys made.
        bDone = bDone && pItem->FindOrCreate("Gadget.StoryName") &&
                XSUCCEEDED(Script::SetText(pItem, "Gadget.StoryName", pszName));
        bDone = bDone && context.WriteDatum(std::string("commondata/Scripts/Equip/") + pszName + ".txt", pItem);
        if (pItem)
            pItem->Release();
        if (!bDone)
            context.Error(std::string("cannot write the equipment item ") + pszName);
    }
    if (pTemplate)
        pTemplate->Release();
    if (pDisplays)
        pDisplays->Release();
    if (pShotPowers)
        pShotPowers->Release();
    if (pStrikes)
        pStrikes->Release();
    if (pSpeech)
        pSpeech->Release();
    if (pCompletions)
        pCompletions->Release();
    if (pPayloads)
        pPayloads->Release();
    if (pDefaults)
        pDefaults->Release();
    return bDone;
}
} // namespace DataGen
