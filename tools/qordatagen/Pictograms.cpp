// The weapon panel's pictograms ("Pictograms.txt"): every item of the
// equipment table with an icon number gets its picture in the cell of that
// number of one square picture of 8 x 8 cells, which the panel's icon
// shader samples. The symbols come from the colour emoji font and the
// interface icon font, rasterised through FreeType as the text font is;
// where neither has a fitting symbol the picture is a drawing of our own.
// The fonts' licences are shipped in the data root beside the text font's.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "grubs/Gui/GadgetButton.h"
#include "grubs/framework/EquipEnum.h"
#include "qordatagen/DataGen.h"
#include "qordatagen/Pictures.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xmath/XColor.h"

using Script::Datum;

namespace DataGen
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// The keys of an entry that are not layers: a pictogram's, a scene's and
// the mesh's its picture is drawn on.
bool IsPictureKey(const std::string& strKey)
{
    static const std::set<std::string> s_Keys = {"Colour", "Width",   "Height", "PictureWidth", "PictureHeight",
                                                 "Picture", "Sky",    "Horizon", "Soil",        "Grass",
                                                 "Sea",    "Land",    "Clip",   "ClipLength",   "Slide",
                                                 "StillClips", "Measured", "Border", "Z", "Text", "Top", "Bottom",
                                                 "Rim", "Shadow"};
    return s_Keys.count(strKey) != 0;
}

// The drawings of our own, in a cell of side s (the shapes fill about the
// middle 80%).
bool DrawShape(Picture* p, const std::string& strName, double s)
{
    const Rgbaf steel = Rgb(150, 158, 170), dark = Rgb(62, 66, 74), wood = Rgb(150, 96, 48), olive = Rgb(96, 120, 52);
    const Rgbaf oliveDark = Rgb(58, 78, 30), brass = Rgb(214, 170, 60), red = Rgb(214, 52, 40);
    const auto P = [s](double x, double y) { return Point{x * s, y * s}; };
    if (strName == "Launcher")
    {
        // A tube over the shoulder, its mouth up and right, with a grip.
        FillSegment(p, P(0.14, 0.82), P(0.78, 0.3), 0.2 * s, Rgb(84, 112, 70));
        FillSegment(p, P(0.64, 0.41), P(0.8, 0.28), 0.25 * s, Rgb(60, 82, 50));
        FillSegment(p, P(0.12, 0.84), P(0.22, 0.76), 0.25 * s, Rgb(60, 82, 50));
        FillSegment(p, P(0.44, 0.6), P(0.5, 0.76), 0.09 * s, dark);
        return true;
    }
    if (strName == "Grenade")
    {
        // A ribbed egg with its lever and ring.
        FillEllipse(p, 0.5 * s, 0.58 * s, 0.27 * s, 0.31 * s, olive);
        for (double y : {0.45, 0.58, 0.71})
            FillBox(p, 0.5 * s, y * s, 0.52 * s, 0.035 * s, 0.0, oliveDark);
        FillBox(p, 0.5 * s, 0.58 * s, 0.035 * s, 0.6 * s, 0.0, oliveDark);
        FillBox(p, 0.5 * s, 0.24 * s, 0.2 * s, 0.1 * s, 0.0, steel);
        FillSegment(p, P(0.56, 0.22), P(0.74, 0.44), 0.06 * s, steel);
        for (int i = 0; i < 16; ++i)
        {
            const double a0 = 2.0 * kPi * i / 16.0, a1 = 2.0 * kPi * (i + 1) / 16.0;
            FillSegment(p, P(0.34 + 0.07 * std::cos(a0), 0.2 + 0.07 * std::sin(a0)),
                        P(0.34 + 0.07 * std::cos(a1), 0.2 + 0.07 * std::sin(a1)), 0.03 * s, brass);
        }
        return true;
    }
    if (strName == "Mine")
    {
        // A low dome on a plate, a red light on top, spikes round it.
        for (int i = 0; i < 5; ++i)
        {
            const double a = kPi * (0.1 + 0.2 * i) + kPi;
            FillSegment(p, P(0.5, 0.62), P(0.5 + 0.36 * std::cos(a), 0.62 + 0.36 * std::sin(a)), 0.06 * s, dark);
        }
        FillBox(p, 0.5 * s, 0.72 * s, 0.78 * s, 0.1 * s, 0.0, dark);
        FillEllipse(p, 0.5 * s, 0.66 * s, 0.3 * s, 0.2 * s, Rgb(110, 116, 96));
        FillBox(p, 0.5 * s, 0.76 * s, 0.62 * s, 0.06 * s, 0.0, Rgb(80, 84, 70));
        FillEllipse(p, 0.5 * s, 0.47 * s, 0.07 * s, 0.07 * s, red);
        return true;
    }
    if (strName == "Shotgun")
    {
        // Two long barrels over a wooden stock, pointing right.
        FillBox(p, 0.58 * s, 0.4 * s, 0.64 * s, 0.07 * s, -0.35, steel);
        FillBox(p, 0.6 * s, 0.46 * s, 0.62 * s, 0.07 * s, -0.35, Rgb(120, 126, 138));
        FillPolygon(p, {P(0.08, 0.8), P(0.3, 0.58), P(0.38, 0.64), P(0.22, 0.88)}, wood);
        FillBox(p, 0.34 * s, 0.62 * s, 0.16 * s, 0.12 * s, -0.35, Rgb(120, 74, 36));
        FillSegment(p, P(0.38, 0.7), P(0.42, 0.78), 0.05 * s, dark);
        return true;
    }
    if (strName == "MachinePistol")
    {
        // A short gun with a long magazine, pointing right.
        FillBox(p, 0.5 * s, 0.38 * s, 0.64 * s, 0.14 * s, 0.0, dark);
        FillBox(p, 0.84 * s, 0.37 * s, 0.1 * s, 0.06 * s, 0.0, steel);
        FillPolygon(p, {P(0.22, 0.42), P(0.36, 0.42), P(0.32, 0.72), P(0.18, 0.72)}, Rgb(80, 70, 60));
        FillBox(p, 0.52 * s, 0.6 * s, 0.1 * s, 0.38 * s, 0.12, Rgb(90, 96, 104));
        FillBox(p, 0.5 * s, 0.33 * s, 0.5 * s, 0.03 * s, 0.0, steel);
        return true;
    }
    if (strName == "Nozzle")
    {
        // A tank on the back and a nozzle pointing right.
        FillEllipse(p, 0.24 * s, 0.6 * s, 0.13 * s, 0.22 * s, red);
        FillBox(p, 0.24 * s, 0.36 * s, 0.08 * s, 0.06 * s, 0.0, steel);
        FillSegment(p, P(0.3, 0.68), P(0.62, 0.58), 0.09 * s, dark);
        FillSegment(p, P(0.52, 0.6), P(0.74, 0.52), 0.07 * s, steel);
        return true;
    }
    if (strName == "Girder")
    {
        // A red steel beam laid aslant, its web crossed.
        const Rgbaf girder = Rgb(200, 70, 44), girderDark = Rgb(130, 40, 26);
        FillBox(p, 0.5 * s, 0.5 * s, 0.9 * s, 0.3 * s, -0.4, girderDark);
        FillBox(p, 0.5 * s, 0.5 * s, 0.9 * s, 0.22 * s, -0.4, girder);
        const double c = std::cos(-0.4), sn = std::sin(-0.4);
        for (int i = 0; i < 4; ++i)
        {
            const double u0 = -0.36 + 0.18 * i, u1 = u0 + 0.18;
            const auto At = [&](double u, double v) { return P(0.5 + u * c - v * sn, 0.5 + u * sn + v * c); };
            FillSegment(p, At(u0, -0.08), At(u1, 0.08), 0.035 * s, girderDark);
            FillSegment(p, At(u0, 0.08), At(u1, -0.08), 0.035 * s, girderDark);
        }
        return true;
    }
    return false;
}

