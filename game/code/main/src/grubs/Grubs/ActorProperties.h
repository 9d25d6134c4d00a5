// The properties through which actors and the scene director talk: a fixed
// block of plain values that every actor keeps in its simulated state.
// Others read and set it by four-character code through the actor's peek
// and poke; the owner drains the requests it acts on once per logical step
// (get-and-clear), so a poke always takes effect in the step after it was
// made, however many frames are drawn in between.
#pragma once

#include <cstdint>

#include "grubs/framework/Trackable.h"

struct ActorProperties
{
    // "Flag" bits.
    static constexpr uint32_t kFlag_Blink = 0x1;        // blinking allowed ("Blin")
    static constexpr uint32_t kFlag_Targeted = 0x2;     // "Targ"
    static constexpr uint32_t kFlag_Sick = 0x4;         // "Sick": poisoned
    static constexpr uint32_t kFlag_Hold = 0x40;        // hold the acting pose (cleared when read)
    static constexpr uint32_t kFlag_KnockedOut = 0x200; // "KOut"
    static constexpr uint32_t kFlag_Trinket1 = 0x400;   // "Trn1"
    static constexpr uint32_t kFlag_Trinket2 = 0x800;   // "Trn2"
    static constexpr uint32_t kFlag_Threat = 0x1000;    // "Thre": the actor answers "Type" 6
    static constexpr int32_t kType_Threat = 6;
    // A handle field with no request pending; the clear handle (the
    // invalid one) asks for "none".
    static constexpr uint32_t kHandleUnchanged = 0xFFFFFFFFu;
    static constexpr uint32_t kNoToken = 0xFFFFFFFFu;

    int32_t Unit;
    int32_t Team;
    int32_t Type;
    uint32_t Focu; // handle value
    uint32_t Gest;
    uint32_t Name; // dictionary tokens
    uint32_t Spee;
    uint32_t FVSp; // keeps the block's layout: the "FVSp" code answers Spee
    uint32_t Reso;
    uint32_t Part;
    uint32_t Atta;
    uint32_t Emot;
    uint32_t Anim;
    float VLoo[3];
    float VGes[3];
    float LDir[3];
    float Stop;
    float PBln;
    float IZon;
    float Coyn;
    float Neck;
    float NBln;
    int32_t Heal;
    uint32_t Flag;
    int32_t Scen;
    int32_t Alli;

    // The construction values.
    void Reset();

    // Whether the code names a field (or a "Flag" bit) of the block.
    static bool IsKnown(uint32_t uCode);
    // Answers a peek of a field; false for a code the block does not hold.
    bool Get(uint32_t uCode, TrackableValue& rValue) const;
    // Takes a poke; false for a code the block does not hold. Values of a
    // kind the field does not have are converted (numbers) or reported.
    bool Set(uint32_t uCode, TrackableValue& rValue);
    // Puts one field (or "Flag" bit) back to its construction value.
    bool Clear(uint32_t uCode);

    // Get-and-clear reads of the owner.
    uint32_t TakeToken(uint32_t& rField)
    {
        const uint32_t u = rField;
        rField = kNoToken;
        return u;
    }
    // True when a handle request was pending; *pHandle gets it.
    static bool TakeHandle(uint32_t& rField, TrackableHandle* pHandle)
    {
        if (rField == kHandleUnchanged)
            return false;
        *pHandle = TrackableHandle(rField);
        rField = kHandleUnchanged;
        return true;
    }
};
static_assert(sizeof(ActorProperties) == 128, "the actor properties block of the pose state");
