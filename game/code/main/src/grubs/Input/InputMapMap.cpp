/*
 * Computes the slope of a linear rescale once and passes the other tree calls down to a single
 * child. The child may be null: it then adds no sources or values, takes no replacement, and
 * counts as connected with no event.
 */
#include "grubs/Input/InputMapMap.h"

#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "xbase/XDebug.h"

InputMapMap::InputMapMap(InputMapper* pChild, float fInputMin, float fInputMax, float fOutputMin, float fOutputMax)
    : m_pChild(pChild), m_fInputMin(fInputMin), m_fInputMax(fInputMax), m_fOutputMin(fOutputMin),
      m_fOutputMax(fOutputMax), m_dSlope(0.0)
{
    // The slope stays 0 when the check fails, which avoids dividing by zero for equal limits. For
    // input 0 to 1 and output 1 to -1 it is -2, so 0.25 gives 1 + 0.25 * -2 = 0.5.
    if (QOR_CHECK(fInputMin < fInputMax, "m_fInputMin < m_fInputMax"))
        m_dSlope = (static_cast<double>(fOutputMax) - fOutputMin) / (static_cast<double>(fInputMax) - fInputMin);
}

void InputMapMap::CollectSources(InputSourceList& rList) const
{
    if (m_pChild)
        m_pChild->CollectSources(rList);
}

void InputMapMap::CollectValues(std::vector<const float*>& rValues) const
{
    if (m_pChild)
        m_pChild->CollectValues(rValues);
}

namespace
{
void AddFloat(Script::Datum* pParent, const char* pszName, float fValue)
{
    Script::Token value;
    // A value that cannot be formatted is left out of the datum, and Save still succeeds.
    if (XSUCCEEDED(Script::Token::PrintF(value, Script::kToken_Float, "%f", static_cast<double>(fValue))))
        Script::Datum::Add(pParent, pszName, value);
}
} // namespace

Script::Datum* InputMapMap::Save(const char* pszName) const
{
    Script::Datum* pDatum = NewNode(pszName, "Map");
    if (!pDatum)
        return nullptr;
    AddFloat(pDatum, "Imin", m_fInputMin);
    AddFloat(pDatum, "Imax", m_fInputMax);
    AddFloat(pDatum, "Omin", m_fOutputMin);
    AddFloat(pDatum, "Omax", m_fOutputMax);
    AddChildForm(pDatum, m_pChild.Get(), "Mapper");
    // The reference NewNode took passes to the caller.
    return pDatum;
}

void InputMapMap::ReplaceSource(InputSource* pSource)
{
    if (m_pChild)
        m_pChild->ReplaceSource(pSource);
}

bool InputMapMap::GetEvents(bool* pbConnected, bool* pbChanged, int32_t* pnArgument)
{
    if (!m_pChild)
    {
        *pbConnected = true;
        *pbChanged = false;
        *pnArgument = -1;
        return false;
    }
    return m_pChild->GetEvents(pbConnected, pbChanged, pnArgument);
}