// One pictogram in a picture of side nCell: its layers in order, then the
// dark rim.
bool DrawPictogram(Context& context, const Datum* pEntry, int32_t nCell, Picture* pOut)
{
    *pOut = Picture(nCell, nCell);
    if (!DrawLayers(context, pEntry, "the pictogram", nCell, nCell, pOut))
        return false;
    AddOutline(pOut, nCell / 32.0, Rgb(16, 18, 24, 230));
    return true;
}
} // namespace

bool DrawLayers(Context& context, const Datum* pEntry, const char* pszWhat, int32_t nWidth, int32_t nHeight,
                Picture* pOut)
{
    const char* pszName = TextOf(pEntry->GetValue().GetText());
    SymbolFonts& fonts = FontsOf(context);
    const double s = nHeight;
    for (int32_t i = 0; i < pEntry->GetCount(); ++i)
    {
        const Datum* pLayer = pEntry->GetChild(i);
        const std::string strKind = TextOf(pLayer->GetName().GetText());
        const std::string strValue = TextOf(pLayer->GetValue().GetText());
        float fSize = 0.78f, fX = 0.0f, fY = 0.0f;
        XColor4ub colour = {255, 255, 255, 255};
        const bool bPlaced = pLayer->Find("Size") || pLayer->Find("X") || pLayer->Find("Y");
        Script::ToNumber(pLayer, "?Size", &fSize);
        Script::ToNumber(pLayer, "?X", &fX);
        Script::ToNumber(pLayer, "?Y", &fY);
        if ((strKind == "Emoji" || strKind == "Icon" || strKind == "Shape") && pLayer->Find("Colour") &&
            XFAILED(Script::ToColour(pLayer, "Colour", &colour)))
        {
            context.Error(std::string(pszWhat) + " " + pszName + " has an unusable colour");
            return false;
        }
        const double cx = 0.5 * nWidth + fX * nWidth, cy = (0.5 + fY) * s, size = fSize * s;
        std::string strError;
        if (strKind == "Shape")
        {
            // A shape fills a square cell: the whole picture's when it is
            // one and the layer is not placed, else one of the layer's size
            // about its centre.
            bool bDrawn = false;
            if (!bPlaced && nWidth == nHeight)
                bDrawn = DrawShape(pOut, strValue, s);
            else
            {
                const int32_t nSide = std::max(1, static_cast<int32_t>(std::lround(size)));
                Picture cell(nSide, nSide);
                bDrawn = DrawShape(&cell, strValue, nSide);
                pOut->Over(cell, static_cast<int32_t>(std::lround(cx - nSide / 2.0)),
                           static_cast<int32_t>(std::lround(cy - nSide / 2.0)));
            }
            if (!bDrawn)
            {
                context.Error(std::string(pszWhat) + " " + pszName + " names no known shape " + strValue);
                return false;
            }
        }
        else if (strKind == "Emoji" || strKind == "Icon")
        {
            char* pEnd = nullptr;
            const unsigned long uCode = std::strtoul(strValue.c_str(), &pEnd, 16);
            if (strValue.empty() || *pEnd || uCode == 0 || uCode > 0x10FFFF ||
                !fonts.Draw(pOut, strKind == "Emoji" ? SymbolFonts::kEmoji : SymbolFonts::kIcon,
                            static_cast<char32_t>(uCode), cx, cy, size,
                            {colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a / 255.0}, &strError))
            {
                context.Error(std::string(pszWhat) + " " + pszName + ": " +
                              (strError.empty() ? "no code point " + strValue : strError));
                return false;
            }
        }
        else if (!IsPictureKey(strKind))
        {
            context.Error(std::string(pszWhat) + " " + pszName + " has an unknown layer " + strKind);
            return false;
        }
    }
    return true;
}

