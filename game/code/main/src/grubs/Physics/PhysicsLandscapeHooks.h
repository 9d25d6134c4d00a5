// The physics' entries of the landscape service's hooks: the placement
// searches read and size the searching avatar, place it, refresh its
// broadphase entry and explore it with the location explorer through the
// running physics manager. The manager fills them in when it starts and
// puts the defaults back when it goes.
#pragma once

void PhysicsLandscape_InstallHooks();
// Puts back the defaults of the entries that are still the physics' own.
void PhysicsLandscape_RemoveHooks();
