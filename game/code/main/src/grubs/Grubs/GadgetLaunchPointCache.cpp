/*
 * Samples the fire points of a posed grub mesh along its aim clip and keeps them in rows, one per
 * class hash, each with a list of samples per equipment item. A build sets the item limit first,
 * because new rows are sized by it and AddEquip and SetEquip refuse indices at or above it;
 * AddEquip poses the meshes and hands its samples to SetEquip. Save writes the bytes Serialise
 * makes, and Load reads a stream whole before LoadFromBytes checks and takes it over. Both byte
 * formats must change together, since the file carries no field names or version.
 */
#include "grubs/Grubs/GadgetLaunchPointCache.h"

#include <cstring>

#include "grubs/Grubs/GrubsUnit.h"
#include "xbase/IXStream.h"
#include "xbase/Logging.h"
#include "xbase/QorPtr.h"
#include "xbase/Win32Storage.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"
#include "xbase/XSaveFile.h"
#include "xmath/XMath.h"
#include "xrm/XMeshInstance.h"
#include "xrm/XResourceInstance.h"

namespace
{
constexpr const char* kMeshLayers = "Main:Grubs,ForegroundShadow:Shadow";
constexpr float kHalfPi = 1.57079632679489662f;

void PutU32(std::vector<uint8_t>& rOut, uint32_t v)
{
    // Shifting puts the low byte first whatever the machine's own byte order: 61 becomes 3D 00 00
    // 00.
    for (int i = 0; i < 4; ++i)
        rOut.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutF32(std::vector<uint8_t>& rOut, float f)
{
    uint32_t v;
    // The bit pattern is copied, not the value converted: 1.0f goes out as 0x3F800000, where a
    // cast to an integer would write 1.
    std::memcpy(&v, &f, sizeof(v));
    PutU32(rOut, v);
}

float GetF32(XBoundedReader& r)
{
    const uint32_t v = r.U32();
    float f;
    std::memcpy(&f, &v, sizeof(f));
    return f;
}

// The x and y of a locator's world position; false when the mesh has none.
bool LocatorXY(XMeshInstance* pMesh, const char* pszLocator, float* pX, float* pY)
{
    XMatrix43f m;
    if (!pMesh || XFAILED(pMesh->GetLocatorTransform(pszLocator, &m)))
    {
        *pX = *pY = 0.0f;
        // The outputs are written on failure too, because AddEquip ignores the result and uses the
        // coordinates either way.
        return false;
    }
    *pX = m.m41;
    *pY = m.m42;
    return true;
}

// A clip index by name; -1 for none (empty or unknown name).
int32_t FindClip(XMeshInstance* pMesh, const char* pszName)
{
    // The name may be null, but the mesh may not: it is used without a test once the name is not
    // empty.
    uint32_t u = 0;
    if (!pszName || !*pszName || XFAILED(pMesh->FindAnim(pszName, &u)))
        return -1;
    return static_cast<int32_t>(u);
}
} // namespace

void GadgetLaunchPointCache::Init()
{
    // With a limit of 0 no item index is valid, so entries can be stored only after SetMaxEquips
    // or a successful load.
    m_uMaxEquips = 0;
    m_Classes.clear();
}

void GadgetLaunchPointCache::Clear()
{
    // Unlike Init, this leaves the item limit alone, so rows added afterwards have the same width
    // as before.
    m_Classes.clear();
    m_Classes.shrink_to_fit();
}

uint32_t GadgetLaunchPointCache::FindOrAddClass(uint32_t uClassHash, bool* pbAdded)
{
    for (uint32_t i = 0; i < m_Classes.size(); ++i)
    {
        if (m_Classes[i].m_uClassHash == uClassHash)
        {
            if (pbAdded)
                *pbAdded = false;
            return i;
        }
    }
    // The index handed back is the row's position. Rows are only ever appended, so it stays good
    // until the table is cleared, initialised or loaded anew.
    Row row;
    row.m_uClassHash = uClassHash;
    row.m_Equips.resize(m_uMaxEquips);
    m_Classes.push_back(std::move(row));
    if (pbAdded)
        *pbAdded = true;
    return static_cast<uint32_t>(m_Classes.size() - 1);
}

void GadgetLaunchPointCache::SetEquip(uint32_t uRow, uint32_t uEquipIndex, const std::vector<Sample>& rSamples)
{
    if (!QOR_CHECK(uRow < m_Classes.size(), "uRow < m_Classes.size()") ||
        !QOR_CHECK(uEquipIndex < m_uMaxEquips, "uEquipIndex < m_uMaxEquips"))
        return;
    std::vector<std::vector<Sample>>& rEquips = m_Classes[uRow].m_Equips;
    // A row may have been added while the limit was lower. It is widened here and never narrowed,
    // so its existing entries survive.
    if (rEquips.size() < m_uMaxEquips)
        rEquips.resize(m_uMaxEquips);
    rEquips[uEquipIndex] = rSamples;
}

void GadgetLaunchPointCache::AddEquip(uint32_t uRow, uint32_t uEquipIndex, const char* pszGrubMesh,
                                      const char* pszWeaponMesh, const char* pszAttachPoint, const char* pszAimAnim,
                                      const char* pszHoldAnim, const char* pszFireAnim, float fDeploymentTime)
{
    // Tested before any mesh is created, so a bad index costs no loading and changes nothing.
    if (!QOR_CHECK(uEquipIndex < m_uMaxEquips, "uEquipIndex < m_uMaxEquips") ||
        !QOR_CHECK(uRow < m_Classes.size(), "uRow < m_Classes.size()"))
        return;
    QorPtr<XMeshInstance> pGrub;
    HRESULT hRes = GrmCreateInstance(pszGrubMesh, pGrub, kMeshLayers, false);
    if (!QOR_CHECK(XSUCCEEDED(hRes) && pGrub, "((HRESULT)(hRes) >= 0)"))
        return;
    QorPtr<XMeshInstance> pWeapon;
    if (pszWeaponMesh && *pszWeaponMesh)
    {
        hRes = GrmCreateInstance(pszWeaponMesh, pWeapon, kMeshLayers, false);
        // A weapon that cannot be created or attached is reported, but the build goes on; without
        // a weapon instance the fire points are read from the grub mesh.
        if (QOR_CHECK(XSUCCEEDED(hRes) && pWeapon, "((HRESULT)(hRes) >= 0)"))
        {
            hRes = pGrub->AttachChild(pWeapon.Get(), pszAttachPoint);
            QOR_CHECK(XSUCCEEDED(hRes), "((HRESULT)(hRes) >= 0)");
        }
    }
    // Samples keep only x and y, so the quarter turn about y has to come before any locator is
    // read: it decides which plane of the mesh they describe.
    pGrub->SetRotation(XVector3f{0.0f, kHalfPi, 0.0f}, true);

    const int32_t nAim = FindClip(pGrub.Get(), pszAimAnim);
    const int32_t nHold = FindClip(pGrub.Get(), pszHoldAnim);
    const int32_t nFire = FindClip(pGrub.Get(), pszFireAnim);
    pGrub->SetAnimPoseByName("Base", 0.0f, 1.0f);
    if (nFire >= 0)
        pGrub->SetAnimPose(static_cast<uint32_t>(nFire), fDeploymentTime, 1.0f);

    std::vector<Sample> samples;
    if (nAim < 0)
    {
        // Without an aim clip there is nothing to sweep, so the entry is one sample at the grub's
        // attach point. Its stored direction is (1, 0), yet GetLaunchPoint answers a zero
        // direction for an entry of one sample.
        pGrub->Update(0.0f);
        Sample s = {0.0f, 1.0f, 0.0f, 0.0f};
        LocatorXY(pGrub.Get(), pszAttachPoint, &s.m_OffsetX, &s.m_OffsetY);
        samples.push_back(s);
    }
    else
    {
        // Sample 0 belongs to the end of the aim clip, sample 90 to its start.
        const uint32_t uAim = static_cast<uint32_t>(nAim);
        // At the expected 2 seconds a step is 2 / 90, about 0.022 s: sample 0 is posed at 2.0,
        // sample 45 at 1.0 and sample 90 at 0. A different length is reported but still swept from
        // end to end, as the step comes from the measured length.
        const float fLength = pGrub->GetAnimLength(uAim);
        QOR_CHECK(fLength == kAimAngleLength, "fAimAnimLength == kAimAngleLength");
        const float fStep = fLength / static_cast<float>(kAimSteps);
        // The fire points are the weapon's; without a weapon the grub's own.
        XMeshInstance* pPoints = pWeapon ? pWeapon.Get() : pGrub.Get();
        samples.resize(kAimSamples);
        // Two passes are needed because offsets and directions come from different poses. This one
        // reads offsets with the fire clip at full weight and the hold clip at none; the second
        // reads directions with those weights swapped.
        if (nFire >= 0)
            pGrub->SetAnimWeight(static_cast<uint32_t>(nFire), 1.0f);
        if (nHold >= 0)
            pGrub->SetAnimPose(static_cast<uint32_t>(nHold), 0.0f, 0.0f);
        for (uint32_t i = 0; i < kAimSamples; ++i)
        {
            pGrub->SetAnimPose(uAim, fLength - static_cast<float>(i) * fStep, 1.0f);
            // The update takes no time; it comes between setting the pose and reading the locators
            // in both passes.
            pGrub->Update(0.0f);
            LocatorXY(pPoints, "Firepoint1", &samples[i].m_OffsetX, &samples[i].m_OffsetY);
        }
        if (nFire >= 0)
            pGrub->SetAnimWeight(static_cast<uint32_t>(nFire), 0.0f);
        if (nHold >= 0)
            pGrub->SetAnimPose(static_cast<uint32_t>(nHold), 0.0f, 1.0f);
        for (uint32_t i = 0; i < kAimSamples; ++i)
        {
            // The first pass left the aim clip at its start, so each angle has to be posed again.
            pGrub->SetAnimPose(uAim, fLength - static_cast<float>(i) * fStep, 1.0f);
            pGrub->Update(0.0f);
            float x1, y1, x2, y2;
            LocatorXY(pPoints, "Firepoint1", &x1, &y1);
            LocatorXY(pPoints, "Firepoint2", &x2, &y2);
            // The direction runs from Firepoint2 towards Firepoint1. With the points at (0, 0) and
            // (3, 4) the squared length is 25, r is about 0.2 and the direction about (0.6, 0.8).
            const float dx = x1 - x2, dy = y1 - y2;
            const float fLenSq = dx * dx + dy * dy;
            // Coincident points have no direction: zero rather than the huge
            // value the estimate gives for 0.
            const float r = fLenSq > 0.0f ? QorRsqrt(fLenSq) : 0.0f;
            samples[i].m_DirX = dx * r;
            samples[i].m_DirY = dy * r;
        }
    }
    SetEquip(uRow, uEquipIndex, samples);
}

std::vector<uint8_t> GadgetLaunchPointCache::Serialise() const
{
    // The sizes add up as 8 bytes for the file, 8 per row, 4 per entry and 16 per sample. One row
    // of 61 empty entries takes 8 + 8 + 244 = 260 bytes, and an entry of 91 samples adds 1456.
    // LoadFromBytes accepts only a limit of 61 with rows of that width, so a build needs that
    // limit for its file to load.
    std::vector<uint8_t> out;
    PutU32(out, m_uMaxEquips);
    PutU32(out, static_cast<uint32_t>(m_Classes.size()));
    for (const Row& rRow : m_Classes)
    {
        PutU32(out, rRow.m_uClassHash);
        PutU32(out, static_cast<uint32_t>(rRow.m_Equips.size()));
        for (const std::vector<Sample>& rEntry : rRow.m_Equips)
        {
            PutU32(out, static_cast<uint32_t>(rEntry.size()));
            for (const Sample& s : rEntry)
            {
                PutF32(out, s.m_DirX);
                PutF32(out, s.m_DirY);
                PutF32(out, s.m_OffsetX);
                PutF32(out, s.m_OffsetY);
            }
        }
    }
    return out;
}

HRESULT GadgetLaunchPointCache::Save(const char* pszPath, IXStorage* pStorage) const
{
    const std::vector<uint8_t> bytes = Serialise();
    XSaveFile save;
    HRESULT hr = save.Open(pszPath, pStorage);
    if (XFAILED(hr))
        return hr;
    uint32_t nWritten = 0;
    hr = save.GetStream()->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &nWritten);
    // A short write counts as a failure even when the stream reports success, and the file is
    // abandoned before Commit could put it in place.
    if (XFAILED(hr) || nWritten != bytes.size())
    {
        save.Abandon();
        return E_FAIL;
    }
    return save.Commit();
}

