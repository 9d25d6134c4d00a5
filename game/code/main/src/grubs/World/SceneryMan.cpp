/*
 * Lends out ten physics objects that are created up front, and gives scripts access to them
 * through handles. Initialise fills the slots with suspended objects; a spawn takes the lowest
 * free slot, resumes its object and returns a handle made of slot and generation. The natives that
 * need an object resolve the handle first, and a stale one aborts the calling script. An old
 * handle fails in two ways: freeing clears the slot's bit, and the next hand-out raises the
 * generation. The natives reach the script side through a link that lasts as long as the
 * registered instance.
 */
#include "grubs/World/SceneryMan.h"

#include <cstring>

#include "grubs/World/PhysicsObject.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "script/ScriptNatives.h"
#include "script/ScriptReport.h"
#include "script/ScriptStack.h"
#include "script/ScriptToken.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(SceneryMan, BaseManager, XEntityClass, &CLSID_SceneryMan, &g_GameUnit)

SceneryMan* SceneryMan::c_pTheInstance = nullptr;

namespace
{
// The abort result (E_ABORT), which the script machine turns into a throw
// in the calling script.
constexpr HRESULT kAbort = MakeResult(0x80004004u);

// The entries are matched by position, so their order has to follow the fields of SceneryLink. The
// table is static because the script side is handed its address.
const Script::SceneryLink g_Link = {&SceneryMan::IsPhysicsObjectInRect, &SceneryMan::Spawn,
                                    &SceneryMan::CheckObject, &SceneryMan::SetObjectHealth,
                                    &SceneryMan::GetObjectHealth};

// Values on the script stack are found by the hash of their name, so the strings passed here have
// to be spelt exactly as the script side spells them.
uint32_t Key(const char* psz)
{
    return Script::Token::CalcHash(psz);
}

// The object of a script's handle: E_ABORT for an invalid handle (a throw
// in the calling script), E_FAIL (reported) for a valid handle without an
// object.
HRESULT ObjectOf(Script::Stack& s, const char* pszEntry, PhysicsObject** ppObject)
{
    uint32_t uHandle = 0;
    HRESULT hr = s[Key("handle")].GetUint(&uHandle);
    if (XFAILED(hr))
        return hr;
    SceneryMan* pMan = SceneryMan::GetInstance();
    if (!pMan || !pMan->IsValidHandle(uHandle))
        return kAbort;
    *ppObject = pMan->GetObject(uHandle);
    // This happens when Initialise could not create the slot's object: the slot can still be
    // marked as in use, and its handle passes the check above.
    if (!*ppObject)
    {
        Script::Report(Script::kReport_Failure,
                       "%s : *** FAILURE ***\n\t...retrieved invalid physics object (yet the handle was supposedly valid)\n",
                       pszEntry);
        return E_FAIL;
    }
    return S_OK;
}
} // namespace

SceneryMan::SceneryMan()
{
    // Only the first instance publishes the natives, and for the same reason only that one
    // withdraws them in the destructor.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
    {
        c_pTheInstance = this;
        Script::SetSceneryLink(&g_Link);
    }
}

SceneryMan::~SceneryMan()
{
    if (c_pTheInstance != this)
        return;
    // The link goes first, so that no script call can arrive while the slots are being emptied.
    Script::SetSceneryLink(nullptr);
    for (QorPtr<PhysicsObject>& p : m_apObjects)
        p = nullptr;
    c_pTheInstance = nullptr;
}

void SceneryMan::Initialise()
{
    // With no bit set, every handle from before is invalid, whatever its generation.
    m_uInUse = 0;
    TaskMan* pTaskMan = TaskMan::GetInstance();
    for (uint32_t i = 0; i < kPhysicsObjects_Max; ++i)
    {
        m_auGenerations[i] = 0;
        PhysicsObject* pObject = static_cast<PhysicsObject*>(PhysicsObject::c_class.GetCreateFunction()());
        m_apObjects[i] = pObject;
        // The slot stays empty, and later code has to expect a null object in it.
        if (!pObject)
            continue;
        pObject->Initialise();
        if (pTaskMan)
            pTaskMan->AddChild(this, pObject);
        // The object waits suspended under this manager until AllocateObject resumes it.
        pObject->Suspend();
    }
}

