// Queued lines of text that slide in, stay for their display time and slide
// out: the running commentary (in a speech-bubble panel sized to its text)
// and the subtitles of cut scenes and scripts. Both keep four lines queued
// (a fifth drops the oldest), wrap a line into at most three, show a key
// without a translation as it is, and stay visible over replays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudSlide.h"
#include "grubs/Hud/HudViews.h"

// The ring of queued lines both elements keep.
class HudLineQueue
{
public:
    static constexpr uint32_t kSize = 4;
    struct Entry
    {
        std::string text;
        uint32_t uMs = 0;
        bool bAlternate = false;
    };
    // A push onto a full queue drops the oldest entry first.
    void Push(const std::string& text, uint32_t uMs, bool bAlternate);
    Entry Pop();
    void Clear() { m_uRead = m_uWrite, m_uCount = 0; }
    uint32_t Count() const { return m_uCount; }

private:
    Entry m_aEntries[kSize];
    uint32_t m_uRead = 0, m_uWrite = 0, m_uCount = 0;
};

// The words of a text broken into at most uMaxLines lines no wider than
// fWrapWidth (as measured), breaking at spaces, at newlines and at a
// backslash followed by "n"; the rest is dropped. Each word is measured once.
std::vector<std::string> HudWrapLines(std::string_view text, float fWrapWidth, uint32_t uMaxLines,
                                      float (*pfnMeasure)(std::string_view word, void* pContext), void* pContext);

class HudTextLines : public HudBase
{
public:
    static constexpr uint32_t kMaxLines = 3;

    ~HudTextLines() override;

    void Unload() override;
    void Show(bool bAnimate) override;
    void Hide(bool bAnimate) override;
    void Update(float fSeconds) override;

    // The line queued (clear first: what shows goes, at once without a
    // slide when clear at once). A display time of 0 takes the default.
    void AddLineTimed(const char* pszText, uint32_t uMs, bool bAlternate, bool bClearFirst, bool bClearAtOnce);
    void Clear(bool bAnimate);

    const HudSlide& GetSlide() const { return m_Slide; }
    uint32_t GetQueued() const { return m_Queue.Count(); }
    uint32_t GetLineCount() const { return m_uLines; }
    const std::vector<std::string>& GetLines() const { return m_Lines; }
    uint32_t GetDefaultMs() const { return m_uDefaultMs; }

protected:
    void LoadViews(const char* pszLayer, float fScale);
    void ReadSettings(const Script::Datum* pRoot, const char* pszShow, const char* pszHide, const char* pszFrames,
                      const char* pszTime);
    // The line spacing, the wrap width and the widest line's place.
    virtual float LineSpacing() const = 0;
    virtual float WrapWidth() const = 0;
    virtual void PlaceExtras(const XVector2f&, float) {}
    virtual void ShowExtras(bool) {}
    virtual bool DeadlinePassed(uint32_t uNow) const { return uNow >= m_uDeadline; }

    void LayOut(const HudLineQueue::Entry& entry);
    void Place();

    HudSlide m_Slide;
    HudLineQueue m_Queue;
    std::unique_ptr<HudTextView> m_apText[kMaxLines];
    std::vector<std::string> m_Lines;
    uint32_t m_uLines = 0;
    uint32_t m_uDeadline = 0;
    uint32_t m_uDefaultMs = 3000;
    float m_fLayoutOffset = 0.0f;
    float m_fWidest = 0.0f;
    bool m_bSnapNext = false;
    bool m_bAlternate = false;
};

class HudCommentary : public HudTextLines
{
public:
    static constexpr float kWrapWidth = 375.0f;
    static constexpr float kLineSpacing = 12.0f;

    void Load() override;
    void Unload() override;
    void LoadSettings(const Script::Datum* pRoot) override;

    // The bubble's poses on its clips "Width" and "Height" for the text laid
    // out: (widest + 8) / 100 and (12 x lines + 5) / 100.
    static float BubbleWidthPose(float fWidest) { return (fWidest + 8.0f) / 100.0f; }
    static float BubbleHeightPose(uint32_t uLines) { return (12.0f * float(uLines) + 5.0f) / 100.0f; }

protected:
    float LineSpacing() const override { return kLineSpacing; }
    float WrapWidth() const override { return kWrapWidth; }
    void PlaceExtras(const XVector2f& v, float fLayoutOffset) override;
    void ShowExtras(bool bShow) override;

private:
    std::unique_ptr<HudMeshView> m_pBubble;
};

class HudSubtitle : public HudTextLines
{
public:
    void Load() override;
    void LoadSettings(const Script::Datum* pRoot) override;

protected:
    // 11 units a line at the frame's 272 units of height.
    float LineSpacing() const override;
    // 0.9 of the frame's width.
    float WrapWidth() const override;
    bool DeadlinePassed(uint32_t uNow) const override { return uNow > m_uDeadline; }
};
