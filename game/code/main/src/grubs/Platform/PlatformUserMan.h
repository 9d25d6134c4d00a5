// The user manager's platform side in a game that runs the bridge: its
// pages come from the matron's factory and inbox, go out through the
// portal, and its gamers are the portal's. Installed by the unit's module
// "PlatformUserMan" and removed with it.
#pragma once

class UserManPlatform;

namespace Platform
{
UserManPlatform* GetUserManPlatform();
} // namespace Platform
