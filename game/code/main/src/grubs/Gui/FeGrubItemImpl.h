// The front end's grub: one grub shown as a small posed 3-D model, the mesh
// of its class wearing up to three attachments (head, eyes, mouth), playing
// a facial mood, and during a match turn showing its damage and poisoning
// through its shader. What it needs of the resource groups, the resource
// manager and the match goes through FeGrubServices; tests install fakes.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "xbase/XTypes.h"

namespace Gui
{
class MeshGraphics;
}

// The grub's neighbours: class and attachment records, the resource
// manager's reference-counted loads, the running turn and match grubs.
class FeGrubServices
{
public:
    struct ClassInfo
    {
        Gui::Text meshResource;
        Gui::Text shortName;
    };
    struct AttachmentInfo
    {
        Gui::Text meshBase; // the class short name appended names its mesh
        Gui::Text resourceFile;
        Gui::Text locator; // the node of the grub model that carries it
    };
    // A grub of the running match, as SetGrubByIndex shows it.
    struct MatchGrub
    {
        Gui::Text className;
        Gui::Text attachments[3];
        Gui::Text victoryDance;
        bool bVital = false;
        float fHealth = 100.0f;
        bool bPoisoned = false;
        // The team's colour, which the grub wears on its scarf and belt.
        bool bTeamColour = false;
        uint8_t aTeamColour[4] = {255, 255, 255, 255};
    };

    virtual ~FeGrubServices() = default;
    virtual bool FindClass(const char* pszClass, ClassInfo* pOut);
    virtual bool FindAttachment(const char* pszName, const char* pszShortName, AttachmentInfo* pOut);
    virtual HRESULT LoadResource(const char* pszFile, const char* pszName);
    virtual HRESULT ReleaseResource(const char* pszName);
    // The dance's clip; false when the dance is unknown.
    virtual bool FindVictoryAnim(const char* pszDance, Gui::Text* pOut);
    // A turn is running: the turn statistics name a current team and grub.
    virtual bool IsTurnRunning();
    virtual bool FindMatchGrub(int32_t nGrub, MatchGrub* pOut);
    // A number below the count (the count at least 1) for the mood clips.
    virtual uint32_t Random(uint32_t uCount);
};
// Null: the game's own services.
void FeSetGrubServices(FeGrubServices* pServices);
FeGrubServices* FeGetGrubServices();

// What the grub item and its dialogs read of a player's team record and
// of one of its grubs (the player data hands them over filled in).
struct FeTeamLook
{
    Gui::Text attachments[3]; // head, eyes, mouth
    Gui::Text victoryDance;
};
struct FeGrubRecordView
{
    Gui::Text name;
    Gui::Text className;
};

// The fields a grub item's record adds to the base item's.
struct GrubItemRecord
{
    float fModelWidth = 1.0f, fModelHeight = 1.0f;
    Gui::Text recordName;
    float fTurnAngle = 0.0f;

    template <class V>
    void Fields(V&& v)
    {
        v("modelWidth", fModelWidth);
        v("modelHeight", fModelHeight);
        v("recordName", recordName);
        v("turnAngle", fTurnAngle);
    }
    void Read(Gui::Data& reader);
    void Write(Gui::RecordWriter& writer) const;
};

