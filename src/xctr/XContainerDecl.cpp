/*
 * Turns the field rows of a container class into static field records and closes the class's field
 * setup. For each row, QorFieldBuilder::Add takes an entry from NextEntry and, on the first setup
 * only, has Fill write it; Finish then passes the class to XContainerClass::FinishSetup. The
 * entries belong to the caller's deque, and each record points into its own entry, so entries must
 * stay where they are once filled.
 */
#include <cstdio>

#include "xbase/XDebug.h"
#include "xctr/XContainerDeclImpl.h"

QorFieldBuilder::QorFieldBuilder(QorClass* pClass, XContainerClass* pOwn, std::deque<QorFieldEntry>& entries)
    : m_pOwn(pOwn), m_Entries(entries)
{
    // The setup function of one class must never build another's fields.
    if (pClass != pOwn)
    {
        QOR_CHECK(false, "pClass == &c_class");
        m_pOwn = nullptr;
    }
    QorClass* pParent = pOwn ? pOwn->GetParent() : nullptr;
    // The parent must be set up first: its field count is where this class's indices begin, and a
    // list not yet built would make them overlap the parent's.
    if (pParent && pParent != pOwn)
        m_nFirstIndex = static_cast<uint32_t>(static_cast<XContainerClass*>(pParent)->GetFieldList().size());
    // A class set up again (after the container unit stopped) makes its
    // descriptors from the records it built the first time.
    m_bReuse = !m_Entries.empty();
}

QorFieldEntry* QorFieldBuilder::NextEntry()
{
    if (m_nNext >= m_Entries.size())
        m_Entries.emplace_back();
    return &m_Entries[m_nNext++];
}

void QorFieldBuilder::Fill(QorFieldEntry* pEntry, const char* pszName, uint32_t uOffset, bool bMulti,
                           XBase::TypeInfo* pType, const void* pDefault, XFieldSetter pfnMarking,
                           const QorFieldAttrs& attrs)
{
    uint32_t uFlags = kFieldStandard;
    if (bMulti)
        uFlags |= kFieldMulti;
    if (attrs.bTransient)
        uFlags |= kFieldTransient;
    if (attrs.nObsoleteFrom >= 0)
        uFlags |= kFieldObsolete;
    if (attrs.bPlain)
        uFlags |= kFieldVertexData;
    // The packed word holds a 16-bit offset and an 8-bit index.
    QOR_ASSERT(uOffset <= 0xFFFF);
    // NextEntry has already advanced m_nNext, hence the - 1. With 3 parent fields, the first row
    // gets 3 + 1 - 1 = 3.
    uint32_t uIndex = m_nFirstIndex + m_nNext - 1;
    QOR_ASSERT(uIndex <= 0xFF);

    // Counts the slots used, so the attributes present sit together from slot 0 whatever their
    // mix: Schema and Domain alone take slots 0 and 1.
    uint32_t nAttributes = 0;
    if (attrs.nSchemaFrom >= 0)
    {
        std::snprintf(pEntry->szSchemaFrom, sizeof(pEntry->szSchemaFrom), "%d", attrs.nSchemaFrom);
        pEntry->aSchema[0] = {pEntry->szSchemaFrom, "FromVersion"};
        pEntry->aAttributes[nAttributes++] = {"Schema", pEntry->aSchema};
    }
    if (attrs.nObsoleteFrom >= 0)
    {
        std::snprintf(pEntry->szObsoleteFrom, sizeof(pEntry->szObsoleteFrom), "%d", attrs.nObsoleteFrom);
        pEntry->aObsolete[0] = {pEntry->szObsoleteFrom, "FromVersion"};
        pEntry->aAttributes[nAttributes++] = {"Obsolete", pEntry->aObsolete};
    }
    if (attrs.pszDomainMin || attrs.pszDomainMax)
    {
        pEntry->aDomain[0] = {attrs.pszDomainMin ? attrs.pszDomainMin : "", "min"};
        pEntry->aDomain[1] = {attrs.pszDomainMax ? attrs.pszDomainMax : "", "max"};
        pEntry->aAttributes[nAttributes++] = {"Domain", pEntry->aDomain};
    }
    if (attrs.pszDescription)
    {
        pEntry->aDescription[0] = {attrs.pszDescription, "Description"};
        pEntry->aAttributes[nAttributes++] = {"Description", pEntry->aDescription};
    }

    const XFieldElement* pElement = nullptr;
    if (attrs.pszElement || attrs.pszEnum)
    {
        pEntry->element = {attrs.pszElement ? attrs.pszElement : attrs.pszEnum, 0, attrs.ppszEnumNames};
        pElement = &pEntry->element;
    }

    XFieldSetter pfnSet = attrs.pfnSetter;
    if (attrs.bMarksChanged && !pfnSet)
    {
        // Only single values (plain data and strings) have a storing setter
        // that marks.
        QOR_ASSERT(!bMulti);
        if (!bMulti)
            pfnSet = pfnMarking;
    }

    // The attribute pointer is null when the row gave no attribute entries, as with .Transient()
    // alone, instead of pointing at an array of zeroed ones.
    pEntry->record = {pszName,
                      QorFieldPacked(uOffset, uIndex, uFlags),
                      pType,
                      pElement,
                      nAttributes ? pEntry->aAttributes : nullptr,
                      nullptr,
                      pfnSet,
                      pDefault};
}

int32_t QorFieldBuilder::Finish()
{
    if (!m_pOwn)
        return 0;
    return XContainerClass::FinishSetup(m_pOwn);
}
