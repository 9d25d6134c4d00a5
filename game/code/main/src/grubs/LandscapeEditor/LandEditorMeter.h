// The editor's gauge on its heads-up display: in its water state the share
// of the water drops still free, in its land state how full the collision
// map's span nodes are ("Gui.LandEd.Complexity", green up to three
// quarters, then turning orange-red). One meter at a time; the shown value
// eases towards the target each frame.
#pragma once

#include <cstdint>
#include <memory>

class HudMeshView;
class HudTextView;

class LandEditorMeter
{
public:
    enum State : int32_t
    {
        kState_Water = 0,
        kState_Land = 1,
        kState_None = 2,
    };
    // The share of the meter's height the bar may fill (the border's frame
    // takes the rest).
    static constexpr float kInnerHeight = 0.96484375f;
    // The land state's value: span nodes in use over this many.
    static constexpr float kLandNodes = 62456.0f;

    LandEditorMeter(float x, float y, float fWidth, float fHeight);
    ~LandEditorMeter();
    LandEditorMeter(const LandEditorMeter&) = delete;
    LandEditorMeter& operator=(const LandEditorMeter&) = delete;
    static LandEditorMeter* GetInstance() { return c_pTheInstance; }

    // Makes the back, the state's bar, the border and (land) the label;
    // the gauge starts still at the value it shows.
    void SetState(int32_t nState);
    int32_t GetState() const { return m_nState; }
    // Releases the four display objects (the meter is hidden).
    void Release();
    // The target, clamped to 0..1.
    void SetValue(float fValue);
    float GetTarget() const { return m_fTarget; }
    float GetValue() const { return m_fValue; }
    // One frame: the value eases towards the target and the bar follows.
    void Update();

    // The land state's value of a node count.
    static float LandValue(uint32_t uNodes);
    // The bar's colour in the land state for a value (0xAARRGGBB).
    static uint32_t LandColour(float fValue);
    // Where the bar stands: its left, top, width and height on the
    // display, and its texture window (start and height).
    struct BarRect
    {
        float x, y, w, h;
        float fWindowStart, fWindowHeight;
    };
    BarRect GetBarRect() const;
    bool IsShown() const { return m_pBorder != nullptr; }

private:
    static LandEditorMeter* c_pTheInstance;

    int32_t m_nState = kState_None;
    std::unique_ptr<HudMeshView> m_pBorder;
    std::unique_ptr<HudMeshView> m_pBack;
    std::unique_ptr<HudMeshView> m_pBar;
    std::unique_ptr<HudTextView> m_pLabel;
    float m_fX;
    float m_fY;
    float m_fWidth;
    float m_fHeight;
    float m_fValue = 0.0f;
    float m_fTarget = 1.0f;
};
