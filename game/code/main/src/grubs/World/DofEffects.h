// The theme's depth-of-field screen effects as the effects manager keeps
// them: a base record and up to seven named variants, read from the
// theme's "Theme.Dof" block, which game code requests and withdraws by name
// ("Popup" over 15 steps). The requested variants are blended in and out
// one logical step at a time and the blend is written to the process-wide
// depth-of-field settings. The records and steppers form one fixed-layout
// block that is the head of the effects manager's snapshot record; the
// steppers' mirror stays outside it for network matches.
#pragma once

#include <cstdint>

namespace Script
{
class Datum;
}

class DofEffects
{
public:
    static constexpr uint32_t kMaxRecords = 8;
    static constexpr uint32_t kValues = 24;
    static constexpr uint32_t kLayerNameSize = 48;

    // Name (a dictionary id), then "SharpOffset", "DivScale", "DofVal",
    // "CamOff", and four each of "RearSaturation", "FrontSaturation",
    // "FBCRBC", "WaterColA", "WaterColB"; the layer switched off while the
    // variant is requested. Records after the first hold their difference
    // from the first.
    struct Record
    {
        uint32_t uName;
        float afValues[kValues];
        char szLayerName[kLayerNameSize];
    };
    static_assert(sizeof(Record) == 148, "a depth-of-field record");

    // Target step, current step, step count, request count.
    struct Stepper
    {
        uint8_t uTarget;
        uint8_t uCurrent;
        uint8_t uMax;
        uint8_t uCount;
    };
    static_assert(sizeof(Stepper) == 4, "a stepper");

    struct Block
    {
        Record aRecords[kMaxRecords];
        Stepper aSteppers[kMaxRecords];
        uint32_t uCount;
    };
    static_assert(sizeof(Block) == 1220, "the effects manager's depth-of-field block");

    // What switches a render layer; the default goes to the application's
    // render manager (its scene script's layer of that name).
    using LayerSwitch = void (*)(const char* pszLayer, bool bOn);
    static void SetLayerSwitch(LayerSwitch pfnSwitch);
    // Switches a render layer through the installed switch.
    static void SwitchRenderLayer(const char* pszLayer, bool bOn);

    DofEffects();

    // Reads the theme's block (at most 8 entries: more are reported and not
    // read), keeps the variants as differences, clears the steppers, writes
    // the base and sets SmokeAreaShow to 1.
    void Load(const Script::Datum* pDof);
    // Every record with the name.
    void AddRequest(const char* pszName, uint32_t uSteps);
    void WithdrawRequest(const char* pszName, uint32_t uSteps);
    // One logical step: moves each stepper towards its target and writes
    // the blend when a variant contributes.
    void Blend();
    // Switches the variants' layers on again, clears their steppers and
    // writes the base.
    void Shutdown();
    // After a snapshot: the steppers from the mirror when bFromMirror (a
    // network match), then the blend recomputed from them and written.
    void Recompute(bool bFromMirror);

    Block& GetBlock() { return m_Block; }
    const Block& GetBlock() const { return m_Block; }
    const Stepper& GetMirror(uint32_t i) const { return m_aMirror[i]; }
    // The values last written.
    const float* GetWritten() const { return m_afWritten; }

private:
    void Write(const float afValues[kValues]);
    void SwitchLayer(uint32_t i, bool bOn) const;

    Block m_Block;
    Stepper m_aMirror[kMaxRecords];
    float m_afWritten[kValues];
};
