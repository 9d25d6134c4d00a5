// The grub's input, equipment and gadget control: the input record filled
// by logical GUI input events, the active grub's input each step, equipment
// requests and selection, the gadget control exchange and the interaction
// circle.
#include "grubs/Grubs/Grub.h"

bool Grub::OnInputLink(void* pGrub, const PropertyInputEvent& rEvent)
{
    if (pGrub)
        static_cast<Grub*>(pGrub)->HandleInputEvent(rEvent);
    return false;
}

void Grub::HandleInputEvent(const PropertyInputEvent& rEvent)
{
}

void Grub::SetActive(bool bActive)
{
}

void Grub::SetControl(bool bOn, bool bReselect)
{
}

bool Grub::RequestEquipment(int32_t nEquip)
{
    return false;
}

void Grub::SelectEquipment(int32_t nEquip)
{
    m_Data.m_Equipment = nEquip;
}

void Grub::UpdateGadgetControl(uint32_t uContext)
{
}

void Grub::ProcessActiveInput()
{
}

void Grub::ProcessInteractions()
{
}

void Grub::ClearInput(uint32_t uInput)
{
}

void Grub::SetInputPress(uint32_t uInput, float fValue)
{
}

void Grub::ClearInputEdges()
{
}

void Grub::SetTargetMarker(bool bOn)
{
}

void Grub::ShowThoughtBubble(bool bOn)
{
}
