// The screen factory: a screen's name to the code that makes its handler.
// The screen stack asks it whenever it pushes a screen; the handler's
// constructor has then made the screen's item. Screens whose handler class
// is not built yet make a plain handler until their creator is swapped in;
// a name only in the layout file makes a plain handler too.
//
// The same unit registers the front end's item classes with the GUI.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiGridItemImpl.h"

class FeBaseScreenHandler;

// The fixed argument a row passes its creator: a mode or kind (the
// campaign and match-creation screens) or a text (the campaign sets, the
// controls' device kind).
struct FeScreenArgument
{
    int32_t nValue = 0;
    const char* pszText = nullptr;
};
// Makes a handler (and so the screen's item) under the parent.
using FeScreenCreator = FeBaseScreenHandler* (*)(const Gui::Object& parent, Gui::Hash screenId,
                                                 const FeScreenArgument& argument);

// Registers the front end's item classes, then the screens.
void FeRegisterItemClasses();
void FeRegisterScreens();
// Empties the screen table and removes the item classes.
void FeUnregisterItemClasses();
// A new handler, or null (reported) when the screen exists nowhere.
FeBaseScreenHandler* FeCreateScreenHandler(const Gui::Object& parent, Gui::Hash screenId);
// Swaps the creator of a registered screen (the screens' issues do so as
// their classes arrive); false when the screen is not in the table.
bool FeSetScreenCreator(Gui::Hash screenId, FeScreenCreator pfnCreator);
FeScreenCreator FeFindScreenCreator(Gui::Hash screenId);
// Libraries above the front end (the match set-up screens) swap in their
// creators through an installer: the table is refilled whenever the item
// classes register, after the front end's own creators, so an installer
// runs every time. Adding one twice keeps one.
using FeScreenInstaller = void (*)();
void FeAddScreenInstaller(FeScreenInstaller pfnInstall);
void FeRemoveScreenInstaller(FeScreenInstaller pfnInstall);
// Runs the installers in the order they were added.
void FeRunScreenInstallers();
// The row's argument (null when the screen is not in the table).
const FeScreenArgument* FeFindScreenArgument(Gui::Hash screenId);
// A plain handler (the creator of the rows whose class is not built).
FeBaseScreenHandler* FeCreatePlainHandler(const Gui::Object& parent, Gui::Hash screenId,
                                          const FeScreenArgument& argument);
uint32_t FeGetScreenCount();
// The screen names of the table, in registration order (52).
const char* const* FeGetScreenNames(uint32_t* puCount);
