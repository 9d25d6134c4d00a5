/*
 * Reads toys from whichever of the two toy rows is selected; the selection is shared by all
 * functions here, so an index means something only while the row it came from stays selected. The
 * records are layered: a grub, camera, particle or mesh record extends the mood record, which
 * extends the position record, which extends the base record. Each reader clears its whole record,
 * has the layer below fill its part, then opens its own block and adds its keys. A failure at any
 * layer ends the read with E_FAIL.
 */
#include "grubs/framework/ResourceGroupToys.h"

#include <cstring>

#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

using Script::Datum;

namespace
{
uint32_t g_uToyType = kResourceType_FeToys;

// Must come before ToyBlock or any direct GetGroup call, as neither checks the index.
bool CheckIndex(uint32_t uIndex)
{
    return QOR_CHECK(uIndex < ResourceGroupMan::GetGroupCount(g_uToyType), "FeToy index is too high");
}

// The toy's "Toy" block, null (reported with the text) when it has none.
const Datum* ToyBlock(uint32_t uIndex, const char* pszMissing)
{
    const Datum* pBlock = ResourceGroupMan::GetGroup(g_uToyType, uIndex)->Find("Toy");
    // Called as a function so that the text can differ by caller.
    QorCheck(pBlock != nullptr, __FILE__, __LINE__, pszMissing);
    return pBlock;
}

// A sub-block of the "Toy" block, null (reported) when either is missing.
const Datum* SubBlock(uint32_t uIndex, const char* pszName)
{
    const Datum* pToy = ToyBlock(uIndex, "Child != 0");
    const Datum* pBlock = pToy ? pToy->Find(pszName) : nullptr;
    // Asked only when the "Toy" block exists, since ToyBlock has already reported its absence.
    if (pToy)
        QOR_CHECK(pBlock != nullptr, "Child != 0");
    return pBlock;
}

// Fills the record the reader's record extends; false (reported with the
// text) when that fails.
template <class Base, class Record>
bool FillBase(HRESULT (*pfnRead)(uint32_t, Base*), uint32_t uIndex, Record* pOut, const char* pszFailure)
{
    return QorCheck(XSUCCEEDED(pfnRead(uIndex, pOut)), __FILE__, __LINE__, pszFailure);
}

// A single key of the "Toy" block.
HRESULT ToyKey(uint32_t uIndex, const char* pszKey, const char** ppOut)
{
    if (!CheckIndex(uIndex))
        return E_FAIL;
    const Datum* pToy = ToyBlock(uIndex, "Child != 0");
    return pToy ? Script::AsText(pToy, pszKey, ppOut) : E_FAIL;
}

// The mood sub-block's readers share their start: the index, the record
// cleared, the mood data filled, the sub-block opened.
template <class Record>
const Datum* StartMoodKind(uint32_t uIndex, Record* pOut, const char* pszBlock, const char* pszFailure)
{
    if (!CheckIndex(uIndex))
        return nullptr;
    *pOut = Record{};
    // Each layer reports its own failure: a toy without a "Toy" block fails the check in ToyBlock,
    // then those in GetPositionData, GetMoodData and here, four for one cause.
    if (!FillBase<ToyMoodData>(ResourceGroupToys::GetMoodData, uIndex, pOut, pszFailure))
        return nullptr;
    return SubBlock(uIndex, pszBlock);
}
} // namespace

