// The names the editor's menu screen must hold, in the editor's own
// tables: the sub-menus' rows (each sub-menu's container first, then the
// entry focused when it opens) and the list panels' items. The data build
// checks the layouts against them.
#pragma once

#include <cstdint>

namespace LandEditorMenuNames
{
inline constexpr uint32_t kNumSubMenus = 4;
inline constexpr uint32_t kNumPanels = 3;
inline constexpr uint32_t kMaxRowItems = 10;
inline constexpr uint32_t kPanelItems = 4;

// Rows end with null.
inline constexpr const char* kSubMenus[kNumSubMenus][kMaxRowItems] = {
    {"MainList", "Save", "Load", "Clear", "Random", "Test", nullptr},
    {"ConstructionList", "Theme", "Paint", "FillTool", "Line", "Water", "Mirror", "Cavern", "Indestructible", nullptr},
    {"ObjectsList", "ObjectsGrub", "ObjectsPhysics", "ObjectsMines", "ObjectsBarrels", "ObjectsMagnet", "ObjectsSentry",
     "ObjectsPlughole", nullptr},
    {"BoxBackground", "ArrowUp", "ArrowDown", "TextDescriptive", nullptr},
};
// Container, scroll box, up arrow, down arrow.
inline constexpr const char* kSubSubMenus[kNumPanels][kPanelItems] = {
    {"ThemeList", "ThemeScrollBox", "ThemeArrowUp", "ThemeArrowDown"},
    {"BrushList", "BrushScrollBox", "BrushArrowUp", "BrushArrowDown"},
    {"PhysicsList", "PhysicsScrollBox", "PhysicsArrowUp", "PhysicsArrowDown"},
};
inline constexpr const char* kBar[] = {"MainButton", "Construction", "Object", "DetailCam", "FreeCam",
                                       "Help",       "Undo",         "Redo",   "Back"};
// The entries whose child "TextValue" counts what is left to place, with
// the object tool's mode of each.
struct Counter
{
    const char* pszEntry;
    uint32_t uMode;
};
inline constexpr Counter kCounters[] = {{"ObjectsGrub", 6},    {"ObjectsPhysics", 3}, {"ObjectsMines", 0},
                                        {"ObjectsBarrels", 1}, {"ObjectsMagnet", 2},  {"ObjectsSentry", 4},
                                        {"ObjectsPlughole", 5}};
// The switches: the entry, its child "Image"'s pictures and its texts, on
// and off.
struct Toggle
{
    const char* pszEntry;
    const char* pszImageOn;
    const char* pszImageOff;
    const char* pszTextOn;
    const char* pszTextOff;
};
inline constexpr Toggle kToggles[] = {
    {"Mirror", "MirrorLand", "MirrorLandOff", "Gui.LandEd.MirrorOn", "Gui.LandEd.MirrorOff"},
    {"Indestructible", "PaintIndestructible", "PaintIndestructibleOff", "Gui.LandEd.IndestructibleOn",
     "Gui.LandEd.IndestructibleOff"},
    {"Cavern", "CavernLandscape_LandEd", "CavernLandscapeOff_LandEd", "Gui.LandEd.CavernOn", "Gui.LandEd.CavernOff"},
};
// The texts of the editor's dialogs.
inline constexpr const char* kDialogTexts[] = {
    "Gui.Common.Warning",      "Gui.Customisation.Accept.Prompt", "Gui.Common.Yes",          "Gui.Common.No",
    "Gui.Common.Cancel",       "Gui.LandEd.Erase.Title",          "Gui.LandEd.Confirm.Random", "Gui.LandEd.Confirm.Erase",
    "Gui.LandEd.ObjectWarning2"};
// The paged help text's pages.
inline constexpr int32_t kHelpPages = 2;
// The scenes of the editor's bundle, and the border's two forms.
inline constexpr const char* kBorderMesh = "FELandscapeConstructionBorder";
inline constexpr const char* kBaseMesh = "FELandscapeConstructionBase";
inline constexpr const char* kBorderForms[] = {"Island", "Cavern"};
} // namespace LandEditorMenuNames
