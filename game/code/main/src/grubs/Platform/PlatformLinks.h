// The bridge's links into the game's parts below it that reach the
// platform through seams: the user manager's pages and gamers (from the
// matron's factory and inbox, out through the portal, the portal's
// gamers) and the text fields' invite check. The unit's module
// "PlatformLinks" installs them and removes them again.
#pragma once

class UserManPlatform;

namespace Platform
{
UserManPlatform* GetUserManPlatform();
void InstallLinks();
void RemoveLinks();
} // namespace Platform