// The layout is 2 bytes for the mask, 20 for the ten generations and 1 left for the base class, 23
// in all. LoadData reads the same order, so the two have to change together.
uint32_t SceneryMan::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_uInUse, 2);
    std::memcpy(pDest + 2, m_auGenerations, sizeof(m_auGenerations));
    TaskObject::SaveData(pDest + 2 + sizeof(m_auGenerations));
    return kSnapshotSize;
}

// Mask and generations come back together, so a handle that was valid when the data was saved is
// valid again afterwards. The ten slots give a mask of 0x3FF; higher bits are dropped.
uint32_t SceneryMan::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_uInUse, pSource, 2);
    // Only ten slots exist.
    m_uInUse &= uint16_t((1u << kPhysicsObjects_Max) - 1);
    std::memcpy(m_auGenerations, pSource + 2, sizeof(m_auGenerations));
    TaskObject::LoadData(pSource + 2 + sizeof(m_auGenerations));
    return kSnapshotSize;
}

HRESULT SceneryMan::AllocateObject(PhysicsObject** ppObject, uint32_t* puHandle)
{
    for (uint32_t i = 0; i < kPhysicsObjects_Max; ++i)
    {
        if (m_uInUse & (1u << i))
            continue;
        m_uInUse = uint16_t(m_uInUse | (1u << i));
        // Raised before the handle is built, so the first hand-out of slot 3 has generation 1 and
        // the handle 0x00010003. The counter has 16 bits and goes from 65535 back to 0.
        ++m_auGenerations[i];
        PhysicsObject* p = m_apObjects[i].Get();
        // The result is S_OK even when the slot has no object, so a caller has to test the pointer
        // as well, as SpawnObject does.
        if (p)
            p->Resume();
        *ppObject = p;
        *puHandle = i | (uint32_t(m_auGenerations[i]) << 16);
        return S_OK;
    }
    return E_FAIL;
}

// Clears only the slot's bit, which makes its handle invalid at once. The generation stays until
// the next hand-out raises it. A pointer that is not in a used slot gives E_FAIL.
HRESULT SceneryMan::FreeObject(PhysicsObject* pObject)
{
    for (uint32_t i = 0; i < kPhysicsObjects_Max; ++i)
        if ((m_uInUse & (1u << i)) && m_apObjects[i].Get() == pObject)
        {
            m_uInUse = uint16_t(m_uInUse & ~(1u << i));
            return S_OK;
        }
    return E_FAIL;
}

bool SceneryMan::IsValidHandle(uint32_t uHandle) const
{
    const uint32_t uIndex = uHandle & 0xFFFFu;
    // The range is checked before the index is used for the shift and the array.
    if (!QOR_CHECK(uIndex < kPhysicsObjects_Max, "uIndex < size"))
        return false;
    // The handle 0x00020003 means slot 3 in its second hand-out. Once the slot has been freed and
    // taken again its generation is 3, and the handle no longer matches.
    return (m_uInUse & (1u << uIndex)) != 0 && m_auGenerations[uIndex] == (uHandle >> 16);
}

PhysicsObject* SceneryMan::GetObject(uint32_t uHandle) const
{
    // Null stands both for an invalid handle and for a slot without an object. ObjectOf checks the
    // handle itself beforehand to tell the two apart.
    return IsValidHandle(uHandle) ? m_apObjects[uHandle & 0xFFFFu].Get() : nullptr;
}

HRESULT SceneryMan::SpawnObject(const char* pszTemplate, float x, float y, float fAngle, float fPushFree,
                                uint32_t* puHandle)
{
    PhysicsObject* pObject = nullptr;
    if (XFAILED(AllocateObject(&pObject, puHandle)) || !pObject)
    {
        Script::Report(Script::kReport_Failure,
                       "SceneryMan::Spawn : *** FAILURE ***\n\t...too many physics objects in use\n");
        return E_FAIL;
    }
    pObject->Spawn({x, y}, fAngle, pszTemplate, fPushFree);
    return S_OK;
}

