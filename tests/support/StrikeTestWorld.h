// A physics world with an optional cave landscape and a small story engine
// for the close-range gadgets' tests, behind plain calls: the gadgets'
// headers and the physics headers cannot meet in one file. Bodies are
// circles classified from their tags; every story delivered to one is
// recorded with its words and values.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Gadgets/StrikeWorld.h"

class StrikeTestWorld
{
public:
    struct Delivery
    {
        uint16_t m_Index;
        uint32_t m_Key;
        std::string m_Words;
        std::map<std::string, float> m_Values;
    };

    // With bCave, land lies below row nFloor and above row nCeiling of a
    // 1536 x 768 pixel map at two pixels per world unit (768 x 384 units).
    explicit StrikeTestWorld(bool bCave = false, int32_t nFloor = 600, int32_t nCeiling = 100);
    ~StrikeTestWorld();

    // An enabled circle with an entity that records its stories.
    StrikeAvatar AddBody(const char* pszTags, float x, float y, float fRadius, float fMass = 1.0f);
    void DestroyBody(const StrikeAvatar& Body);
    // Logical updates of the physics.
    void Step(int n = 1);
    uint64_t Hash() const;
    // The story engine's live story count.
    int LiveStories() const;
    // Values of a story (by id) as the engine holds them.
    std::map<std::string, float> StoryValues(uint32_t Story) const;
    std::string StoryWords(uint32_t Story) const;
    bool IsSolid(float x, float y) const;
    // A grammar rule of the story engine: a story whose words hold the
    // text reads the number under the key.
    void SetStoryNumber(const std::string& Words, const std::string& Key, float fValue);

    std::vector<Delivery> m_Deliveries;

    struct Impl;

private:
    std::unique_ptr<Impl> m_pImpl;
};

// Records what the strike seam is asked to present and cut, and answers
// the grub and turn questions from its fields.
class RecordingStrikeHooks : public StrikeHooks
{
public:
    RecordingStrikeHooks();
    ~RecordingStrikeHooks() override;

    void PlaySound(const char* pszName, float x, float y) override { m_Sounds.push_back(pszName); }
    void PlayEffect(const char* pszName, float x, float y) override { m_Effects.push_back(pszName); }
    int32_t StartEffect(const char* pszName, float x, float y, const StrikeAvatar* pAttach) override;
    void StopEffect(int32_t Id) override;
    void CutCrater(float x, float y, float fRadius) override;
    void Explode(float x, float y, uint32_t Story, const char* pszEffect) override
    {
        m_Explosions.push_back({x, y, 0.0f});
    }
    float GetClassValue(int32_t GrubIdent, const char* pszName, float fDefault) override;
    bool IsGrubShielded(int32_t GrubIdent) override { return m_Shielded.count(GrubIdent) != 0; }
    void KnockOutGrub(int32_t GrubIdent) override { m_KnockedOut.push_back(GrubIdent); }
    int32_t GetGrubOfAvatar(uint16_t AvatarIndex) override;
    float GetAnimLength(int32_t GrubIdent, const char* pszAnim) override { return m_fAnimLength; }
    float GetWaterLevel() override { return m_WaterLevel; }
    bool IsTurnInterrupted() override { return m_bInterrupted; }
    bool IsTerrainIndestructible() override { return m_bIndestructible; }

    struct Crater
    {
        float x, y, r;
    };
    std::vector<std::string> m_Sounds, m_Effects;
    std::vector<int32_t> m_Started, m_Stopped;
    std::vector<Crater> m_Craters, m_Explosions;
    std::vector<int32_t> m_KnockedOut;
    std::map<int32_t, bool> m_Shielded;
    std::map<uint16_t, int32_t> m_GrubOfAvatar;
    std::map<std::string, float> m_ClassValues;
    float m_WaterLevel = -1.0e30f;
    float m_fAnimLength = 0.0f;
    bool m_bInterrupted = false;
    bool m_bIndestructible = false;
    // Whether craters also reach the real landscape.
    bool m_bCutLand = true;
    int32_t m_NextEffect = 0;

private:
    StrikeHooks* m_pPrevious;
};
