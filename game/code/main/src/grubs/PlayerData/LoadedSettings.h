// The settings of a gamer's save data reaching the subsystems that use
// them, each time his "MainData" has been read: the volumes, his user
// schemes, his stable, his progress locks, his control bindings (adapted to
// his game pad) and his mouse sensitivity. Main thread only.
#pragma once

#include <cstdint>

namespace Script
{
class Datum;
}
namespace XPlatform
{
class Gamer;
}
class InputBinder;
struct UserDataToken;

namespace LoadedSettings
{
// Applies the gamer's loaded settings, in the order the subsystems expect.
void Apply(const XPlatform::Gamer& gamer);
// The same for a gamer code, the cache token of his stable, his local
// player (kMaxPeeps or more: none, so no schemes or bindings of his are
// touched), that player's pad (negative: none, the saved sources stay) and
// top binder (null: none).
void ApplyTo(uint64_t uCode, const UserDataToken& token, uint32_t uPeep, int32_t nPad, InputBinder* pTopBinder);
// Rewrites the game pad sources of one binding tree: a "Get" whose
// "Source" contains the search text takes "GamePad<pad>" (a "Get" without
// "Source" is skipped), an "Xor" walks its children, a "Map" its input
// (child 4); any other mapper type is reported and stops the walk.
void RemapGamePad(Script::Datum* pNode, const char* pszSearch, uint32_t uPad);

// The sound manager lives above the player data: the game program
// installs where the volumes go (music, effects, narration, master); none
// drops them.
using VolumeSink = void (*)(float fMusic, float fEffects, float fNarration, float fMaster);
void SetVolumeSink(VolumeSink pfnSink);
// The front end's toys live above it too: the game program installs what
// hears of the GUI user of each loaded gamer (-1: none), so that the toy
// manager refreshes the uniform toys when that user changes; none: nothing.
using GuiUserSink = void (*)(int32_t nGuiUser);
void SetGuiUserSink(GuiUserSink pfnSink);
} // namespace LoadedSettings