HRESULT SceneryMan::Spawn(Script::Stack& s)
{
    const char* pszTemplate = nullptr;
    float x = 0.0f, y = 0.0f, fAngle = 0.0f, fPushFree = 0.0f;
    // The values are read in a chain: the first failure skips the remaining reads and becomes the
    // native's result, before any slot is taken.
    HRESULT hr = s[Key("template")].GetText(&pszTemplate);
    if (XSUCCEEDED(hr))
        hr = s[Key("x")].GetFloat(&x);
    if (XSUCCEEDED(hr))
        hr = s[Key("y")].GetFloat(&y);
    if (XSUCCEEDED(hr))
        hr = s[Key("angle")].GetFloat(&fAngle);
    if (XSUCCEEDED(hr))
        hr = s[Key("pushfree")].GetFloat(&fPushFree);
    if (XFAILED(hr))
        return hr;
    uint32_t uHandle = 0;
    SceneryMan* pMan = GetInstance();
    if (!pMan)
        return E_FAIL;
    hr = pMan->SpawnObject(pszTemplate, x, y, fAngle, fPushFree, &uHandle);
    if (XFAILED(hr))
        return hr;
    return s[Key("handle")].SetUint(uHandle);
}

// The one native that takes a stale handle without aborting the script: it answers false, as it
// does when there is no manager.
HRESULT SceneryMan::CheckObject(Script::Stack& s)
{
    uint32_t uHandle = 0;
    HRESULT hr = s[Key("handle")].GetUint(&uHandle);
    if (XFAILED(hr))
        return hr;
    SceneryMan* pMan = GetInstance();
    return s[Key("valid")].SetBool(pMan && pMan->IsValidHandle(uHandle));
}

HRESULT SceneryMan::GetObjectHealth(Script::Stack& s)
{
    PhysicsObject* p = nullptr;
    const HRESULT hr = ObjectOf(s, "SceneryMan::GetObjectHealth", &p);
    if (XFAILED(hr))
        return hr;
    // The script's value is unsigned, so a negative health is reported as 0 and not as a huge
    // number.
    const int32_t n = p->GetHealth();
    return s[Key("health")].SetUint(n > 0 ? uint32_t(n) : 0u);
}

HRESULT SceneryMan::SetObjectHealth(Script::Stack& s)
{
    PhysicsObject* p = nullptr;
    HRESULT hr = ObjectOf(s, "SceneryMan::SetObjectHealth", &p);
    if (XFAILED(hr))
        return hr;
    uint32_t uHealth = 0;
    hr = s[Key("health")].GetUint(&uHealth);
    if (XFAILED(hr))
        return hr;
    // Larger values are cut to the highest signed one; 0x80000000 would otherwise turn negative in
    // the cast.
    p->SetHealthAndMax(uHealth > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(uHealth));
    return S_OK;
}

HRESULT SceneryMan::IsPhysicsObjectInRect(Script::Stack& s)
{
    float l = 0.0f, t = 0.0f, r = 0.0f, b = 0.0f;
    HRESULT hr = s[Key("top_left_x")].GetFloat(&l);
    if (XSUCCEEDED(hr))
        hr = s[Key("top_left_y")].GetFloat(&t);
    if (XSUCCEEDED(hr))
        hr = s[Key("bottom_right_x")].GetFloat(&r);
    if (XSUCCEEDED(hr))
        hr = s[Key("bottom_right_y")].GetFloat(&b);
    if (XFAILED(hr))
        return hr;
    PhysicsObject* p = nullptr;
    hr = ObjectOf(s, "SceneryMan::IsPhysicsObjectInRect", &p);
    if (XFAILED(hr))
        return hr;
    bool bIn = false;
    // An object without a valid avatar has no position to test and counts as outside; this is not
    // an error.
    if (p->GetAvatar().IsValid())
    {
        const XVector2f v = p->GetAvatar().GetPosition();
        // Y grows upwards, so the top has to be the larger value. The edges are outside: with left
        // 0, right 50, top 100 and bottom 20, the point (10, 60) is in and (0, 60) is not.
        bIn = l < v.x && v.x < r && b < v.y && v.y < t;
    }
    return s[Key("Result")].SetBool(bIn);
}
