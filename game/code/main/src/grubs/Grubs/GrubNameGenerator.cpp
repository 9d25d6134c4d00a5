/*
 * Hands out names from one shuffled copy of the text list. The static entry point builds the
 * shared instance on first request; Init turns the commas in the private copy into terminators and
 * fills a pointer list in random order, and GetNextName walks that list with a wrapping cursor.
 * The pointers lead into the copy, so both buffers must live and die together.
 */
#include "grubs/Grubs/GrubNameGenerator.h"

#include <cstring>

#include "grubs/Gui/GuiTextLibImpl.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xbase/XRandom.h"

namespace
{
constexpr const char* kNamesKey = "Gui.RandomGrubNames";

GrubNameGenerator* g_pGrubNameGenerator = nullptr;
} // namespace

GrubNameGenerator::~GrubNameGenerator()
{
    delete[] m_pszShuffledList;
    delete[] m_szAllNames;
}

GrubNameGenerator* GrubNameGenerator::GetShared() { return g_pGrubNameGenerator; }

void GrubNameGenerator::SetShared(GrubNameGenerator* pGenerator)
{
    // The new reference is taken before the old one is released, so setting the instance that is
    // already shared cannot drop its count to zero in between.
    if (pGenerator)
        pGenerator->AddRef();
    GrubNameGenerator* pOld = g_pGrubNameGenerator;
    g_pGrubNameGenerator = pGenerator;
    if (pOld)
        pOld->Release();
}

XString GrubNameGenerator::GetRandomName()
{
    if (!g_pGrubNameGenerator)
    {
        GrubNameGenerator* pNew = new GrubNameGenerator;
        // This local reference keeps the object alive during Init. The Release below then either
        // leaves SetShared's reference or, after a failed Init, deletes the object.
        pNew->AddRef();
        if (pNew->Init())
            SetShared(pNew);
        pNew->Release();
        if (!g_pGrubNameGenerator)
            return XString();
    }
    return g_pGrubNameGenerator->GetNextName();
}

bool GrubNameGenerator::Init()
{
    // The text library answers the key itself for a key it does not know.
    const char* pszNames = Gui::LookupText(kNamesKey);
    if (!QOR_CHECK(pszNames != nullptr && pszNames != kNamesKey && std::strcmp(pszNames, kNamesKey) != 0, "names"))
        return false;
    return Init(pszNames, QorGetMilliseconds());
}

bool GrubNameGenerator::Init(const char* pszNames, uint32_t uSeed)
{
    if (!QOR_CHECK(!m_pszShuffledList, "!m_pszShuffledList") || !QOR_CHECK(!m_szAllNames, "!m_szAllNames") ||
        !QOR_CHECK(pszNames != nullptr, "names"))
        return false;
    const size_t uLength = std::strlen(pszNames);
    uint32_t uCommas = 0;
    for (size_t i = 0; i < uLength; ++i)
        uCommas += pszNames[i] == ',' ? 1u : 0u;
    m_uNumNames = uCommas + 1;
    m_szAllNames = new char[uLength + 1];
    std::memcpy(m_szAllNames, pszNames, uLength + 1);

    XRandom random(uSeed);
    m_pszShuffledList = new const char*[m_uNumNames];
    m_pszShuffledList[0] = m_szAllNames;
    // Inside-out shuffle: name i goes to a drawn place j <= i, whose
    // occupant moves to i; every order is equally likely.
    char* pCursor = m_szAllNames;
    for (uint32_t i = 1; i < m_uNumNames; ++i)
    {
        // The search cannot run out, because m_uNumNames is the comma count plus one and the loop
        // takes one comma per pass.
        pCursor = std::strchr(pCursor, ',');
        *pCursor++ = '\0';
        // With i = 3 a draw of 0.6 gives 2.4, so j = 2; a draw of 1.0 would give 4, which the
        // clamp brings back to 3.
        uint32_t j = static_cast<uint32_t>(random.GetFloat() * static_cast<float>(i + 1));
        if (j > i)
            j = i;
        m_pszShuffledList[i] = m_pszShuffledList[j];
        m_pszShuffledList[j] = pCursor;
    }
    m_uNextName = 0;
    return true;
}

XString GrubNameGenerator::GetNextName()
{
    if (m_uNumNames == 0 || !m_pszShuffledList)
        return XString();
    XString name(m_pszShuffledList[m_uNextName]);
    m_uNextName = (m_uNextName + 1) % m_uNumNames;
    return name;
}