HRESULT GadgetLaunchPointCache::LoadFromBytes(const void* pData, uint32_t nSize)
{
    // First pass: the whole file must hold together before anything changes.
    XBoundedReader check(pData, nSize);
    const uint32_t uMaxEquips = check.U32();
    // The class count is bounded by the bytes left before it sizes any vector. A row takes at
    // least 8 + 4 * 61 = 252 bytes, so a 260-byte file can claim one class at most.
    const uint32_t uClasses = check.U32();
    bool bGood = check.Ok() && uMaxEquips == kFileMaxEquips;
    // Each row takes at least its hash, its count and one count per entry.
    bGood = bGood && uClasses <= check.Remaining() / (8u + 4u * kFileMaxEquips);
    for (uint32_t c = 0; bGood && c < uClasses; ++c)
    {
        check.U32();
        bGood = check.U32() == uMaxEquips;
        for (uint32_t e = 0; bGood && e < uMaxEquips; ++e)
        {
            // The count is limited to 0, 1 or 91 before it is multiplied, so the product cannot
            // overflow. These are the sizes GetLaunchPoint handles as nothing, a fixed point and a
            // full sweep.
            const uint32_t n = check.U32();
            bGood = (n == 0 || n == 1 || n == kAimSamples) && check.Skip(n * sizeof(Sample));
        }
        bGood = bGood && check.Ok();
    }
    // Bytes left over after the last row refuse the file as well.
    bGood = bGood && check.Ok() && check.Remaining() == 0;
    if (!QOR_CHECK(bGood, "the launch-point cache file does not read: the cache keeps its rows"))
        return E_FAIL;

    // The second pass reads the same bytes from the start, so its counts can size the vectors
    // without being tested again.
    XBoundedReader r(pData, nSize);
    r.U32(); // max equips and class count: checked above
    r.U32();
    std::vector<Row> classes(uClasses);
    for (Row& rRow : classes)
    {
        rRow.m_uClassHash = r.U32();
        rRow.m_Equips.resize(r.U32());
        for (std::vector<Sample>& rEntry : rRow.m_Equips)
        {
            rEntry.resize(r.U32());
            for (Sample& s : rEntry)
            {
                // The order of the four fields must match Serialise.
                s.m_DirX = GetF32(r);
                s.m_DirY = GetF32(r);
                s.m_OffsetX = GetF32(r);
                s.m_OffsetY = GetF32(r);
            }
        }
    }
    // Limit and rows are replaced together, and only after everything has been read, so they
    // always describe the same table.
    m_uMaxEquips = uMaxEquips;
    m_Classes = std::move(classes);
    return S_OK;
}

