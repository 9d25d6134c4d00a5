#include "grubs/Input/PCControlTextHelper.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
constexpr uint32_t kTagCount = sizeof(c_apszTags) / sizeof(c_apszTags[0]);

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
void AppendKeyName(std::string& rOut, const char* pszAction, const char* pszPrefix, const char* pszSuffix)
{
    rOut += pszPrefix;
    const char* pszName = pszAction;
    if (const auto pfnLookup = UserMan::GetGuiLink().pfnLookupText)
    {
        char szKey[160];
        const int n = std::snprintf(szKey, sizeof(szKey), "Gui.Keyboard.%s", pszAction);
        if (n > 0 && n < static_cast<int>(sizeof(szKey)))
        {
            const char* pszText = pfnLookup(szKey);
            if (pszText && std::strcmp(pszText, szKey) != 0)
                pszName = pszText;
        }
    }
    rOut += pszName;
    rOut += pszSuffix;
}

// Every keyboard leaf below the node, depth-first in order (the order of
// the binder's datum form).
void CollectKeyboardLeaves(const InputMapper* pNode, std::vector<const char*>& rActions)
{
    if (!pNode)
        return;
    if (const auto* pGet = dynamic_cast<const InputMapGet*>(pNode))
    {
        InputSource* pSource = pGet->GetSource();
        if (pSource && std::strstr(pSource->GetName(), "Keyboard") != nullptr)
            rActions.push_back(ActionName(pGet));
    }
    else if (const auto* pMap = dynamic_cast<const InputMapMap*>(pNode))
        CollectKeyboardLeaves(pMap->GetChild(), rActions);
    else if (const auto* pXor = dynamic_cast<const InputMapXor*>(pNode))
    {
        CollectKeyboardLeaves(pXor->GetA(), rActions);
        CollectKeyboardLeaves(pXor->GetB(), rActions);
    }
}

// The keys an entry names under a binder, in order: for each listed
// channel, a lone leaf whatever its source, else its keyboard leaves. An
// unbound channel is reported and adds nothing.
void CollectKeys(const Script::Datum* pEntry, const InputBinder* pBinder, std::vector<const char*>& rActions)
{
    rActions.clear();
    for (int32_t i = 0; i < pEntry->GetCount(); ++i)
    {
        const int32_t nChannel = InputSystem::FindChannel(ValueText(pEntry->GetChild(i)));
        const InputMapper* pMapping = nChannel < 0 ? nullptr : pBinder->GetMapper(static_cast<uint32_t>(nChannel));
        if (!QOR_CHECK(pMapping, "pMapping != 0"))
            continue;
        if (const auto* pGet = dynamic_cast<const InputMapGet*>(pMapping))
            rActions.push_back(ActionName(pGet));
        else
            CollectKeyboardLeaves(pMapping, rActions);
    }
}

// What a known tag's entry said the last time: the keys only change with
// the main player's binder, so they are kept until a binder changes (the
// key names are looked up every time: the language may change).
struct TagKeys
{
    bool bValid = false;
    uint32_t uTableEpoch = 0;
    const InputBinder* pBinder = nullptr;
    const Script::Datum* pEntry = nullptr;
    std::vector<const char*> actions;
};
TagKeys g_aTagKeys[kTagCount];
std::vector<const char*> g_Scratch;
std::string g_Built;

int32_t TagIndex(const char* pszTag)
{
    for (uint32_t i = 0; i < kTagCount; ++i)
        if (std::strcmp(c_apszTags[i], pszTag) == 0)
            return static_cast<int32_t>(i);
    return -1;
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
    for (TagKeys& rKeys : g_aTagKeys)
        rKeys = TagKeys();
}

