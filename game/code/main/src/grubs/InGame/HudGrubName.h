// The labels under every grub in play: a tilted box with the grub's name,
// a second with its health counting towards the current value, and a small
// panel with its class. The player cycles four display behaviours (all
// three; name and health; health only; nothing). The labels fade out while
// the camera is far away, and the name of a grub whose turn begins pulses.
//
// Also the bouncing arrow in the current team's colour over the grub whose
// turn it is, standing on the label height the names leave in the UI
// settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudGrubScreenData.h"
#include "grubs/Hud/HudPulser.h"
#include "grubs/Hud/HudSlide.h"
#include "grubs/Hud/HudViews.h"

class HudGrubName : public HudSlidingElement
{
public:
    static constexpr uint32_t kSlots = HudGrubScreenData::kSlots;
    static constexpr uint8_t kFadeFrames = 15;
    // Beyond this camera distance the labels fade away.
    static constexpr float kFadeDistance = 600.0f;
    // A health that is not shown.
    static constexpr int32_t kNoHealth = 1023;
    // The boxes' colours (0xAARRGGBB without alpha) for a settled grub and
    // any other: both dark, so that every team's light-to-dark lettering
    // stands out from them (a mid blue box hid the blue team's names).
    static constexpr uint32_t kSettledBox = 0x00142850u;
    static constexpr uint32_t kMovingBox = 0x002E2828u;

    using HudSlidingElement::HudSlidingElement;
    ~HudGrubName() override;

    void Load() override;
    void Unload() override;
    void LoadSettings(const Script::Datum* pRoot) override;
    void Update(float fSeconds) override;
    void Refresh() override;
    // The grub's labels shown (its name and health) or put away.
    void NotifyGrubOn(uint32_t uGrub) override;
    void NotifyGrubOff(uint32_t uGrub) override;
    void OnGrubAtExit(uint32_t uGrub) override;

    // 0 all, 1 name and health, 2 health, 3 nothing, then 0 again.
    void CycleDisplayBehaviour();
    int32_t GetDisplayBehaviour() const { return m_Behaviour; }
    // The grub's name pulses until the seconds have passed.
    void PulseGrubName(uint32_t uGrub, float fSeconds);
    void RebuildNameTexts();
    void RebuildStatusTexts();
    void RebuildClassPanels();

    // One step of a displayed value towards the value: by |difference| /
    // 100 + 1, never past it.
    static int32_t StepHealth(int32_t nShown, int32_t nValue);

    // A grub's plate (its name, health and class boxes together) as it
    // would stand over its grub, in HUD units (y up), and the lift that
    // keeps it clear of the others.
    struct Plate
    {
        bool bShown = false;
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    };
    // The gap kept between plates stacked one over another.
    static constexpr float kPlateGap = 1.0f;
    // Lifts the plates that would hide one another so that every name and
    // health reads: each plate in turn, lowest first (then leftmost, then
    // by grub), goes up just above every plate already placed that it
    // would overlap, the turn's grub's last, so that the bouncing arrow
    // over it stands above the stack. Plates stay over their grubs'
    // columns; a plate clear of the others keeps its place. Depends only
    // on the plates given, so a frame's picture follows from the frame's
    // grubs alone.
    // With ranks (kNoRank: none), the plates that had one keep their order
    // among themselves, which the last frame's stack gave them, and take
    // the places of the stack order the ranked plates would have had; the
    // others come in by the order above.
    static constexpr uint8_t kNoRank = 0xFF;
    static void StackPlates(const Plate* pPlates, uint32_t uCount, int32_t nCurrent, float* pfLifts,
                            const uint8_t* pauRanks = nullptr, uint8_t* pauOrder = nullptr);

    // The room kept between a plate and the window's edge.
    static constexpr float kEdgeMargin = 2.0f;
    // How often the plates are stacked again after a lift took one into an
    // aim mark and it moved aside.
    static constexpr int kArrangeRounds = 4;
    // Where every plate stands, as a move from its place over its grub:
    // 1. a plate that shows in part inside the frame (vFrame wide and high,
    //    y up; a size of 0 has no edges) is moved in whole, kEdgeMargin clear
    //    of each edge, as a label kept on the screen is: a name is never
    //    cut (a plate wholly outside stays out, with its grub);
    // 2. a plate that an aim mark (the power bar, the reticle) would cross
    //    moves sideways just clear of it, to the nearer side that keeps it
    //    inside the frame, so that it reads while the player aims and
    //    charges;
    // 3. the plates are stacked (StackPlates); a plate a lift took into a
    //    mark moves aside and the stack is made again, a few rounds at most;
    // 4. the plates the stack lifted past the frame's top come down inside,
    //    the highest first, each below every plate already brought down
    //    that it would overlap, so that a stack at the top stays a stack.
    // Depends only on what is given, and on the memory when one is given:
    // what the last frame's arrangement chose, so that as the grubs move a
    // plate keeps its side of a mark and its place in a stack for as long
    // as they still do (no plate jumps from one side or level to the other
    // and back as two grubs pass each other), and moves only when it must.
    // A new turn (another current grub) starts the memory afresh.
    struct PlateMemory
    {
        int32_t nCurrent = -1;
        // The side of the marks each plate stood on: -1 left, 1 right, 0
        // none.
        int8_t anSide[HudGrubScreenData::kSlots] = {};
        // Each plate's place in the last stack order (kNoRank: not shown).
        uint8_t auRank[HudGrubScreenData::kSlots];
        PlateMemory() { Forget(-1); }
        void Forget(int32_t nNewCurrent)
        {
            nCurrent = nNewCurrent;
            for (uint32_t i = 0; i < HudGrubScreenData::kSlots; ++i)
                anSide[i] = 0, auRank[i] = kNoRank;
        }
    };
    static void ArrangePlates(const Plate* pPlates, uint32_t uCount, int32_t nCurrent, const XVector2f& vFrame,
                              const HudGrubScreenData::AimMark* pMarks, uint32_t uMarks, XVector2f* pvMoves,
                              PlateMemory* pMemory = nullptr);
    float GetLift(uint32_t uGrub) const { return uGrub < kSlots ? m_aSlots[uGrub].fLift : 0.0f; }
    float GetShift(uint32_t uGrub) const { return uGrub < kSlots ? m_aSlots[uGrub].fShift : 0.0f; }

