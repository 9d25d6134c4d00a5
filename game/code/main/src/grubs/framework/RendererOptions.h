// The start-up display settings and shader-compiler options chosen for the
// graphics card: the card's OpenGL vendor and renderer strings are looked up
// in the per-card table "scripts:/Scripts/GFXRendererOptions.txt".
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/QorPtr.h"
#include "xbase/XString.h"

namespace Script
{
class Datum;
}

namespace GFXRendererOptions
{
// What the card probe reports: the two driver strings (empty when the driver
// gave none) and the primary screen's size (0 where unknown).
struct CardProbe
{
    XString strVendor;
    XString strRenderer;
    int32_t nScreenWidth = 0;
    int32_t nScreenHeight = 0;
    // A program limit of the card falls short of the minimum.
    bool bBelowMinimum = false;
};

// Reads the card and the screen; the program probes through a hidden window,
// tests hand in what they like.
typedef void (*CardProbeFunction)(CardProbe* pProbe);

class RendererOptions : public QorAutoObject
{
public:
    static const char* const kTablePath;

    RendererOptions() = default;

    // Probes the card (the installed probe function), goes full screen at
    // the screen's size and applies the table; whether a card matched.
    bool Detect();
    // Reads the table and applies the first matching card entry.
    void Load();
    // Applies the first matching card entry of an already loaded table.
    void Apply(const Script::Datum* pTable);

    XString GetVendor() const { return m_strVendor; }
    XString GetRenderer() const { return m_strRenderer; }

    static void SetProbeFunction(CardProbeFunction pfnProbe);
    // Whether the renderer string names a renderer that draws on the
    // processor: Mesa's llvmpipe and softpipe, its older swrast, or
    // SwiftShader (whatever their versions and vector widths).
    static bool IsSoftwareRenderer(const char* pszRenderer);

    XString m_strVendor;
    XString m_strRenderer;
    bool m_bMatched = false;
    // A software renderer, or a card below the minimum: start-up picks the
    // cheapest of each video setting for it, unless the settings file sets
    // that setting.
    bool m_bSoftware = false;
    std::vector<XString> m_CompilerOptions;
    int32_t m_nWidth = 1024;
    int32_t m_nHeight = 768;
    int32_t m_nVSync = 1;
    bool m_bFullScreen = false;
    int32_t m_nAntiAlias = 1;
    // The screen the resolution rows are matched against.
    int32_t m_nScreenWidth = 0;
    int32_t m_nScreenHeight = 0;

private:
    void ApplyCard(const Script::Datum* pCard);
};
} // namespace GFXRendererOptions
