// The render states that text, sprite-set and bitmap descriptors switch
// (depth test, depth writing, blending): six attribute objects shared by
// every descriptor of one kind, made with the first live descriptor and
// released with the last. Each kind owns one set.
#pragma once

#include <cstdint>

class XAttribute;
class XPsShaderInstance;

class XSharedRenderStates
{
public:
    void Acquire();
    void Release();
    // Depth test less-equal (on) or always (off).
    XAttribute* DepthTest(bool bOn) const { return m_apStates[bOn ? 0 : 1]; }
    XAttribute* DepthWrite(bool bOn) const { return m_apStates[bOn ? 2 : 3]; }
    // Source alpha over one (additive) or over one minus source alpha.
    XAttribute* Blend(bool bAdditive) const { return m_apStates[bAdditive ? 5 : 4]; }
    // Puts the state that a sprite flag bit (0x0001 depth writing, 0x0002
    // depth test, 0x0010 additive blending) chooses into the shader, and
    // sets or clears the bit in *puFlags.
    void Apply(XPsShaderInstance* pShader, uint16_t uFlag, bool bOn, uint16_t* puFlags) const;

private:
    uint32_t m_uUsers = 0;
    XAttribute* m_apStates[6] = {};
};