    int32_t GetShownHealth(uint32_t uGrub) const { return uGrub < kSlots ? m_aSlots[uGrub].nShown : 0; }
    float GetTilt(uint32_t uGrub) const { return uGrub < kSlots ? m_aSlots[uGrub].fTilt : 0.0f; }
    const HudSlide& GetFade() const { return m_Fade; }
    const HudSlide& GetNameCounter(uint32_t uGrub) const { return m_aSlots[uGrub < kSlots ? uGrub : 0].Name; }

private:
    struct Slot
    {
        std::unique_ptr<HudSpriteView> pNameBox;
        std::unique_ptr<HudSpriteView> pStatusBox;
        std::unique_ptr<HudTextView> apName[2];
        std::unique_ptr<HudTextView> apStatus[2];
        std::unique_ptr<HudMeshView> pClass;
        int32_t nClassNumber = -1;
        int32_t nClassColour = -1;
        // Top and bottom of each layer: name 0 and 1, status 0 and 1.
        uint32_t auTop[4] = {};
        uint32_t auBottom[4] = {};
        int32_t nShown = 0;
        int32_t nHealth = 0;
        uint8_t StatusAlpha = 0;
        uint8_t NameAlpha = 255;
        HudSlide Name;
        HudSlide Status;
        HudPulser Pulser;
        float fTilt = 0.0f;
        // The second text layer's offset along the tilt: 2 × (sin, 0, cos).
        XVector3f vLayerOffset = {0.0f, 0.0f, 2.0f};
        std::string strStatus;
        // The number strStatus was made from.
        int32_t nStatusNumber = kNoHealth;
        bool bNameDrawn = true;
        bool bStatusDrawn = true;
        // Where the name box, class panel and status box were last put.
        float fNameY = 0.0f;
        float fClassY = 0.0f;
        float fStatusY = 0.0f;
        // This frame's places before the plates are stacked (whether the
        // name and the health are drawn, and where), the name box's half
        // width, and the lift the stacking gave the plate.
        bool bNamePlaced = false;
        bool bStatusPlaced = false;
        XVector3f vNamePos = {0.0f, 0.0f, 0.0f};
        XVector3f vStatusPos = {0.0f, 0.0f, 0.0f};
        float fNameHalfWidth = 0.0f;
        float fLift = 0.0f;
        // The sideways move that keeps the plate inside the window and
        // clear of the aim's marks.
        float fShift = 0.0f;
    };

    // Arranges this frame's plates and puts every drawn box, text and class
    // panel at its place plus its plate's move.
    void PlacePlates();

    void HideName(Slot& rSlot);
    void HideStatus(Slot& rSlot);
    bool IsAlive(uint32_t i, int32_t nHealth) const;
    float FadeRatio() const { return m_Fade.Progress(); }

    HudSlide m_Fade;
    XVector2f m_NameShow = {0.0f, 0.0f};
    XVector2f m_NameHide = {0.0f, 0.0f};
    Slot m_aSlots[kSlots];
    // What the last frame's plate arrangement chose.
    PlateMemory m_PlateMemory;
    XVector2f m_StatusSize = {1.0f, 1.0f};
    XVector2f m_StatusShow = {0.0f, 0.0f};
    XVector2f m_StatusHide = {0.0f, 0.0f};
    int32_t m_Behaviour = 1;
    uint32_t m_ExitBits = 0;
    int32_t m_nLastCurrent = -1;
};

class HudGrubArrow : public HudSlidingElement
{
public:
    static constexpr uint8_t kSlideFrames = 30;
    static constexpr float kGravityStep = 0.00075f;

    using HudSlidingElement::HudSlidingElement;
    ~HudGrubArrow() override;

    void Load() override;
    void Unload() override;
    void LoadSettings(const Script::Datum* pRoot) override;
    void Show(bool bAnimate) override;
    void Update(float fSeconds) override;

    float GetHeight() const { return m_fHeight; }
    float GetGravity() const { return m_fGravity; }
    float GetVelocity() const { return m_fVelocity; }
    float GetBounceSpeed() const { return m_fBounceSpeed; }

private:
    std::unique_ptr<HudMeshView> m_pArrow;
    int32_t m_nTeamColour = -1;
    XVector2f m_Size = {1.0f, 1.0f};
    float m_fBounceSpeed = 0.0f;
    float m_fVelocity = 0.0f;
    float m_fHeight = 0.0f;
    float m_fGravity = 0.5f;
    uint32_t m_uColourNum = 0;
    int32_t m_nTeamShown = -1;
};
