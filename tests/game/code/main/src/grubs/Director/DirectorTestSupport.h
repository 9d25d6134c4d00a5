// The scene director's test bed: actors that answer the director's property
// codes from plain fields and record what is poked into them, recording
// hooks in place of the game around the director, and a director with a
// library given as text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "grubs/Director/CameraManHooks.h"
#include "grubs/Director/DirectorHooks.h"
#include "grubs/Director/DirectorService.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/Trackable.h"
#include "script/ScriptDatum.h"
#include "xapp/BaseTask.h"

// Stands in for a game object in director tests. A test sets the public fields to choose what Peek
// answers and reads m_Pokes to see what arrived. Pokes are recorded without touching the fields,
// so poking a flag does not change the flag a later Peek returns. The scene number is the
// exception: it is stored and can be read back.
class TestActor : public Trackable
{
public:
    struct Poked
    {
        uint32_t uCode;
        uint32_t uValue; // integers, tokens, handles, bools
        float fValue;
    };

    explicit TestActor(int32_t nType = DirectorService::kKind_Grub, float x = 0.0f, float y = 0.0f)
        : m_nType(nType), m_fX(x), m_fY(y)
    {
    }

    void Peek(const uint32_t& uCode, TrackableValue& v, uint8_t) override
    {
        // Counted before the code is looked at, so a code that ends in SetNoComment counts as
        // well.
        ++s_uPeeks;
        if (uCode == PropertyCode::Type)
            v.SetInt32(m_nType);
        else if (uCode == PropertyCode::Team)
            v.SetInt32(m_nTeam);
        else if (uCode == PropertyCode::Unit)
            v.SetInt32(m_nUnit);
        else if (uCode == PropertyCode::Alli)
            v.SetInt32(m_nAlliance);
        else if (uCode == PropertyCode::Scen)
            v.SetInt32(m_nScene);
        else if (uCode == PropertyCode::Flag)
            v.SetUint32(m_uFlags);
        else if (uCode == PropertyCode::Pos2)
            v.SetVector2(m_fX, m_fY);
        else if (uCode == PropertyCode::LDir)
            v.SetVector3(m_afLook[0], m_afLook[1], m_afLook[2]);
        else if (uCode == PropertyCode::TRad)
            v.SetFloat32(m_fRadius);
        else
            v.SetNoComment();
    }
    void Poke(const uint32_t& uCode, TrackableValue& v, uint8_t) override
    {
        // uValue and fValue start at zero and one at most is filled, by the type of the value. A
        // type without a case, such as a vector, is still recorded by its code, with both values
        // zero.
        Poked p = {uCode, 0, 0.0f};
        switch (v.GetType())
        {
        case TrackableValue::kt_Int32:
            p.uValue = static_cast<uint32_t>(v.GetInt32());
            break;
        case TrackableValue::kt_Uint32:
            p.uValue = v.GetUint32();
            break;
        case TrackableValue::kt_Bool:
            p.uValue = v.GetBool() ? 1 : 0;
            break;
        case TrackableValue::kt_Float32:
            p.fValue = v.GetFloat32();
            break;
        case TrackableValue::kt_TrackableHandle:
            p.uValue = v.GetTrackableHandle().m_uValue;
            break;
        default:
            break;
        }
        // The scene number goes to m_nScene so that Peek can answer with it, and it stays out of
        // m_Pokes, so the lists tests compare hold no such entries.
        if (uCode == PropertyCode::Scen)
            m_nScene = static_cast<int32_t>(p.uValue);
        else
            m_Pokes.push_back(p);
    }
    // The codes poked, in order (without "Scen").
    std::vector<uint32_t> Codes() const
    {
        std::vector<uint32_t> v;
        for (const Poked& p : m_Pokes)
            v.push_back(p.uCode);
        return v;
    }
    // Searches from the newest entry back, so of several pokes with one code the latest wins; null
    // means the code was not poked. The pointer leads into m_Pokes and may dangle once another
    // poke makes the vector grow.
    const Poked* Last(uint32_t uCode) const
    {
        for (auto it = m_Pokes.rbegin(); it != m_Pokes.rend(); ++it)
            if (it->uCode == uCode)
                return &*it;
        return nullptr;
    }

    // Shared by every TestActor and not set back by the fixture, so a test should compare the
    // count before and after rather than expect an absolute number.
    static inline uint64_t s_uPeeks = 0;
    int32_t m_nType;
    float m_fX, m_fY;
    int32_t m_nTeam = 0, m_nUnit = 0, m_nAlliance = 0, m_nScene = -1;
    uint32_t m_uFlags = 0;
    float m_afLook[3] = {1.0f, 0.0f, 0.0f};
    float m_fRadius = 0.0f;
    std::vector<Poked> m_Pokes;
};