bool PaintPanelIcons(Context& context, Picture* pOut)
{
    constexpr int32_t kCell = 64, kCells = 8;
    Datum* pList = context.LoadContent("Pictograms.txt");
    if (!pList)
        return false;
    *pOut = Picture(kCell * kCells, kCell * kCells);
    std::set<int32_t> drawn;
    bool bDone = true;
    uint32_t uCursor = 0;
    while (const Datum* pEntry = pList->FindNext("Pictogram", &uCursor))
    {
        const std::string strName = TextOf(pEntry->GetValue().GetText());
        int32_t nIcon = 0;
        if (strName != "Locked")
        {
            const int32_t nEquip = EquipEnum::GetEquipFromName(strName.c_str());
            const float fIcon = nEquip < kEquip_Max ? g_IconNumbers[nEquip] : kfNullIcon;
            nIcon = static_cast<int32_t>(fIcon);
            if (nEquip >= kEquip_Max || fIcon == kfNullIcon)
            {
                context.Error("Pictograms.txt: " + strName + " is no item of the panel");
                bDone = false;
                continue;
            }
        }
        if (!drawn.insert(nIcon).second)
        {
            context.Error("Pictograms.txt: the cell of " + strName + " is drawn twice");
            bDone = false;
            continue;
        }
        // Drawn twice the size and halved: the shapes' and rims' edges come
        // out smooth.
        Picture icon;
        if (!DrawPictogram(context, pEntry, 2 * kCell, &icon))
        {
            bDone = false;
            continue;
        }
        // A margin of two pixels keeps the panel's filtering off the
        // neighbouring cells.
        Picture cell = Resized(icon, kCell - 4, kCell - 4);
        pOut->Over(cell, (nIcon % kCells) * kCell + 2, (nIcon / kCells) * kCell + 2);
    }
    pList->Release();
    // Every item the panel shows must have its picture.
    for (int32_t e = 0; e < kEquip_Max; ++e)
        if (g_IconNumbers[e] != kfNullIcon && !drawn.count(static_cast<int32_t>(g_IconNumbers[e])))
        {
            context.Error(std::string("Pictograms.txt: the item ") + EquipEnum::GetEquipName(e) + " has no pictogram");
            bDone = false;
        }
    if (!drawn.count(0))
    {
        context.Error("Pictograms.txt: the padlock \"Locked\" is missing");
        bDone = false;
    }
    return bDone;
}

std::vector<std::string> SymbolFontLicencePaths()
{
    return {"NotoColorEmojiLicence.txt", "MaterialIconsLicence.txt"};
}

bool WriteSymbolFontLicences(Context& context)
{
    const Settings& settings = context.GetSettings();
    std::string strEmoji, strIcons, strApache;
    if (!context.ReadFile(settings.strEmojiLicencePath, &strEmoji) ||
        !context.ReadFile(settings.strIconLicencePath, &strIcons) ||
        !context.ReadFile(settings.strApacheLicencePath, &strApache))
        return false;
    // The icon font's copyright file names the Apache licence without its
    // text: the text follows it.
    return context.WriteText("NotoColorEmojiLicence.txt", strEmoji) &&
           context.WriteText("MaterialIconsLicence.txt", strIcons + "\n" + strApache);
}
} // namespace DataGen
