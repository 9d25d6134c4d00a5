// What a player waits for each frame: the game option "?TimeFrames" (a
// frame count) makes a scripted run, once it has played its turns, draw
// that many frames of the match through the real game loop at the game's
// 33 ms step, with the camera held on the round's start view, and time each
// one. Then, for where the time goes, a shorter series is drawn again with
// the render manager timing every pass; last, the engine demo's scene is
// drawn the same number of frames in the same window and context as the
// reference. Over the timed match frames the audio mixer's CPU time is
// read too, as a share of one core. The figures go to the log as "FrameTiming ..." lines, which
// the frame benchmark reads; nothing here is asserted.
//
// The game option "?TimeMatchSeconds" times a match as it is played
// instead: from the match's first frames on, every frame for that many
// seconds of the wall clock, the camera wherever the game puts it and the
// logical steps following the clock (a game started with "/UNPACED", so
// that frames do not wait for the display), turns of every team included.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/audio/XAudioEventSystem.h"
#include "xmath/XVector3.h"

class XOpenGLRenderManager;
class IXCamera;

class FrameTiming
{
public:
    // Frames drawn before the timed ones: the first frames at the new step
    // build the programs and surfaces the match's picture needs.
    static constexpr uint32_t kWarmUpFrames = 10;
    // The frames drawn again with each pass timed (every pass then waits for
    // the driver, which slows the whole frame: these are shares, not the
    // frame's time).
    static constexpr uint32_t kMaxPassFrames = 60;

    // The round's start camera, as the round's set-up places it; the
    // timed frames are drawn from here (without it, from wherever the
    // camera is).
    static void SetStartView(const XVector3f& position, const XVector3f& target);

    // At most this many reference frames are drawn (a series on the clock
    // may time many more match frames).
    static constexpr uint32_t kMaxReferenceFrames = 300;

    // Starts a series of uFrames timed frames (nothing for 0) from the
    // round's start view; or, with uMilliseconds, of every frame drawn in
    // that much wall time, from wherever the game's camera is.
    // With bRecordGl the frames from the timed ones on, the reference's
    // too, go to the recording GL (XOpenGLRenderManager::SetRecordingGl):
    // their times are the game's own processor work a frame, what a
    // graphics card cannot take off it.
    void Start(uint32_t uFrames, uint32_t uMilliseconds = 0, bool bRecordGl = false);
    bool IsRunning() const { return m_Phase != kPhase_Idle && m_Phase != kPhase_Done; }
    bool IsDone() const { return m_Phase == kPhase_Done; }

    // Before the frame is drawn: the start view on the camera.
    void PlaceCamera(IXCamera* pCamera) const;
    // After each frame of the loop, with its wall time and the processor
    // time the process spent in it (all its threads; negative when not
    // measured). After the last pass-timed frame it draws the reference and
    // writes the report.
    void EndFrame(double dMilliseconds, XOpenGLRenderManager* pManager, double dCpuMilliseconds = -1.0);

    // The clock a series on the clock reads (null: the steady clock), for
    // tests: a test's thread kept waiting by a loaded machine must not see
    // the series end before the frames it counts are drawn.
    static void SetClockForTests(std::chrono::steady_clock::time_point (*pfnNow)());

    // The processor time the process has used (all its threads), in
    // milliseconds: the difference over a frame is that frame's.
    static double ProcessorMilliseconds();

    // The median of the times (0 for none); the vector is reordered.
    static double Median(std::vector<double>& times);

private:
    enum ePhase
    {
        kPhase_Idle,
        kPhase_WarmUp,
        kPhase_Frames,
        kPhase_Passes,
        kPhase_Done,
    };
    // Draws the reference frames and writes every line of the report.
    void Finish(XOpenGLRenderManager* pManager);

    ePhase m_Phase = kPhase_Idle;
    uint32_t m_uFrames = 0;
    uint32_t m_uMilliseconds = 0;
    uint32_t m_uCount = 0;
    // The game clock when the timed frames began and ended.
    uint32_t m_uGameStart = 0, m_uGameEnd = 0;
    std::vector<double> m_Frames;
    // The process's processor time in each timed frame, when measured.
    std::vector<double> m_CpuFrames;
    bool m_bRecordGl = false;
    // The recorded GL calls when the timed frames began and ended.
    uint64_t m_uGlCallsStart = 0, m_uGlCallsEnd = 0;
    // The mixer's cost and the clock when the timed frames began and ended.
    XAudioMixCost m_MixStart, m_MixEnd;
    std::chrono::steady_clock::time_point m_Start, m_End;
};
