// A stand-in for what the clock, wind, name, arrow and fuse elements read
// of the match, installed for the scope of a test.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "grubs/InGame/HudMatchReadings.h"

// Answers the HUD elements' questions about the match from plain public fields, so a test sets a
// field and an element reads it at its next query. The constructor installs the object through
// HudMatchReadings::Set and keeps what was installed before; the destructor puts that back, so
// nested fakes must go in the reverse order of their making. Sounds and the label height travel
// the other way, from the element into the fake.
class FakeMatchReadings : public HudMatchReadings
{
public:
    FakeMatchReadings() { m_pOld = HudMatchReadings::Set(this); }
    ~FakeMatchReadings() override { HudMatchReadings::Set(m_pOld); }

    uint32_t GetTurnTimeLeftMs() override { return m_uTurnMs; }
    float GetWind() override { return m_fWind; }
    uint32_t GetRoundTimeLeftMs() override { return m_uRoundMs; }
    // Looks before indexing, because operator[] would add a zero entry for a team that was merely
    // asked about.
    float GetRaceTimeMs(int32_t nTeam) override { return m_Race.count(nTeam) ? m_Race[nTeam] : 0.0f; }
    uint32_t GetRoundKind() override { return m_uKind; }
    uint32_t GetRoundType() override { return m_uType; }
    std::string GetGrubName(int32_t nGrub) override { return "Grub" + std::to_string(nGrub); }
    int32_t GetGrubHealth(int32_t nGrub) override { return m_Health.count(nGrub) ? m_Health[nGrub] : 100; }
    // The presence of a key is what counts, not its value: m_Out[3] = false still takes grub 3 out
    // of play.
    bool IsGrubInPlay(int32_t nGrub) override { return !m_Out.count(nGrub); }
    int32_t GetGrubTeam(int32_t nGrub) override { return nGrub % 2; }
    bool IsGrubSettled(int32_t) override { return m_bSettled; }
    uint32_t GetGrubClassNumber(int32_t nGrub) override { return uint32_t(nGrub % 3) + 1; }
    uint32_t GetTeamColourNum(int32_t nTeam) override { return uint32_t(nTeam) + 1; }
    float GetCameraDistance() override { return m_fCamera; }
    int32_t GetFuseTimeMs() override { return m_nFuseMs; }
    int32_t GetFuseSide() override { return m_nSide; }
    void PlaySound(const char* pszEvent) override { m_Sounds.push_back(pszEvent); }
    void SetNameLabelHeight(float f) override { m_fLabel = f; }
    float GetNameLabelHeight() override { return m_fLabel; }

    uint32_t m_uTurnMs = 45000;
    float m_fWind = 0.0f;
    uint32_t m_uRoundMs = 600000;
    std::map<int32_t, float> m_Race;
    uint32_t m_uKind = 0;
    uint32_t m_uType = 0;
    std::map<int32_t, int32_t> m_Health;
    std::map<int32_t, bool> m_Out;
    bool m_bSettled = false;
    float m_fCamera = 300.0f;
    int32_t m_nFuseMs = 3000;
    int32_t m_nSide = 0;
    float m_fLabel = 0.0f;
    std::vector<std::string> m_Sounds;

private:
    HudMatchReadings* m_pOld = nullptr;
};
