// The grub toy: a grub of a class in the front end's scene, dressed in a
// head, eyes, mouth and trinket attachment ("DEFAULT" wears the current
// player's own choice), standing at its place or hanging at a scene node
// or another toy, and acting out its moods: clips, faces, looking and
// pointing at other toys, the electrocuted look.
//
// What shows is a poser (ToyGrubPoser.h). Posers are kept in a table shared
// by every grub toy, one per grub class in use: a shown toy borrows the
// poser of its class and gives it back, hidden, when it is hidden. The
// table never holds more posers than there are grub classes, so two shown
// toys of one class cannot both have one.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/frontend/ToyMoody.h"
#include "xbase/QorPtr.h"
#include "xbase/XString.h"

class ToyGrubPoser;
struct ToyGrubData;

class ToyGrub : public ToyMoody
{
    QOR_DECLARE_TASK_CLASS(ToyGrub, XEntityClass)

public:
    // The own block: poser entry, grub class, head, eyes, mouth, trinket,
    // use lighting and three zero bytes.
    static constexpr uint32_t kBlockSize = 28;

    // One entry of the shared poser table.
    struct PoserEntry
    {
        XString ClassName;
        QorPtr<ToyGrubPoser> Poser;
        uint8_t Attached = 0;
        uint8_t InUse = 0;
    };

    ToyGrub();
    ~ToyGrub() override;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    int32_t GraphicalUpdate(uint32_t uClock) override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kBlockSize + ToyMoody::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Show(bool bRestart) override;
    void Hide(bool bRelease) override;

    HRESULT AttachParticle(BaseParticleEffect* pEffect, const char* pszLocator, bool bFlag) override;
    HRESULT AttachMesh(BaseMesh* pMesh, const char* pszLocator, bool bFlag) override;
    HRESULT AttachInstance(MeshView* pInstance, const char* pszNode, bool bFlag) override;
    HRESULT AttachToToy(ToyPositioned* pTarget, const char* pszLocator) override;
    void SetPosition(float x, float y, float z) override;
    void Reattach() override;

    HRESULT GestureAt(const char* pszId) override;
    HRESULT GestureAtToy(int32_t nIndex) override;
    HRESULT LookAt(const char* pszId) override;
    HRESULT LookAtToy(int32_t nIndex) override;
    HRESULT SetVisibility(bool bVisible) override;
    HRESULT CustomCommand(const char* pszCommand, const char* pszParam) override;
    bool IsIdle() override;
    void PlayAnim(const char* pszAnim) override;
    void PlayLoopingAnim(const char* pszAnim) override;
    void PlayEmote(const char* pszEmote) override;

    void ReadGrubData(const ToyGrubData& data);
    void SetupGrub();
    void AssignPoser();
    // Dresses the poser in the toy's attachments ("DEFAULT": the current
    // player's).
    void UpdateUniform();
    bool IsUniformChanged();

    ToyGrubPoser* GetPoser() const;
    uint32_t GetDataIndex() const { return m_uGrubDataIndex; }
    XString GetGrubClass() const { return Text(m_GrubGid); }

    // The shared table (tests).
    static const std::vector<PoserEntry>& GetPoserTable();
    static uint32_t GetTotalGrubClasses() { return c_TotalGrubClasses; }
    static void ReleaseGrubData(uint32_t uIndex);
    // Lets go of every poser and empties the table (the manager's
    // shutdown).
    static void ReleaseAll();

private:
    // Hangs the poser where the toy's data says; true when it hangs.
    bool PlacePoser();
    void SendHandle(uint32_t uCode, int32_t nIndex);
    void SendName(uint32_t uCode, const char* pszName);
    HRESULT AimAt(const char* pszId, HRESULT (ToyGrub::*pfnAt)(int32_t));

    static constexpr uint32_t kNotCounted = 0xFFFFFFFFu;
    static std::vector<PoserEntry> c_ToyGrubData;
    static uint32_t c_TotalGrubClasses;

    uint32_t m_uGrubDataIndex = ~0u;
    uint32_t m_GrubGid = ~0u;
    uint32_t m_HeadGid = ~0u;
    uint32_t m_EyesGid = ~0u;
    uint32_t m_MouthGid = ~0u;
    uint32_t m_TrinketGid = ~0u;
    uint8_t m_UseLighting = 0;
};
