/*
 * Measures how long a run's frames take and prints the figures, driven by one EndFrame call after
 * each frame. Start arms it; the calls then pass through warm-up, plain timed frames and a shorter
 * stretch with pass timing on, and the last of them prints the report. That final call also draws
 * a reference scene in the same window, so it takes far longer than the others. The start view and
 * the test clock are shared by all instances, while the samples belong to each one.
 */
#include "grubs/framework/FrameTiming.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "grubs/framework/TaskMan.h"
#include "qorhelp/IXCamera.h"
#include "xbase/StandardWrappers.h"
#include "xrender/DemoScene.h"
#include "xrender/XOpenGLRenderManager.h"

namespace
{
bool g_bHaveStartView = false;
XVector3f g_StartPosition;
XVector3f g_StartTarget;
// The reference frames advance the demo's scene by the game's step.
constexpr double kStepSeconds = 0.033;

// The sum is divided only when there are samples, so an empty series gives 0.
double Mean(const std::vector<double>& times)
{
    double dSum = 0.0;
    for (double d : times)
        dSum += d;
    return times.empty() ? 0.0 : dSum / static_cast<double>(times.size());
}

// The time below which nine tenths of the frames stay (the vector is
// reordered).
double Tenth(std::vector<double>& times)
{
    if (times.empty())
        return 0.0;
    // The index is the number of samples that sort before the result: 20 frames give index 18,
    // with 18 times at or below it. For 10 frames it is 9, the slowest frame. The minimum keeps
    // the index inside the vector.
    const size_t n = std::min(times.size() - 1, times.size() * 9 / 10);
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(n), times.end());
    return times[n];
}

// Takes the series by value because Median and Tenth reorder it; the caller's samples keep their
// frame order.
void WriteSeries(const char* pszName, std::vector<double> times)
{
    const double dMean = Mean(times);
    const double dMedian = FrameTiming::Median(times);
    const double dSlow = Tenth(times);
    QorPrintf("FrameTiming %s frames %u mean_ms %.2f median_ms %.2f p90_ms %.2f\n", pszName,
              static_cast<unsigned>(times.size()), dMean, dMedian, dSlow);
}

// Reads 0 when there is no task manager, so the game time in the report is meaningful only if one
// exists at both ends of the timed stretch.
uint32_t GameClock()
{
    const TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan ? pTaskMan->GetGameClock() : 0;
}
} // namespace

// A running total, so a single reading says little; callers subtract two. Converting to double
// before multiplying keeps the scaling out of integer arithmetic.
double FrameTiming::ProcessorMilliseconds()
{
    return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

void FrameTiming::SetStartView(const XVector3f& position, const XVector3f& target)
{
    g_StartPosition = position;
    g_StartTarget = target;
    g_bHaveStartView = true;
}

// A duration takes precedence over a frame count: with 300 frames and 5000 ms, the run lasts 5000
// ms and the frame count is stored as 0. With both zero it goes straight to done, and EndFrame
// then does nothing.
void FrameTiming::Start(uint32_t uFrames, uint32_t uMilliseconds, bool bRecordGl)
{
    m_Frames.clear();
    m_CpuFrames.clear();
    m_bRecordGl = bRecordGl;
    m_uCount = 0;
    m_uFrames = uMilliseconds ? 0 : uFrames;
    m_uMilliseconds = uMilliseconds;
    m_Phase = uFrames || uMilliseconds ? kPhase_WarmUp : kPhase_Done;
}

void FrameTiming::PlaceCamera(IXCamera* pCamera) const
{
    // The fixed view is applied only to runs measured by frame count; a run measured by duration
    // keeps the camera the game gives it.
    if (!IsRunning() || m_uMilliseconds || !pCamera || !g_bHaveStartView)
        return;
    pCamera->SetPosition(g_StartPosition.x, g_StartPosition.y, g_StartPosition.z);
    pCamera->SetTarget(g_StartTarget.x, g_StartTarget.y, g_StartTarget.z);
}

// Partly sorts the caller's vector. For 4, 1, 3, 2 the middle index is 2, so the upper value is 3;
// the largest of the elements before it is 2, and the result is 2.5. An odd count returns the
// middle element directly.
double FrameTiming::Median(std::vector<double>& times)
{
    if (times.empty())
        return 0.0;
    const size_t n = times.size() / 2;
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(n), times.end());
    const double dUpper = times[n];
    if (times.size() % 2)
        return dUpper;
    // After nth_element everything before n is no larger than the upper value but is otherwise
    // unordered, so the lower middle has to be searched for.
    const double dLower = *std::max_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(n));
    return (dLower + dUpper) / 2.0;
}

