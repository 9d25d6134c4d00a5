/*
 * Chooses the start-up display settings from the graphics card's entry in a script table. Detect
 * stores the probed strings and screen size first, because Apply and ApplyCard, reached through
 * Load, compare the table against them. The search goes vendor by vendor and card by card and ends
 * at the first match through m_bMatched, which nothing here sets back to false, so one object
 * takes settings from one card at most. Settings the card's entry lacks keep the value they had.
 */
#include "grubs/framework/RendererOptions.h"

#include <cmath>
#include <cstring>

#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"

using Script::Datum;

namespace GFXRendererOptions
{
namespace
{
// Fills in nothing, so the report keeps its defaults: no strings and a screen of unknown size.
void NoProbe(CardProbe*) {}
CardProbeFunction g_pfnProbe = NoProbe;

bool ValueIs(const Datum* pDatum, const XString& strText)
{
    const char* pszValue = pDatum->GetValue().GetText();
    return std::strcmp(pszValue ? pszValue : "", strText) == 0;
}

// Both integers of a pair entry ("Aspect" or "Size"); an entry without
// them is not used.
bool ReadPair(const Datum* pEntry, const char* pszX, const char* pszY, int32_t* pnX, int32_t* pnY)
{
    return XSUCCEEDED(Script::ToNumber(pEntry, pszX, pnX)) && XSUCCEEDED(Script::ToNumber(pEntry, pszY, pnY));
}
} // namespace

const char* const RendererOptions::kTablePath = "scripts:/Scripts/GFXRendererOptions.txt";

void RendererOptions::SetProbeFunction(CardProbeFunction pfnProbe)
{
    g_pfnProbe = pfnProbe ? pfnProbe : NoProbe;
}

bool RendererOptions::IsSoftwareRenderer(const char* pszRenderer)
{
    if (!pszRenderer)
        return false;
    static const char* const c_Names[] = {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader"};
    // Part of the string is enough and case is ignored, so "LLVMpipe (256 bits)" counts as
    // llvmpipe.
    for (const char* pszName : c_Names)
        if (strcasestr(pszRenderer, pszName))
            return true;
    return false;
}

bool RendererOptions::Detect()
{
    CardProbe probe;
    g_pfnProbe(&probe);
    m_strVendor = probe.strVendor;
    m_strRenderer = probe.strRenderer;
    m_bSoftware = IsSoftwareRenderer(probe.strRenderer) || probe.bBelowMinimum;
    m_bFullScreen = true;
    m_nScreenWidth = probe.nScreenWidth;
    m_nScreenHeight = probe.nScreenHeight;
    // Each dimension is taken by itself; an unknown one (0) leaves the size set before.
    if (probe.nScreenWidth)
        m_nWidth = probe.nScreenWidth;
    if (probe.nScreenHeight)
        m_nHeight = probe.nScreenHeight;
    Load();
    return m_bMatched;
}

void RendererOptions::Load()
{
    Datum::Init();
    if (Datum* pTable = Datum::Load(kTablePath))
    {
        Apply(pTable);
        // Released before Datum::Term closes what Init opened.
        pTable->Release();
    }
    Datum::Term();
}

void RendererOptions::Apply(const Datum* pTable)
{
    if (!pTable)
        return;
    for (int32_t nVendor = 0; nVendor < pTable->GetCount() && !m_bMatched; ++nVendor)
    {
        const Datum* pVendor = pTable->GetChild(nVendor);
        if (!ValueIs(pVendor, m_strVendor))
            continue;
        for (int32_t nCard = 0; nCard < pVendor->GetCount() && !m_bMatched; ++nCard)
        {
            const Datum* pCard = pVendor->GetChild(nCard);
            uint32_t uCursor = 0;
            // A card entry may list several names; one equal to the renderer string is enough.
            while (const Datum* pName = pCard->FindNext("CardName", &uCursor))
            {
                if (ValueIs(pName, m_strRenderer))
                {
                    ApplyCard(pCard);
                    m_bMatched = true;
                    break;
                }
            }
        }
    }
}

void RendererOptions::ApplyCard(const Datum* pCard)
{
    // An unknown screen height gives aspect 0 instead of a division by zero.
    const float fScreenAspect =
        m_nScreenHeight ? static_cast<float>(m_nScreenWidth) / static_cast<float>(m_nScreenHeight) : 0.0f;
    bool bSized = false;
    uint32_t uCursor = 0;
    while (const Datum* pRow = pCard->FindNext("Resolution", &uCursor))
    {
        int32_t nX = 0, nY = 0, nWidth = 0, nHeight = 0;
        // An aspect of height 0 has no ratio: the row matches no screen.
        if (!ReadPair(pRow, "Aspect.X", "Aspect.Y", &nX, &nY) || nY == 0)
            continue;
        const float fAspect = static_cast<float>(nX) / static_cast<float>(nY);
        // The tolerance lets near ratios pass: 1366 x 768 is 1.7786 and matches a 16:9 row at
        // 1.7778, while 16:10 at 1.6 does not. A fitting row without a readable size does not end
        // the search.
        if (std::fabs(fAspect - fScreenAspect) < 0.001f && ReadPair(pRow, "Size.X", "Size.Y", &nWidth, &nHeight))
        {
            m_nWidth = nWidth;
            m_nHeight = nHeight;
            bSized = true;
            break;
        }
    }
    // Used only when no row fitted; without a usable default either, the size stays as Detect set
    // it.
    if (!bSized)
    {
        const int32_t nDefault = pCard->IndexOf("Default");
        const Datum* pDefault = nDefault >= 0 ? pCard->GetChild(nDefault) : nullptr;
        int32_t nWidth = 0, nHeight = 0;
        if (pDefault && ReadPair(pDefault, "Size.X", "Size.Y", &nWidth, &nHeight))
        {
            m_nWidth = nWidth;
            m_nHeight = nHeight;
        }
    }
    if (pCard->IndexOf("VSYNC") >= 0)
        Script::ToNumber(pCard, "VSYNC", &m_nVSync);
    uCursor = 0;
    while (const Datum* pOption = pCard->FindNext("CGCompilerOption", &uCursor))
    {
        const char* pszText = pOption->GetValue().GetText();
        m_CompilerOptions.emplace_back(pszText ? pszText : "");
    }
    if (const int32_t nAntiAlias = pCard->IndexOf("AntiAlias"); nAntiAlias >= 0)
    {
        const Datum* pAntiAlias = pCard->GetChild(nAntiAlias);
        const char* pszText = pAntiAlias->GetValue().GetText();
        // Only the exact text "Off" gives 0; "off", other text or no text gives 1.
        m_nAntiAlias = std::strcmp(pszText ? pszText : "", "Off") == 0 ? 0 : 1;
    }
}
} // namespace GFXRendererOptions
