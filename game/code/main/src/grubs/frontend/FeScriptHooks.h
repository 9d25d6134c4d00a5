// What the front end's scripted player asks of the screens: whether a
// screen is on top and settled, an item's state and text, and the focus
// put on an item before it is pressed (InputScript's GUI lines). The front
// end's unit installs them while it runs.
#pragma once

void FeInstallScriptHooks(bool bInstall);