class FeGrubItemImpl : public Gui::BaseItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeGrubItemImpl");
    static constexpr int32_t kSlots = 3;
    enum Mood : int32_t
    {
        kMood_Still = 0,
        kMood_Content = 1,
        kMood_Cross = 2,
        kMood_Hurt = 3,
        kMood_Victory = 4,
    };

    FeGrubItemImpl() = default;
    explicit FeGrubItemImpl(Gui::Data& reader);
    ~FeGrubItemImpl() override;
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || BaseItemImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }

    void CreateResources() override;
    int32_t Layout(int32_t nDrawOrder, const Gui::Transform& world) override;
    void FreeResources() override;

    // Class, head, eyes and mouth attachments (empty: none) and the clip of
    // the victory mood; full health, not poisoned; rebuilt at the next layout.
    void SetGrub(const char* pszClass, const char* pszHead, const char* pszEyes, const char* pszMouth,
                 const char* pszVictoryClip);
    // A grub of the running match (-1: nothing): damage state 0 shows full
    // health, 1 health 1, 2 the grub's health and poisoning.
    void SetGrubByIndex(int32_t nGrub, int32_t nDamageState, bool bNoClassOffset);
    // The team's attachments and dance ("Victory1" for an unknown one) on
    // the grub's class.
    void SetGrubFromTeam(const FeTeamLook& team, const FeGrubRecordView& grub);
    void SetHealth(float fHealth, bool bPoisoned);
    void SetNoClassOffset(bool bNoOffset);
    void SetMood(int32_t nMood);
    void ChooseAnimation();
    void StartPendingAnimation();
    bool HasAnimationFinished();
    void StopAnimations();
    void SetAnimation(const char* pszClip, uint8_t uMode, float fSpeed);
    void SetTurnAngle(float fAngle);
    const Gui::Text& GetRecordName() const { return m_RecordName; }
    void SetRecordName(const Gui::Text& name);

    const Gui::Text& GetPendingAnim() const { return m_PendingAnim; }
    const Gui::Text& GetCurrentAnim() const { return m_CurrentAnim; }
    const Gui::Text& GetLoadedAttachment(int32_t i) const { return m_LoadedAttachments[i]; }
    float GetYOffset() const { return m_YOffset; }
    float GetTurnAngle() const { return m_TurnAngle; }
    int32_t GetMood() const { return m_Mood; }
    Gui::MeshGraphics* GetModel() const { return m_Instance; }
    Gui::MeshGraphics* GetAttachmentModel(int32_t i) const { return m_AttachmentInstances[i]; }

    // "FeGrubItemImpl" as a GUI type; false when already there.
    static bool Register();

private:
    HRESULT BuildGrub();
    void LoadAttachment(const Gui::Text& name, int32_t i);
    void UnloadAttachment(int32_t i);
    void ReleaseModels();
    void MarkChanged();

    float m_InvWidth = 1.0f;
    float m_InvHeight = 1.0f;
    float m_YOffset = 0.0f;
    Gui::Text m_RecordName;
    Gui::Text m_PendingAnim;
    Gui::Text m_CurrentAnim;
    float m_AnimSpeed = 1.0f;
    Gui::Text m_VictoryAnim;
    float m_Health = 100.0f;
    uint8_t m_Poisoned = 0;
    uint8_t m_NoClassOffset = 0;
    // A grub of a match wears its team's colour; one set up from a record
    // alone wears the model's own.
    uint8_t m_HasTeamColour = 0;
    uint8_t m_TeamColour[4] = {255, 255, 255, 255};
    Gui::Text m_ClassName;
    Gui::Text m_AttachmentNames[kSlots];
    Gui::Text m_LoadedAttachments[kSlots];
    Gui::MeshGraphics* m_Instance = nullptr; // owned
    Gui::MeshGraphics* m_AttachmentInstances[kSlots] = {}; // owned
    int32_t m_BodyAnim = -1;
    int32_t m_MouthAnim = -1;
    uint8_t m_AnimMode = 0;
    float m_TurnAngle = 0.0f;
    int32_t m_Mood = kMood_Still;
};

class FeGrubItem : public Gui::HandleOf<FeGrubItemImpl>
{
public:
    using HandleOf<FeGrubItemImpl>::HandleOf;
    using HandleOf<FeGrubItemImpl>::operator=;
    // From the layout file; an empty handle when the item is no grub item.
    static void Create(FeGrubItem& out, uint32_t uItemId);
    void SetTurnAngle(float fAngle) const;
    void SetGrubByIndex(int32_t nGrub, int32_t nDamageState, bool bNoClassOffset) const;
    void SetMood(int32_t nMood) const;
    void SetGrubFromTeam(const FeTeamLook& team, const FeGrubRecordView& grub) const;
    // The victory dance's clip, "Victory1" for an unknown dance.
    void SetGrub(const char* pszClass, const char* pszHead, const char* pszEyes, const char* pszMouth,
                 const char* pszVictoryDance) const;
    // These need an item.
    bool HasAnimationFinished() const;
    void StopAnimations() const;
    void SetAnimation(const char* pszClip, uint8_t uMode, float fSpeed) const;
    Gui::Text GetRecordName() const;
    void SetRecordName(const char* pszName) const;
};