// Turns the director's outgoing calls into one line of text each, in call order, and answers its
// questions from public fields. Positions, colours and volumes are dropped from the lines, so a
// test cannot check them here.
class RecordingDirectorHooks : public DirectorHooks
{
public:
    bool IsSimulating() override { return m_bSimulating; }
    void SetSelection(const char* pszSelection, bool bBlock) override
    {
        m_Log.push_back(std::string(bBlock ? "block " : "unblock ") + pszSelection);
    }
    void SpawnParticle(const char* pszEffect, float, float) override { m_Log.push_back(std::string("particle ") + pszEffect); }
    void PlaySound(const char* pszSound) override { m_Log.push_back(std::string("sound ") + pszSound); }
    void PlayNarration(const char* pszSound) override { m_Log.push_back(std::string("narration ") + pszSound); }
    void ColourFade(const float*, const float*, uint32_t uMs) override { m_Log.push_back("colour fade " + std::to_string(uMs)); }
    void VolumeFade(float, float, uint32_t uMs) override { m_Log.push_back("volume fade " + std::to_string(uMs)); }
    void StopFade() override { m_Log.push_back("stop fade"); }
    void RestoreAfterSkip(uint32_t uMs) override { m_Log.push_back("restore " + std::to_string(uMs)); }
    void CutsceneFinished(const char* pszScene) override { m_Log.push_back(std::string("finished ") + pszScene); }
    // Team 1 is the one team that can have a class, and the unit is ignored. With m_nClassOfTeam1
    // at 2, team 1 gives 2 and team 0 gives -1.
    int32_t GetGrubClass(int32_t nTeam, int32_t) override { return m_nClassOfTeam1 >= 0 && nTeam == 1 ? m_nClassOfTeam1 : -1; }
    bool IsInWater(TrackableHandle h) override { return m_WaterActor == h; }
    int32_t GetCurrentAlliance() override { return m_nAlliance; }

    bool m_bSimulating = false;
    int32_t m_nClassOfTeam1 = -1;
    int32_t m_nAlliance = -1;
    TrackableHandle m_WaterActor;
    std::vector<std::string> m_Log;
};

// Keeps its own log apart from RecordingDirectorHooks, so the order between a HUD call and a
// director hook call cannot be read from the two.
class RecordingHud : public CameraManHooks
{
public:
    void SetHudCameraLock(bool bLocked) override { m_Log.push_back(bLocked ? "lock" : "unlock"); }
    void ShowCommentary(const char* pszText, uint32_t uMs, bool, bool) override
    {
        m_Log.push_back(std::string("commentary ") + pszText + " " + std::to_string(uMs));
    }
    void ShowSubtitle(const char* pszText, uint32_t, bool, bool, bool) override { m_Log.push_back(std::string("subtitle ") + pszText); }
    void ClearCommentary() override { m_Log.push_back("clear commentary"); }
    std::vector<std::string> m_Log;
};

// Public, so that the table-driven tests' set-up functions reach it.
class DirectorFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        Script::Datum::Init();
        // Done before the test makes any actor, as actors draw their handles from this registry.
        ASSERT_TRUE(Trackable::ResetRegistry());
        Property::SetMode(Property::kMode_Logical);
        SetDirectorHooks(&m_Hooks);
        SetCameraManHooks(&m_Hud);
        m_pDirector = QorNewTask<DirectorService>();
        m_pDirector->AddRef();
    }
    // Undoes SetUp from the far end: the director is released while its actors and hooks still
    // exist, then the actors go, and then the hook pointers are cleared, because the hook objects
    // are members that die with the fixture.
    void TearDown() override
    {
        m_pDirector->Release();
        m_Actors.clear();
        SetCameraManHooks(nullptr);
        SetDirectorHooks(nullptr);
        Property::SetMode(Property::kMode_Outside);
        Script::Datum::Term();
    }
    // Loads the library text with no report.
    void Library(const std::string& strText)
    {
        AssertCatcher asserts;
        // A failed ASSERT leaves this helper but not the test that called it, so the test runs on
        // with whatever was loaded.
        ASSERT_TRUE(m_pDirector->LoadSceneLibraryText(strText.c_str()));
        ASSERT_EQ(asserts.Count(), 0u) << (asserts.Count() ? asserts.Expressions()[0] : std::string());
    }
    // The fixture owns the actor. The reference stays good while more actors are added, since the
    // vector moves the unique_ptrs and not the actors. Pass false for bRegister to get an actor
    // the director has not been told about.
    TestActor& Actor(int32_t nType = DirectorService::kKind_Grub, float x = 0.0f, float y = 0.0f, bool bRegister = true)
    {
        m_Actors.push_back(std::make_unique<TestActor>(nType, x, y));
        if (bRegister)
            m_pDirector->AddActor(m_Actors.back()->GetHandle());
        return *m_Actors.back();
    }
    void Step(uint32_t uSteps = 1)
    {
        for (uint32_t i = 0; i < uSteps; ++i)
            m_pDirector->LogicalUpdate(0);
    }

    RecordingDirectorHooks m_Hooks;
    RecordingHud m_Hud;
    DirectorService* m_pDirector = nullptr;
    std::vector<std::unique_ptr<TestActor>> m_Actors;
};
