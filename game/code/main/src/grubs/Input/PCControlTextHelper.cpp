#include "grubs/Input/PCControlTextHelper.h"

#include <cstring>

#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputMapGet.h"
#include "grubs/Input/InputMapMap.h"
#include "grubs/Input/InputMapXor.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"

namespace
{
// In the order they are processed.
const char* const c_apszTags[] = {
    "%Ctrl_Start%",       "%Ctrl_Accept%",       "%Ctrl_Cancel%",        "%Ctrl_Fire%",        "%Ctrl_Jump%",
    "%Ctrl_Fuse%",        "%Ctrl_Toggle%",       "%Ctrl_WeaponPanel%",   "%Ctrl_GrubMove%",    "%Ctrl_Aim%",
    "%Ctrl_CameraMove%",  "%Ctrl_CameraZoomIn%", "%Ctrl_CameraZoomOut%", "%Ctrl_CameraCentre%", "%Ctrl_TabNext%",
    "%Ctrl_TabPrevious%", "%Ctrl_Pause%",        "%Ctrl_ToggleNames%",   "%Ctrl_AltFire%",
};

// The file as read (null until the first use; kept null after a failed
// read, which is tried again next time).
Script::Datum* g_pHelperDatum = nullptr;

const char* ActionName(const InputMapGet* pGet)
{
    InputSource* pSource = pGet->GetSource();
    InputDevice* pDevice = pSource ? pSource->GetDevice() : nullptr;
    return pDevice ? pDevice->GetActionName(pGet->GetIndex()).GetText() : "";
}

const char* ValueText(const Script::Datum* pDatum)
{
    const char* psz = pDatum ? pDatum->GetValue().GetText() : nullptr;
    return psz ? psz : "";
}

// The GUI's text for the key, or the action name when the tables lack it.
void AppendKeyName(XString& rPart, const char* pszAction, const char* pszPrefix, const char* pszSuffix)
{
    rPart += pszPrefix;
    const char* pszName = pszAction;
    if (const auto pfnLookup = UserMan::GetGuiLink().pfnLookupText)
    {
        XString key("Gui.Keyboard.");
        key += pszAction;
        const char* pszText = pfnLookup(key);
        if (pszText && std::strcmp(pszText, key) != 0)
            pszName = pszText;
    }
    rPart += pszName;
    rPart += pszSuffix;
}

// Every keyboard leaf below the node, depth-first in order (the order of
// the binder's datum form).
void AppendKeyboardLeaves(const InputMapper* pNode, XString& rPart, const char* pszPrefix, const char* pszSuffix)
{
    if (!pNode)
        return;
    if (const auto* pGet = dynamic_cast<const InputMapGet*>(pNode))
    {
        InputSource* pSource = pGet->GetSource();
        if (!pSource || std::strstr(pSource->GetName(), "Keyboard") == nullptr)
            return;
        if (!rPart.IsEmpty())
            rPart += ", ";
        AppendKeyName(rPart, ActionName(pGet), pszPrefix, pszSuffix);
    }
    else if (const auto* pMap = dynamic_cast<const InputMapMap*>(pNode))
        AppendKeyboardLeaves(pMap->GetChild(), rPart, pszPrefix, pszSuffix);
    else if (const auto* pXor = dynamic_cast<const InputMapXor*>(pNode))
    {
        AppendKeyboardLeaves(pXor->GetA(), rPart, pszPrefix, pszSuffix);
        AppendKeyboardLeaves(pXor->GetB(), rPart, pszPrefix, pszSuffix);
    }
}
} // namespace

namespace PCControlTextHelper
{
const Script::Datum* LoadHelper(const char* pszKey)
{
    if (!g_pHelperDatum)
        g_pHelperDatum = Script::Datum::Load(kFileName);
    if (!QOR_CHECK(g_pHelperDatum, "pHelperDatum != 0"))
        return nullptr;
    const Script::Datum* pControlHelper = g_pHelperDatum->GetChild(pszKey);
    QOR_CHECK(pControlHelper, "pControlHelper != 0");
    return pControlHelper;
}

void Reset()
{
    if (g_pHelperDatum)
        g_pHelperDatum->Release();
    g_pHelperDatum = nullptr;
}

void BuildControlText(const char* pszTag, XString& rOut, const char* pszPrefix, const char* pszSuffix)
{
    rOut = "";
    XString key(pszTag);
    key.Replace("%", "");
    const Script::Datum* pEntry = LoadHelper(key);
    if (!pEntry)
    {
        rOut = pszTag;
        return;
    }
    // Without a main player there are no keys to name: the tag stays. The
    // binder's trees are read directly; they are what its datum form
    // describes.
    const uint32_t uMain = UserMan::GetMainPeep();
    const InputBinder* pBinder = UserMan::GetBinder(uMain);
    if (!pBinder)
    {
        rOut = pszTag;
        return;
    }
    for (int32_t i = 0; i < pEntry->GetCount(); ++i)
    {
        const int32_t nChannel = InputSystem::FindChannel(ValueText(pEntry->GetChild(i)));
        const InputMapper* pMapping = nChannel < 0 ? nullptr : pBinder->GetMapper(static_cast<uint32_t>(nChannel));
        // An unbound channel adds nothing; the others still show.
        if (!QOR_CHECK(pMapping, "pMapping != 0"))
            continue;
        XString part;
        if (const auto* pGet = dynamic_cast<const InputMapGet*>(pMapping))
            AppendKeyName(part, ActionName(pGet), pszPrefix, pszSuffix);
        else
            AppendKeyboardLeaves(pMapping, part, pszPrefix, pszSuffix);
        if (part.IsEmpty())
            continue;
        if (!rOut.IsEmpty())
            rOut += ", ";
        rOut += part;
    }
}

void ReplaceTags(XString& rText, bool bColoured)
{
    const char* pszPrefix = bColoured ? "{font Font21Orange}<" : "<";
    const char* pszSuffix = bColoured ? ">{font Font21White}" : ">";
    for (const char* pszTag : c_apszTags)
    {
        if (rText.Find(pszTag) < 0)
            continue;
        XString replacement;
        BuildControlText(pszTag, replacement, pszPrefix, pszSuffix);
        rText.Replace(pszTag, replacement);
    }
}
} // namespace PCControlTextHelper
