// Arrows at the screen's border pointing at objects of high camera interest
// outside the view (a payload in flight, an explosion), each with the
// distance to it on a small box, in the current team's colours. At most 8;
// nothing below the view is tracked. An object shows its arrow from its
// 13th frame outside, loses it at once on coming back into view, and one
// that stops being tracked is hidden at once and freed as its counter runs
// down.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudViews.h"
#include "grubs/framework/Trackable.h"
#include "xmath/XVector2.h"
#include "xmath/XVector3.h"

class HudTrackerArrows : public HudBase
{
public:
    static constexpr uint32_t kMaxEntries = 8;
    static constexpr int32_t kMinInterest = 4;

    // Where an arrow goes for an object at d from the view's centre in a
    // frame W × H with the arrow inset (aw, ah): the arrow's place, the
    // point of the border on the line to the object and the arrow's turn
    // about z.
    struct Place
    {
        XVector2f vArrow;
        XVector2f vEdge;
        float fRotation;
    };
    static Place PlaceFor(const XVector2f& d, float W, float H, const XVector2f& vArrowSize);

    ~HudTrackerArrows() override;

    void Load() override;
    void Unload() override;
    void LoadSettings(const Script::Datum* pRoot) override;
    void PostLoad() override;
    void Show(bool bAnimate) override;
    void Hide(bool bAnimate) override;
    void Update(float fSeconds) override;

    uint32_t GetCount() const { return m_nCount; }
    TrackableHandle GetHandle(uint32_t i) const { return m_aEntry[i].Handle; }
    int32_t GetFade(uint32_t i) const { return m_aEntry[i].nFade; }

protected:
    // The handles of the objects whose activity is of interest (the
    // activity manager's), in its table order.
    virtual void GetCandidates(std::vector<TrackableHandle>* pHandles);
    // The object's "Pos2"; false when it gives none.
    virtual bool ReadPosition(TrackableHandle h, XVector2f* pPos);
    // The world rectangle in view: (left, bottom) and (right, top); false
    // without a camera.
    virtual bool GetView(XVector2f* pMin, XVector2f* pMax);
    // The frame size (W, H) and an object's place in the frame.
    virtual bool GetFrame(float* pfWidth, float* pfHeight);
    virtual bool Project(const XVector2f& vWorld, XVector2f* pHud);

private:
    struct Entry
    {
        int32_t nFade = 0;
        TrackableHandle Handle;
        std::unique_ptr<HudMeshView> pArrow;
        int32_t nColour = -1;
        std::unique_ptr<HudTextView> pText;
    };
    void Reset();
    void HideEntry(uint32_t i);
    void HideBoxes();
    void RemoveEntry(uint32_t i);

    uint8_t m_bShownFlag = 0;
    XVector2f m_vArrowSize = {10.0f, 10.0f};
    uint32_t m_nCount = 0;
    Entry m_aEntry[kMaxEntries];
    std::unique_ptr<HudSpriteView> m_pBoxes;
    // Whether the set of boxes is drawn: only while an arrow shows.
    bool m_bBoxesShown = false;
    float m_fTextSize = 10.0f;
    XVector2f m_vTextOffset = {0.0f, 0.0f};
};
