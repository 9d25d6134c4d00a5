// Up to five speech bubbles anchored to a world or screen point, with
// wrapped text (at most 12 lines) and a stem pointing at the anchor; kept
// on screen when asked (pushed off the margins, flipped to the other side
// when the anchor would end up inside). They fade in and out together with
// the component; each plays its own opening and closing clips.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudViews.h"
#include "xmath/XVector2.h"

class HudSpeechBubbles : public HudBase
{
public:
    static constexpr uint32_t kMaxNumBubbles = 5;
    static constexpr uint32_t kMaxLines = 12;
    enum eFlag : uint32_t
    {
        kFlag_WorldAnchor = 1,
        kFlag_ScreenAnchor = 2,
        kFlag_KeepOnScreen = 4,
        kFlag_Stem = 8,
    };
    enum eSide : uint32_t
    {
        kSide_Above,
        kSide_Below,
        kSide_Left,
        kSide_Right,
    };
    enum eState : uint8_t
    {
        kState_Free,
        kState_Opening,
        kState_Open,
        kState_Closing,
    };

    // One bubble's placement on a W × H screen (y up) from its anchor, its
    // text box w0 × h0 and the stem's extent t.
    struct Placement
    {
        uint32_t uSide = kSide_Above;
        float x0 = 0.0f, y0 = 0.0f, q = 0.0f, r = 0.0f;
        XVector2f vMesh = {0.0f, 0.0f};
        float fArrowRotate = 0.0f, fArrowScale = 0.0f, fArrowSidePosition = 0.0f;
    };
    static Placement Place(const XVector2f& vAnchor, float w0, float h0, float t, float W, float H, uint32_t uSide,
                           bool bKeepOnScreen);

    // Text is white; from a "<" to the next ">" (both included) it stands
    // out in the highlight colour.
    static constexpr uint32_t kTextColour = 0xFFFFFFFFu;
    static constexpr uint32_t kHighlightColour = 0xFFFF5922u;
    // The colour of each character of a wrapped line (UTF-8), the highlight
    // carried over from the line before through *pbInside; false when the
    // whole line is plain text.
    static bool LineColours(const std::string& line, bool* pbInside, std::vector<uint32_t>* pColours);

    ~HudSpeechBubbles() override;

    void Load() override;
    void Unload() override;
    void LoadSettings(const Script::Datum* pRoot) override;
    void Show(bool bAnimate) override;
    void Hide(bool bAnimate) override;
    void Update(float fSeconds) override;

    // The bubble's id, or -1 when all five are in use.
    int32_t ShowBubble(const char* pszTextId, float x, float y, uint32_t uFlags, uint32_t uSide, float fMaxWidth);
    void HideBubble(uint32_t uId);
    // Every bubble free at once, its mesh and lines off the screen.
    void Reset();

    uint8_t GetState(uint32_t uId) const
    {
        return uId < kMaxNumBubbles ? m_aBubbles[uId].uState : uint8_t(kState_Free);
    }
    const std::vector<std::string>& GetLines(uint32_t uId) const { return m_aBubbles[uId].lines; }
    uint32_t GetSide(uint32_t uId) const { return m_aBubbles[uId].uPlacedSide; }

private:
    struct Bubble
    {
        std::unique_ptr<HudMeshView> pMesh;
        std::unique_ptr<HudTextView> apLines[kMaxLines];
        std::vector<std::string> lines;
        XVector2f vAnchor = {0.0f, 0.0f};
        uint32_t uFlags = 0;
        uint32_t uSide = kSide_Above;
        uint32_t uPlacedSide = kSide_Above;
        float fMaxWidth = 0.0f;
        float fWidth = 0.0f, fHeight = 0.0f;
        uint8_t uState = kState_Free;
        uint32_t uDeadline = 0;
    };
    void PlaceBubble(Bubble& rBubble, uint32_t uIndex);
    void SetBubbleShown(Bubble& rBubble, bool bShown);
    float LineHeight() const { return m_fTextSize + 2.0f; }
    void ScreenSize(float* pfW, float* pfH) const;

    Bubble m_aBubbles[kMaxNumBubbles];
    float m_fTextSize = 12.0f, m_fBorderWidth = 15.0f, m_fBorderHeight = 5.0f, m_fStemScale = 1.0f;
    float m_fStem = 20.0f;
    int32_t m_nLast = -1;
    uint8_t m_uRampFrames = 100, m_uRampTarget = 0, m_uRampCurrent = 0;
};
