// Moody toys behave by themselves. Their behaviour is data: a mood (a group
// of the mood row) holds weighted actions, and an action is a list of steps
// such as "PlayAnim Wave" or "Pause 500 2000". While a toy is shown it
// plays its current mood: it picks an action at random by weight (the
// logic random stream), runs its steps in order, waits as they ask and
// picks again. Menus and other toys change its mood by toy ID (ToyMan).
// Meshes, particles, lights, the camera and the grubs are moody toys and
// answer the steps through the virtual operations below.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/frontend/ToyPositioned.h"

struct ToyMoodData;

class ToyMoody : public ToyPositioned
{
    QOR_DECLARE_TASK_CLASS(ToyMoody, XEntityClass)

public:
    // A step's parameters: at most four of at most 70 characters each.
    static constexpr uint32_t kParamLength = 70;
    static constexpr uint32_t kMaxParams = 4;
    // The own block: default, initial default, current, linked and pending
    // moods, change flag, animation, emote, wake time, activator, available.
    static constexpr uint32_t kBlockSize = 4 * 5 + 1 + 4 * 4 + 1;

    ToyMoody();

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kBlockSize + ToyPositioned::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Show(bool bRestart) override;
    void Hide(bool bRelease) override;

    // What the steps ask of the toy; the subclasses answer.
    virtual HRESULT GestureAt(const char* pszId) { return E_FAIL; }
    virtual HRESULT GestureAtToy(int32_t nIndex) { return E_FAIL; }
    virtual HRESULT LookAt(const char* pszId) { return E_FAIL; }
    virtual HRESULT LookAtToy(int32_t nIndex) { return E_FAIL; }
    virtual HRESULT SetVisibility(bool bVisible) { return E_FAIL; }
    virtual bool IsVisible() { return false; }
    virtual HRESULT CustomCommand(const char* pszCommand, const char* pszParam) { return E_FAIL; }
    // No animation is playing.
    virtual bool IsIdle() { return true; }
    virtual void PlayAnim(const char* pszAnim) {}
    virtual void SetAnimTimeWeight(const char* pszAnim, float fTime, float fWeight) {}
    // Null stops the looping animation.
    virtual void PlayLoopingAnim(const char* pszAnim) {}
    virtual void PlayEmote(const char* pszEmote) {}

    void ReadMoodData(const ToyMoodData& data);
    // "DEFAULT" is the toy's default mood; an empty mood stops the mood at
    // the next run. Interrupt: the change happens at the next step instead
    // of after the current action.
    void ChangeMood(const char* pszMood, const char* pszActivator, bool bInterrupt);
    void SetDefaultMood(const char* pszMood);
    // Plays the mood due at the logical clock t (see the file's notes).
    void RunMood(uint32_t t);
    // The activator's GID for "ACTIVATOR", else the text.
    XString ResolveActivator(const char* pszText) const;
    // left op right, as numbers when both sides read as numbers, else as
    // byte strings; an unknown operator is reported and gives false.
    static bool Compare(const char* pszOp, const char* pszLeft, const char* pszRight);

    // Whether the case-insensitive name hash is a command of the step
    // language.
    static bool IsStepCommand(uint32_t uHash);

    void LoadSpeechBank(const char* pszBank);
    void UnloadSpeechBanks();

    XString GetCurrentMood() const { return Text(m_CurrentMood); }
    XString GetDefaultMood() const { return Text(m_DefaultMood); }
    XString GetPendingMood() const { return Text(m_PendingMood); }
    XString GetActivator() const { return Text(m_Activator); }
    uint32_t GetCurrentMoodId() const { return m_CurrentMood; }
    bool IsMoodAvailable() const { return m_Available != 0; }
    bool IsChangeRequested() const { return m_ChangeRequested != 0; }
    uint32_t GetWakeTime() const { return m_WakeTime; }
    const std::vector<uint32_t>& GetLoadedSpeechBanks() const { return m_SpeechBanks; }

    // Sees every step a moody toy carries out (command hash and parameter
    // text), for traces; null: none.
    using StepObserver = void (*)(const ToyMoody* pToy, uint32_t uCommand, const char* pszArguments);
    static void SetStepObserver(StepObserver pfnObserver);

protected:
    struct RunState;
    void RunStep(RunState& rState, uint32_t uCommand, const char* pszArguments, uint32_t t);

    std::vector<uint32_t> m_SpeechBanks;
    uint32_t m_DefaultMood = ~0u;
    uint32_t m_InitialDefaultMood = ~0u;
    uint32_t m_CurrentMood = ~0u;
    uint32_t m_LinkedGid = ~0u;
    uint32_t m_PendingMood = ~0u;
    uint8_t m_ChangeRequested = 0;
    uint32_t m_CurrentAnim = ~0u;
    uint32_t m_CurrentEmote = ~0u;
    uint32_t m_WakeTime = 0;
    uint32_t m_Activator = ~0u;
    uint8_t m_Available = 0;
};

// Numbers of toy variables and steps as text, in the C locale whatever the
// user's: a float written as "%f" writes it, and the standard text-to-double
// conversion reads it (leading blanks and a sign allowed; the number read
// from the longest prefix that is one). The reader's flag says whether any
// character was taken.
void ToyFormatFloat(double fValue, char (&szOut)[64]);
double ToyParseDouble(const char* pszText, bool* pbAny = nullptr);
