// The target helper's callback of a gadget: it forwards the question to the
// gadget's own IsValidTarget.
#pragma once

#include "grubs/Gadgets/TargetHelper.h"

template <class TGadget> class GadgetTargetCallback : public TargetHelperCallback
{
public:
    explicit GadgetTargetCallback(TGadget* pGadget) : m_pGadget(pGadget) {}
    bool IsValidTarget(float x, float y) override { return m_pGadget->IsValidTarget(x, y); }

private:
    TGadget* m_pGadget;
};
