// The six shared render-state attributes of a descriptor kind.
#include "xrm/XSharedRenderStates.h"

#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_PsShaders.h"

// Makes six attribute objects for the first user, hands them to shaders on request and drops them
// when the last user leaves. The user count decides both ends, so every Acquire needs one matching
// Release. Apply picks the on or off form of a state and keeps the caller's flag word in step with
// it.
void XSharedRenderStates::Acquire()
{
    if (m_uUsers++ > 0)
        return;
    XDepthTest* pLessEqual = QorCreateHeld<XDepthTest>();
    XDepthTest* pAlways = QorCreateHeld<XDepthTest>();
    XZBufferWriteEnable* pWriteOn = QorCreateHeld<XZBufferWriteEnable>();
    XZBufferWriteEnable* pWriteOff = QorCreateHeld<XZBufferWriteEnable>();
    XBlendModeGL* pNormal = QorCreateHeld<XBlendModeGL>();
    XBlendModeGL* pAdditive = QorCreateHeld<XBlendModeGL>();
    if (pLessEqual)
    {
        pLessEqual->m_eCompareFunction = kCompareFunctionLessEqual;
        pLessEqual->m_bEnable = true;
    }
    if (pAlways)
    {
        pAlways->m_eCompareFunction = kCompareFunctionAlways;
        pAlways->m_bEnable = true;
    }
    if (pWriteOn)
        pWriteOn->m_bEnable = true;
    if (pWriteOff)
        pWriteOff->m_bEnable = false;
    for (XBlendModeGL* p : {pNormal, pAdditive})
        if (p)
            p->m_eSourceFactor = kBlendFactorSrcAlpha;
    if (pNormal)
        pNormal->m_eDestFactor = kBlendFactorOneMinusSrcAlpha;
    if (pAdditive)
        pAdditive->m_eDestFactor = kBlendFactorOne;
    // The order is the index the getters use: DepthTest(false) reads slot 1, so pAlways must stay
    // second.
    XAttribute* const apMade[6] = {pLessEqual, pAlways, pWriteOn, pWriteOff, pNormal, pAdditive};
    for (uint32_t i = 0; i < 6; ++i)
        m_apStates[i] = apMade[i]; // the reference QorCreateHeld gave
}

void XSharedRenderStates::Release()
{
    // With two users the first call lowers the count to 1 and returns, keeping the objects.
    if (!QOR_CHECK(m_uUsers > 0, "c_uLiveDescriptors > 0") || --m_uUsers > 0)
        return;
    for (XAttribute*& p : m_apStates)
    {
        if (p)
            p->Release();
        p = nullptr;
    }
}

void XSharedRenderStates::Apply(XPsShaderInstance* pShader, uint16_t uFlag, bool bOn, uint16_t* puFlags) const
{
    XAttribute* pState = nullptr;
    if (uFlag == 0x0002)
        pState = DepthTest(bOn);
    else if (uFlag == 0x0001)
        pState = DepthWrite(bOn);
    else
        pState = Blend(bOn);
    // The flag bit changes even when no shader takes the state: flags 0x0003 with uFlag 0x0002
    // turned off become 0x0001.
    if (pShader && pState)
        QorSetAttribute(pShader, pState);
    *puFlags = static_cast<uint16_t>(bOn ? (*puFlags | uFlag) : (*puFlags & ~uFlag));
}