namespace ResourceGroupToys
{
// Switches the row for every later call in the program. Indices obtained before the switch must be
// looked up again.
void SelectToyGroup(uint32_t uType)
{
    QOR_CHECK(uType == kResourceType_FeToys || uType == kResourceType_GameToys, "Must be one of the toy groups");
    g_uToyType = uType;
}

uint32_t GetSelectedToyGroup()
{
    return g_uToyType;
}

uint32_t GetToyCount()
{
    return ResourceGroupMan::GetGroupCount(g_uToyType);
}

HRESULT GetToyName(uint32_t uIndex, const char** ppOut)
{
    if (!CheckIndex(uIndex))
        return E_FAIL;
    *ppOut = ResourceGroupMan::GetGroup(g_uToyType, uIndex)->GetName().GetText();
    return S_OK;
}

HRESULT GetBackground(uint32_t uIndex, const char** ppOut)
{
    return ToyKey(uIndex, "Background", ppOut);
}

HRESULT GetToyType(uint32_t uIndex, const char** ppOut)
{
    return ToyKey(uIndex, "ToyType", ppOut);
}

// An unknown name gives E_FAIL without a report, unlike GetGrubToyByName.
HRESULT GetToyTypeByName(const char* pszName, const char** ppOut)
{
    uint32_t uIndex = 0;
    if (ResourceGroupMan::FindGroupByName(g_uToyType, pszName, &uIndex) != S_OK)
        return E_FAIL;
    return GetToyType(uIndex, ppOut);
}

// Compares case-sensitively and walks the whole row on each call. A toy whose type can't be read
// is reported on the way and not counted; pszToyType must not be null.
uint32_t CountToysOfType(const char* pszToyType)
{
    uint32_t uFound = 0;
    const uint32_t uCount = GetToyCount();
    for (uint32_t u = 0; u < uCount; ++u)
    {
        // Reset for each toy, so a failed read can't leave the previous toy's type to be counted
        // again.
        const char* pszType = nullptr;
        if (GetToyType(u, &pszType) == S_OK && pszType && std::strcmp(pszType, pszToyType) == 0)
            ++uFound;
    }
    return uFound;
}

HRESULT GetBaseData(uint32_t uIndex, ToyBaseData* pOut)
{
    if (!CheckIndex(uIndex))
        return E_FAIL;
    *pOut = ToyBaseData{};
    // Set before the block is opened, so that a failed read still names the toy.
    pOut->GroupName = ResourceGroupMan::GetGroup(g_uToyType, uIndex)->GetName().GetText();
    const Datum* pToy = ToyBlock(uIndex, "Could not find FETop within data group");
    if (!pToy)
        return E_FAIL;
    Script::AsText(pToy, "ToyType", &pOut->ToyType);
    Script::AsText(pToy, "Background", &pOut->Background);
    Script::AsText(pToy, "?ProgressRequired", &pOut->ProgressRequired);
    Script::AsText(pToy, "Tag", &pOut->Tag);
    return S_OK;
}

HRESULT GetPositionData(uint32_t uIndex, ToyPositionData* pOut)
{
    if (!CheckIndex(uIndex))
        return E_FAIL;
    *pOut = ToyPositionData{};
    if (!FillBase<ToyBaseData>(GetBaseData, uIndex, pOut, "Could not find base data"))
        return E_FAIL;
    // Looked up again because the base record keeps texts, not the block they came from.
    const Datum* pToy = ToyBlock(uIndex, "Could not find FeToy within data group");
    const Datum* pPosition = pToy ? pToy->Find("ToyPosition") : nullptr;
    // The first test stops a missing "Toy" block from being reported a second time as a missing
    // position.
    if (!pToy || !QOR_CHECK(pPosition != nullptr, "Could not find ToyPosition within data group"))
        return E_FAIL;
    Script::AsText(pPosition, "AttachTo", &pOut->AttachTo);
    Script::AsText(pPosition, "Locator", &pOut->Locator);
    Script::ToVector(pPosition, "Position", &pOut->Position);
    Script::ToVector(pPosition, "Scale", &pOut->Scale);
    Script::ToBool(pPosition, "Movable", &pOut->Movable);
    return S_OK;
}

HRESULT GetCursorData(uint32_t uIndex, ToyCursorData* pOut)
{
    if (!CheckIndex(uIndex))
        return E_FAIL;
    *pOut = ToyCursorData{};
    if (!FillBase<ToyPositionData>(GetPositionData, uIndex, pOut, "Could not find position data"))
        return E_FAIL;
    const Datum* pCursor = SubBlock(uIndex, "CursorInfo");
    if (!pCursor)
        return E_FAIL;
    bool bMouse = false;
    bool bHighlight = false;
    Script::ToBool(pCursor, "Mouse", &bMouse);
    Script::ToBool(pCursor, "Highlight", &bHighlight);
    // "Mouse" wins when both flags are true. With neither, the fault in the data is reported,
    // CursorKind keeps its cleared value and the read still succeeds.
    if (bMouse)
        pOut->CursorKind = ToyCursorData::kCursor_Mouse;
    else if (bHighlight)
        pOut->CursorKind = ToyCursorData::kCursor_Highlight;
    else
        QOR_CHECK(false, "Should be mouse or highlight");
    return S_OK;
}

// Serves both as a reader of its own and as the layer under the four mood kinds, which reach it
// through StartMoodKind.
HRESULT GetMoodData(uint32_t uIndex, ToyMoodData* pOut)
{
    if (!CheckIndex(uIndex))
        return E_FAIL;
    *pOut = ToyMoodData{};
    if (!FillBase<ToyPositionData>(GetPositionData, uIndex, pOut, "Could not find position data"))
        return E_FAIL;
    const Datum* pMood = SubBlock(uIndex, "MoodInfo");
    if (!pMood)
        return E_FAIL;
    Script::AsText(pMood, "DefaultMoodGID", &pOut->DefaultMoodGID);
    Script::AsText(pMood, "?LinkedGID", &pOut->LinkedGID);
    return S_OK;
}

// The parts are handed out as names only; none of them is looked up here, so a name without a
// group goes unnoticed at this point.
HRESULT GetGrubData(uint32_t uIndex, ToyGrubData* pOut)
{
    const Datum* pGrub = StartMoodKind(uIndex, pOut, "Grub", "Could not find position data");
    if (!pGrub)
        return E_FAIL;
    Script::AsText(pGrub, "GrubGID", &pOut->GrubGID);
    Script::AsText(pGrub, "HeadGID", &pOut->HeadGID);
    Script::AsText(pGrub, "EyesGID", &pOut->EyesGID);
    Script::AsText(pGrub, "MouthGID", &pOut->MouthGID);
    Script::AsText(pGrub, "TrinketGID", &pOut->TrinketGID);
    Script::ToBool(pGrub, "UseLighting", &pOut->UseLighting);
    return S_OK;
}

HRESULT GetCameraData(uint32_t uIndex, ToyCameraData* pOut)
{
    const Datum* pCamera = StartMoodKind(uIndex, pOut, "CameraInfo", "Could not find position data");
    if (!pCamera)
        return E_FAIL;
    Script::ToBool(pCamera, "IntroCamera", &pOut->IntroCamera);
    return S_OK;
}

// Differs from its siblings in the failure text passed down; the path is the same.
HRESULT GetParticleData(uint32_t uIndex, ToyParticleData* pOut)
{
    const Datum* pParticle = StartMoodKind(uIndex, pOut, "ParticleInfo", "Could not find mood data");
    if (!pParticle)
        return E_FAIL;
    Script::AsText(pParticle, "ParticleResource", &pOut->ParticleResource);
    Script::ToBool(pParticle, "UseLighting", &pOut->UseLighting);
    return S_OK;
}

HRESULT GetMeshData(uint32_t uIndex, ToyMeshData* pOut)
{
    const Datum* pMesh = StartMoodKind(uIndex, pOut, "MeshInfo", "Could not find position data");
    if (!pMesh)
        return E_FAIL;
    Script::AsText(pMesh, "MeshResource", &pOut->MeshResource);
    Script::ToBool(pMesh, "UseLighting", &pOut->UseLighting);
    // This key and the two after it are optional: without them DrawLast is false and both texts
    // are null, with no report.
    Script::ToBool(pMesh, "?DrawLast", &pOut->DrawLast);
    Script::AsText(pMesh, "?LayerName", &pOut->LayerName);
    Script::AsText(pMesh, "?MappedPath", &pOut->MappedPath);
    return S_OK;
}

HRESULT GetGrubToyByName(const char* pszName, ToyGrubData* pOut)
{
    uint32_t uIndex = 0;
    // The lookup sits inside the check's condition, so the macro has to evaluate it in every
    // build; otherwise uIndex would stay 0 and the first toy would be read. It searches the
    // selected row alone.
    if (!QOR_CHECK(ResourceGroupMan::FindGroupByName(g_uToyType, pszName, &uIndex) == S_OK,
                   "Could not find the GID, it should be somewhere in CommonData/FeToys.txt"))
        return E_FAIL;
    return GetGrubData(uIndex, pOut);
}
} // namespace ResourceGroupToys
