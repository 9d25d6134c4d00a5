/*
 * Routes a gadget's sounds and its questions about the world to the managers, and falls back on
 * the gadget hooks where the physics table or the landscape has no answer. Sounds go to the sound
 * manager first and then to the strike hooks' listener.
 */
#include "grubs/Gadgets/StrikeSeams.h"

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetPhysics.h"
#include "grubs/World/SoundMan.h"
#include "landscape/BaseLandscape.h"

bool StrikeSeams::IsTurnInterrupted() { return GetStrikeHooks().IsTurnInterrupted(); }

void StrikeSeams::PlaySound(const char* pszPath)
{
    if (IsSimulating())
        return;
    SoundMan::PlaySound(pszPath);
    GetStrikeHooks().OnSoundPlayed(pszPath, 0.0f, 0.0f);
}

void StrikeSeams::PlaySoundAt(const char* pszPath, float x, float y)
{
    if (IsSimulating())
        return;
    const char* apszNames[1] = {""};
    const float afValues[1] = {0.0f};
    SoundMan::PlaySoundAtWithParams(pszPath, x, y, 0, apszNames, afValues);
    GetStrikeHooks().OnSoundPlayed(pszPath, x, y);
}

void StrikeSeams::GetAvatarPosition(uint16_t Index, uint32_t Key, float* pX, float* pY)
{
    // The fallback passes on the slot alone, without the key.
    if (!GadgetPhysics::GetPosition(Index, Key, pX, pY))
        GetGadgetHooks().GetAvatarPosition(Index, pX, pY);
}

void StrikeSeams::GetWorldSize(float* pWidth, float* pHeight)
{
    if (const BaseLandscape* pLand = BaseLandscape::GetInstance())
    {
        *pWidth = pLand->GetWorldWidth();
        *pHeight = pLand->GetWorldHeight();
        return;
    }
    *pWidth = *pHeight = 0.0f;
    // The outputs are zeroed first, so hooks that write nothing leave a size of 0 by 0.
    GetGadgetHooks().GetLandscapeSize(pWidth, pHeight);
}