void BuildControlText(const char* pszTag, XString& rOut, const char* pszPrefix, const char* pszSuffix)
{
    const int32_t nTag = TagIndex(pszTag);
    TagKeys* pKeys = nTag >= 0 ? &g_aTagKeys[nTag] : nullptr;
    const Script::Datum* pEntry = pKeys && pKeys->pEntry ? pKeys->pEntry : nullptr;
    if (!pEntry)
    {
        XString key(pszTag);
        key.Replace("%", "");
        pEntry = LoadHelper(key);
    }
    if (!pEntry)
    {
        rOut = pszTag;
        return;
    }
    // Without a main player there are no keys to name: the tag stays. The
    // binder's trees are read directly; they are what its datum form
    // describes.
    const InputBinder* pBinder = UserMan::GetBinder(UserMan::GetMainPeep());
    if (!pBinder)
    {
        rOut = pszTag;
        return;
    }
    const std::vector<const char*>* pActions = &g_Scratch;
    if (pKeys)
    {
        const uint32_t uEpoch = InputBinder::GetTableEpoch();
        if (!pKeys->bValid || pKeys->uTableEpoch != uEpoch || pKeys->pBinder != pBinder || pKeys->pEntry != pEntry)
        {
            CollectKeys(pEntry, pBinder, pKeys->actions);
            pKeys->bValid = true;
            pKeys->uTableEpoch = uEpoch;
            pKeys->pBinder = pBinder;
            pKeys->pEntry = pEntry;
        }
        pActions = &pKeys->actions;
    }
    else
        CollectKeys(pEntry, pBinder, g_Scratch);
    g_Built.clear();
    for (const char* pszAction : *pActions)
    {
        if (!g_Built.empty())
            g_Built += ", ";
        AppendKeyName(g_Built, pszAction, pszPrefix, pszSuffix);
    }
    rOut = g_Built.c_str();
}

void ReplaceTags(XString& rText, bool bColoured)
{
    // Every tag begins "%Ctrl_": one pass finds where they are. Matches
    // that overlap or replacements that hold tag text need the tags
    // replaced one after the other, in the list's order; otherwise one
    // pass over the text gives the same result.
    struct Match
    {
        uint32_t uAt;
        uint32_t uTag;
    };
    Match aMatches[64];
    uint32_t uMatches = 0;
    bool bSequential = false;
    uint32_t uEnd = 0;
    const char* pszText = rText;
    for (const char* p = std::strstr(pszText, "%Ctrl_"); p; p = std::strstr(p + 1, "%Ctrl_"))
        for (uint32_t i = 0; i < kTagCount; ++i)
        {
            const uint32_t uLength = static_cast<uint32_t>(std::strlen(c_apszTags[i]));
            if (std::strncmp(p, c_apszTags[i], uLength) != 0)
                continue;
            const uint32_t uAt = static_cast<uint32_t>(p - pszText);
            if (uAt < uEnd || uMatches == sizeof(aMatches) / sizeof(aMatches[0]))
                bSequential = true;
            else
                aMatches[uMatches++] = {uAt, i};
            uEnd = uAt + uLength;
            break;
        }
    if (uMatches == 0 && !bSequential)
        return;
    const char* pszPrefix = bColoured ? "{font Font21Orange}<" : "<";
    const char* pszSuffix = bColoured ? ">{font Font21White}" : ">";
    static XString s_aReplacements[kTagCount];
    bool abBuilt[kTagCount] = {};
    for (uint32_t m = 0; m < uMatches && !bSequential; ++m)
    {
        const uint32_t uTag = aMatches[m].uTag;
        if (abBuilt[uTag])
            continue;
        BuildControlText(c_apszTags[uTag], s_aReplacements[uTag], pszPrefix, pszSuffix);
        abBuilt[uTag] = true;
        if (std::strstr(s_aReplacements[uTag], "%Ctrl_"))
            bSequential = true;
    }
    if (bSequential)
    {
        XString replacement;
        for (uint32_t i = 0; i < kTagCount; ++i)
        {
            if (rText.Find(c_apszTags[i]) < 0)
                continue;
            BuildControlText(c_apszTags[i], replacement, pszPrefix, pszSuffix);
            rText.Replace(c_apszTags[i], replacement);
        }
        return;
    }
    g_Built.clear();
    uint32_t uFrom = 0;
    for (uint32_t m = 0; m < uMatches; ++m)
    {
        g_Built.append(pszText + uFrom, aMatches[m].uAt - uFrom);
        g_Built += static_cast<const char*>(s_aReplacements[aMatches[m].uTag]);
        uFrom = aMatches[m].uAt + static_cast<uint32_t>(std::strlen(c_apszTags[aMatches[m].uTag]));
    }
    g_Built += pszText + uFrom;
    rText = g_Built.c_str();
}
} // namespace PCControlTextHelper