namespace
{
// Replaces the clock that bounds the timed stretch. The reference frames in Finish read the steady
// clock directly and are not affected.
std::chrono::steady_clock::time_point (*g_pfnNow)() = nullptr;

std::chrono::steady_clock::time_point Now()
{
    return g_pfnNow ? g_pfnNow() : std::chrono::steady_clock::now();
}
} // namespace

void FrameTiming::SetClockForTests(std::chrono::steady_clock::time_point (*pfnNow)())
{
    g_pfnNow = pfnNow;
}

// Call once after each finished frame. A negative processor time means none was measured, and it
// is left out of that series.
void FrameTiming::EndFrame(double dMilliseconds, XOpenGLRenderManager* pManager, double dCpuMilliseconds)
{
    ++m_uCount;
    switch (m_Phase)
    {
    case kPhase_WarmUp:
        if (m_uCount < kWarmUpFrames)
            return;
        // The frame that ends the warm-up is not sampled. The starting readings are taken at its
        // end, so the stretch begins with the next frame.
        m_Phase = kPhase_Frames;
        m_uCount = 0;
        m_MixStart = XAudioGetMixCost();
        m_Start = Now();
        m_uGameStart = GameClock();
        // The warm-up built the programs and surfaces with the driver; the
        // timed frames draw with them recorded.
        if (m_bRecordGl && pManager)
            pManager->SetRecordingGl(true);
        m_uGlCallsStart = pManager ? pManager->GetRecordedGlCalls() : 0;
        return;
    case kPhase_Frames:
        m_Frames.push_back(dMilliseconds);
        if (dCpuMilliseconds >= 0.0)
            m_CpuFrames.push_back(dCpuMilliseconds);
        // Tested after the sample is stored, so even a very short duration yields at least one
        // frame, and the later divisions by the frame count are never by zero.
        if (m_uMilliseconds ? Now() - m_Start < std::chrono::milliseconds(m_uMilliseconds)
                            : m_uCount < m_uFrames)
            return;
        m_MixEnd = XAudioGetMixCost();
        m_End = Now();
        m_uGameEnd = GameClock();
        m_uGlCallsEnd = pManager ? pManager->GetRecordedGlCalls() : 0;
        // Pass timing starts only now, so whatever it costs stays out of the frame times already
        // collected.
        m_Phase = kPhase_Passes;
        m_uCount = 0;
        if (pManager)
        {
            pManager->ResetPassTimes();
            pManager->SetPassTiming(true);
        }
        return;
    case kPhase_Passes:
        if (m_uCount < std::min(static_cast<uint32_t>(m_Frames.size()), kMaxPassFrames))
            return;
        Finish(pManager);
        m_Phase = kPhase_Done;
        return;
    default:
        return;
    }
}

