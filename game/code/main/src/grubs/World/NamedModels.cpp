/*
 * Keeps a map from mesh name to a view with its playback state, and advances at most one clip per
 * model by the frame's time. Place and GetClipLength go through Get, which adds a missing name;
 * Play and FindView only search. Play sets the clip and poses its first frame, Update moves the
 * time on, and Pose decides whether the clip continues or ends.
 */
#include "grubs/World/NamedModels.h"

#include <string_view>

#include "grubs/World/BaseMesh.h"
#include "grubs/World/MeshViewCreate.h"
#include "xmath/XVector3.h"

NamedModels::NamedModels() = default;

NamedModels::~NamedModels() = default;

NamedModels::Model* NamedModels::Get(const char* pszName)
{
    if (!pszName || !*pszName)
        return nullptr;
    auto it = m_Models.find(std::string_view(pszName));
    if (it != m_Models.end())
        return &it->second;
    // The entry is added even when CreateMeshView gives nothing. Its null view marks the missing
    // resource, so callers must test pView as well as the returned pointer.
    Model& rModel = m_Models[pszName];
    rModel.pView = CreateMeshView(pszName, kLayers);
    // A new instance shows at the origin until it is placed: made hidden, a
    // model asked only for a clip's length never appears.
    if (rModel.pView)
        rModel.pView->SetVisible(false);
    return &rModel;
}

MeshView* NamedModels::FindView(const char* pszName) const
{
    if (!pszName)
        return nullptr;
    auto it = m_Models.find(std::string_view(pszName));
    return it == m_Models.end() ? nullptr : it->second.pView.get();
}

void NamedModels::Place(const char* pszName, float x, float y, bool bShow)
{
    Model* pModel = Get(pszName);
    if (!pModel || !pModel->pView)
        return;
    pModel->pView->SetPosition(XVector3f{x, y, 0.0f});
    pModel->pView->SetVisible(bShow);
}

void NamedModels::Play(const char* pszName, const char* pszClip)
{
    if (!pszName)
        return;
    auto it = m_Models.find(std::string_view(pszName));
    if (it == m_Models.end() || !it->second.pView)
        return;
    Model& rModel = it->second;
    if (!pszClip || !*pszClip)
    {
        rModel.bPlaying = false;
        rModel.pView->StopAnims(-1);
        return;
    }
    uint32_t uClip = 0;
    // An unknown clip returns before any field changes, so one already playing goes on.
    if (!rModel.pView->FindAnim(pszClip, &uClip))
        return;
    rModel.uClip = uClip;
    rModel.fTime = 0.0f;
    rModel.fLength = rModel.pView->GetAnimLength(uClip);
    rModel.bPlaying = true;
    Pose(rModel);
}

float NamedModels::GetClipLength(const char* pszName, const char* pszClip)
{
    Model* pModel = Get(pszName);
    uint32_t uClip = 0;
    if (!pModel || !pModel->pView || !pszClip || !*pszClip || !pModel->pView->FindAnim(pszClip, &uClip))
        return 0.0f;
    return pModel->pView->GetAnimLength(uClip);
}

void NamedModels::Update(float fSeconds)
{
    // The negated comparison refuses NaN along with zero and negative times.
    if (!(fSeconds > 0.0f))
        return;
    for (auto& [name, rModel] : m_Models)
    {
        if (!rModel.bPlaying || !rModel.pView)
            continue;
        rModel.fTime += fSeconds;
        Pose(rModel);
    }
}

void NamedModels::Pose(Model& rModel)
{
    // With a length of 1.0, a time of 0.99 plus 0.03 gives 1.02, which is set back to 1.0 and ends
    // the clip. A clip of length 0 ends within Play itself.
    if (rModel.fTime < rModel.fLength)
    {
        rModel.pView->SetAnimPose(rModel.uClip, rModel.fTime, 1.0f);
        return;
    }
    // Played out: the last pose holds.
    rModel.fTime = rModel.fLength;
    rModel.pView->SetAnimPose(rModel.uClip, rModel.fLength, 1.0f);
    rModel.pView->UpdatePose();
    rModel.bPlaying = false;
}

void NamedModels::Clear()
{
    m_Models.clear();
}