HRESULT GadgetLaunchPointCache::Load(const char* pszPath, IXStorage* pStorage)
{
    if (!pStorage)
        pStorage = QorGetDefaultStorage();
    if (!pStorage)
        return E_FAIL;
    IXStream* pStream = nullptr;
    HRESULT hr = pStorage->OpenStream(pszPath, 1, &pStream);
    // A file that does not open returns the storage's own error and logs no warning here; failures
    // after this point are logged and come back as E_FAIL.
    if (XFAILED(hr))
        return hr;
    if (!pStream)
        return E_FAIL;
    std::vector<uint8_t> bytes;
    XBoundedStreamReader reader;
    hr = reader.Begin(pStream);
    // The size is tested before the buffer is allocated, so an oversized file never claims its
    // memory.
    if (XSUCCEEDED(hr) && !QOR_CHECK(reader.Remaining() <= kMaxFileSize, "the launch-point cache file is too large"))
        hr = E_FAIL;
    if (XSUCCEEDED(hr))
    {
        bytes.resize(static_cast<size_t>(reader.Remaining()));
        hr = reader.Read(bytes.data(), bytes.size());
    }
    // There is no return between opening and here, so the reader is ended and the stream released
    // on failure as well as success.
    reader.End();
    pStream->Release();
    if (XSUCCEEDED(hr))
        hr = LoadFromBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The cache is one the game goes on without (launches then start at
    // the grub's origin), so a damaged file is named and passed over.
    if (XFAILED(hr))
        QorGetUnitLogStream(&g_GrubsUnit, XUnitContext::kWarning)
            ->Printf("the launch-point cache \"%s\" does not read (%s); launches start at the grubs' origins\n",
                     pszPath ? pszPath : "", bytes.empty() ? "it is empty or too large" : "its rows do not hold together");
    return XFAILED(hr) ? E_FAIL : S_OK;
}

void GadgetLaunchPointCache::GetLaunchPointFault(uint32_t uRow, uint32_t uEquipIndex, float* pLaunchOffset,
                                                 float* pDirection) const
{
    if (!QOR_CHECK(uEquipIndex < m_uMaxEquips, "uEquipIndex < m_uMaxEquips") ||
        !QOR_CHECK(pLaunchOffset != nullptr, "pLaunchOffset != 0"))
        return;
    // Item and offset pointer have passed, so the row is what brought the call here. It is
    // reported, and the zeros let the launch start at the grub's origin.
    QOR_CHECK(uRow < m_Classes.size(), "uRow < m_Classes.size()");
    pLaunchOffset[0] = pLaunchOffset[1] = pLaunchOffset[2] = 0.0f;
    if (pDirection)
        pDirection[0] = pDirection[1] = pDirection[2] = 0.0f;
}