// Runs once, from the end of the passes phase. Pass timing is turned off before anything is drawn
// for the reference, so the pass totals hold match frames only.
void FrameTiming::Finish(XOpenGLRenderManager* pManager)
{
    int32_t nWidth = 0, nHeight = 0;
    if (pManager)
    {
        pManager->SetPassTiming(false);
        pManager->GetScreenSize(&nWidth, &nHeight);
    }
    QorPrintf("FrameTiming window %d x %d renderer \"%s\" start_view %s\n", nWidth, nHeight,
              pManager ? pManager->GetRendererName() : "", g_bHaveStartView ? "yes" : "no");
    WriteSeries("match", m_Frames);
    // The processor's share of those frames: on a loaded machine the wall
    // time also holds the waits for a core.
    if (!m_CpuFrames.empty())
        WriteSeries("match_cpu", m_CpuFrames);
    if (m_bRecordGl && !m_Frames.empty())
        QorPrintf("FrameTiming match_gl_calls a_frame %.0f\n",
                  static_cast<double>(m_uGlCallsEnd - m_uGlCallsStart) / static_cast<double>(m_Frames.size()));
    // Spans the whole stretch, including time between frames that the samples may not cover, so it
    // need not equal their sum.
    const double dWallMs = std::chrono::duration<double, std::milli>(m_End - m_Start).count();
    // Whether the logical steps kept up with the clock over the frames.
    QorPrintf("FrameTiming clock wall_ms %.0f game_ms %u\n", dWallMs, m_uGameEnd - m_uGameStart);
    // The mixer counters are running totals, so the stretch's cost is end minus start: 5,000,000
    // ns is 5 ms, a share of 0.005 over 1000 ms. The most-voices figure is no difference but the
    // end reading as it stands.
    const double dMixMs = static_cast<double>(m_MixEnd.uCpuNanoseconds - m_MixStart.uCpuNanoseconds) / 1e6;
    const uint64_t uMixFrames = m_MixEnd.uFrames - m_MixStart.uFrames;
    QorPrintf("FrameTiming mixer cpu_ms %.2f wall_ms %.1f share %.4f frames %llu voices_a_frame %.2f most_voices %u\n",
              dMixMs, dWallMs, dWallMs > 0.0 ? dMixMs / dWallMs : 0.0, static_cast<unsigned long long>(uMixFrames),
              uMixFrames ? static_cast<double>(m_MixEnd.uVoiceFrames - m_MixStart.uVoiceFrames) / uMixFrames : 0.0,
              m_MixEnd.uMostVoices);

    // Each step's time a frame (a layer several passes share is counted
    // each time it is drawn) and its share of the pass-timed frames.
    if (pManager)
    {
        // The same minimum that ended the passes phase, so the divisor is exactly the number of
        // frames timed by pass. Dividing by it, not by a pass's own drawn count, spreads an
        // occasional pass over all of them.
        const uint32_t uTimed = std::min(static_cast<uint32_t>(m_Frames.size()), kMaxPassFrames);
        double dTotal = 0.0;
        for (const XOpenGLRenderManager::PassTime& pass : pManager->GetPassTimes())
            dTotal += pass.dMilliseconds;
        for (const XOpenGLRenderManager::PassTime& pass : pManager->GetPassTimes())
            QorPrintf("FrameTiming pass \"%s\" drawn %u mean_ms %.3f share %.3f\n", pass.Name.c_str(), pass.uFrames,
                      pass.dMilliseconds / uTimed, dTotal > 0.0 ? pass.dMilliseconds / dTotal : 0.0);
        pManager->ResetPassTimes();
    }

    // The reference: the demo's scene drawn and presented in this window,
    // built and warmed up with the driver as the match was, its timed frames
    // recorded when the match's were.
    std::vector<double> reference, referenceCpu;
    uint64_t uReferenceCalls = 0;
    DemoScene demo;
    // Recording must be off while the demo is built and warmed up; it is switched back on at the
    // first timed reference frame.
    if (pManager)
        pManager->SetRecordingGl(false);
    if (pManager && demo.Build(nWidth, nHeight))
    {
        const uint32_t uFrames = std::min(static_cast<uint32_t>(m_Frames.size()), kMaxReferenceFrames);
        // Frames before kWarmUpFrames are drawn in the same way but not stored. The index runs
        // through both parts, so the demo's time continues without a jump when timing starts.
        for (uint32_t i = 0; i < kWarmUpFrames + uFrames; ++i)
        {
            if (i == kWarmUpFrames)
            {
                pManager->SetRecordingGl(m_bRecordGl);
                uReferenceCalls = pManager->GetRecordedGlCalls();
            }
            const auto start = std::chrono::steady_clock::now();
            const double dCpuStart = ProcessorMilliseconds();
            demo.Update(static_cast<float>(i * kStepSeconds));
            pManager->RenderOtherScript(demo.GetScript(), static_cast<int32_t>(kStepSeconds * 1000.0));
            // The wait comes before the second clock reading, so it is part of the measured frame.
            pManager->WaitForDriver();
            const double dMilliseconds =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (i >= kWarmUpFrames)
            {
                reference.push_back(dMilliseconds);
                referenceCpu.push_back(ProcessorMilliseconds() - dCpuStart);
            }
        }
    }
    // Empty when there is no manager or the demo could not be built. The other branch may
    // therefore use the manager without testing it.
    if (reference.empty())
        QorPrintf("FrameTiming reference failed\n");
    else
    {
        WriteSeries("reference", reference);
        WriteSeries("reference_cpu", referenceCpu);
        if (m_bRecordGl)
            QorPrintf("FrameTiming reference_gl_calls a_frame %.0f\n",
                      static_cast<double>(pManager->GetRecordedGlCalls() - uReferenceCalls) /
                          static_cast<double>(reference.size()));
    }
    // Leaves recording off whichever way the reference went, so later frames do not go on being
    // recorded.
    if (pManager)
        pManager->SetRecordingGl(false);
    QorPrintf("FrameTiming done\n");
}
