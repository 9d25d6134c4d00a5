/*
 * Exercises the helper templates that sit on top of heap objects: kind tests and casts from an
 * interface pointer, the packed flags word, creation and singletons by class GUID, the setter for
 * interface members, and strings built in raw memory. Three small classes behind one interface
 * return 1, 2 and 3 from Value, so a test can tell which class answered. XHelperBase counts its
 * live objects in a global, and the tests compare it with a value taken at their start instead of
 * with zero. Creation by GUID works only while the classes are registered, which a scope object
 * does for one test.
 */
#include "xbase/QorObjectHelpers.h"

#include <gtest/gtest.h>

#include "support/AssertCatcher.h"
#include "xbase/XUnit.h"

namespace
{
constexpr GUID IID_IHelperThing = {0x5E0C1A7B, 0x2D44, 0x4F1A, {0x9B, 0x21, 0x6C, 0x33, 0x0E, 0x7D, 0x18, 0x52}};
constexpr GUID CLSID_XHelperBase = {0x8F3A2C11, 0x64B0, 0x4E7C, {0xA5, 0x19, 0x2B, 0x7E, 0x40, 0x93, 0xC6, 0x0D}};
constexpr GUID CLSID_XHelperDerived = {0x1C9E5B24, 0x0F61, 0x4A3D, {0x87, 0x5E, 0xD2, 0x04, 0x6B, 0xA1, 0x3F, 0x98}};
} // namespace

class IHelperThing : public IXTypedObject
{
public:
    virtual int Value() = 0;
};
QOR_DECLARE_IID(IHelperThing, IID_IHelperThing);

namespace
{
XUnit g_HelperTestUnit = {"HelperTest", nullptr, nullptr, nullptr, 0, nullptr, false, false};
// Moved by the constructor and destructor of XHelperBase, so an XHelperDerived counts once too.
// XHelperOther is not counted.
int g_nHelpersAlive = 0;
} // namespace

class XHelperBase : public QorObject<IHelperThing, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XHelperBase)
    QOR_BEGIN_INTERFACE_MAP(XHelperBase)
        QOR_INTERFACE_ENTRY(IHelperThing)
    QOR_END_INTERFACE_MAP()
public:
    XHelperBase() { ++g_nHelpersAlive; }
    ~XHelperBase() override { --g_nHelpersAlive; }
    int Value() override { return 1; }
};
QOR_IMPLEMENT_CLASS(XHelperBase, XHelperBase, &CLSID_XHelperBase, &g_HelperTestUnit)

class XHelperDerived : public XHelperBase
{
    // The table has no entry of its own: a query goes on to the base's table through the chain
    // entry.
    QOR_DECLARE_CLASS(XHelperDerived)
    QOR_BEGIN_INTERFACE_MAP(XHelperDerived)
        QOR_INTERFACE_ENTRY_CHAIN(XHelperBase)
    QOR_END_INTERFACE_MAP()
public:
    int Value() override { return 2; }
};
QOR_IMPLEMENT_CLASS(XHelperDerived, XHelperBase, &CLSID_XHelperDerived, &g_HelperTestUnit)

class XHelperOther : public QorObject<IHelperThing, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XHelperOther)
    QOR_BEGIN_INTERFACE_MAP(XHelperOther)
        QOR_INTERFACE_ENTRY(IHelperThing)
    QOR_END_INTERFACE_MAP()
public:
    int Value() override { return 3; }
};
// Naming itself as parent makes this class a root, so it is no kind of XHelperBase although both
// implement IHelperThing.
QOR_IMPLEMENT_CLASS(XHelperOther, XHelperOther, nullptr, &g_HelperTestUnit)

namespace
{
// Registers the test classes with the registry for one test.
struct RegisteredClasses
{
    RegisteredClasses()
    {
        QorGetRezur()->RegisterClass(&XHelperBase::c_class);
        QorGetRezur()->RegisterClass(&XHelperDerived::c_class);
    }
    // Runs also when an ASSERT_ leaves the test early, so later tests don't find these classes
    // registered. The derived class goes before its parent, the reverse of registration.
    ~RegisteredClasses()
    {
        QorGetRezur()->UnregisterClass(&XHelperDerived::c_class);
        QorGetRezur()->UnregisterClass(&XHelperBase::c_class);
    }
};
} // namespace

TEST(QorObjectHelpers, KindTestsAndDynamicCast)
{
    // These objects live on the stack, so nothing here may take and drop a reference: under OnHeap
    // the last release would delete them.
    XHelperBase base;
    XHelperDerived derived;
    XHelperOther other;
    IHelperThing* pBase = &base;
    IHelperThing* pDerived = &derived;
    IHelperThing* pOther = &other;

    AssertCatcher catcher;
    EXPECT_EQ(QorDynamicCast<XHelperBase>(pDerived), static_cast<XHelperBase*>(&derived));
    EXPECT_EQ(QorDynamicCast<XHelperDerived>(pDerived), &derived);
    EXPECT_EQ(QorDynamicCast<XHelperBase>(pBase), &base);
    EXPECT_EQ(QorDynamicCast<XHelperDerived>(pBase), nullptr);
    EXPECT_EQ(QorDynamicCast<XHelperBase>(pOther), nullptr);
    // The cast gives the null a static type from which the template can deduce the interface.
    EXPECT_EQ(QorDynamicCast<XHelperBase>(static_cast<IHelperThing*>(nullptr)), nullptr);
    EXPECT_TRUE(QorIsKindOf<XHelperBase>(pDerived));
    EXPECT_FALSE(QorIsKindOf<XHelperOther>(pDerived));
    EXPECT_FALSE(QorIsKindOf<XHelperBase>(static_cast<IHelperThing*>(nullptr)));
    // A failed dynamic cast or kind test is an ordinary answer, so nothing has been reported up to
    // here.
    EXPECT_EQ(catcher.Count(), 0u);

    // The checked cast reports a mismatch once and gives null, never a
    // wrongly typed pointer.
    EXPECT_EQ(QorCast<XHelperDerived>(pBase), nullptr);
    EXPECT_EQ(catcher.Count(), 1u);
    // The text is the condition as written inside the cast, hence T and not the class name;
    // rewording that condition breaks this check.
    EXPECT_TRUE(catcher.Saw("IsKindOf(&T::c_class)"));
}

TEST(QorObjectHelpers, FlagsWord)
{
    XHelperBase a;
    XHelperBase b;
    // Construction: index 0, modified.
    EXPECT_EQ(QorGetFlagIndex(a), 0u);
    EXPECT_TRUE(QorIsModified(a));

    struct Case
    {
        uint32_t index;
        uint8_t flags;
        uint32_t word;
    };
    // The index fills the low 24 bits and the flags the top byte: 0x02 << 24 | 0x123456 gives
    // 0x02123456. The zero row comes after one with all index bits set, so it also shows that
    // setting replaces the whole word.
    const Case cases[] = {
        {0x123456, 0x02, 0x02123456u},
        {0xFFFFFFFF, 0x81, 0x81FFFFFFu}, // index cut to 24 bits
        {0, 0, 0},
    };
    for (const Case& c : cases)
    {
        QorSetFlags(a, c.index, c.flags);
        EXPECT_EQ(a.m_uFlags, c.word);
        EXPECT_EQ(QorGetFlagByte(a), c.flags);
        QorCopyFlags(b, a);
        EXPECT_EQ(b.m_uFlags, c.word);
    }

    // A reset leaves the index at its "none" value, 0xFFFFFF, with the flag byte clear. Setting
    // modified then adds 0x02 in the top byte only, which gives 0x02FFFFFF.
    QorResetFlags(a);
    EXPECT_EQ(QorGetFlagIndex(a), kQorFlagIndexNone);
    EXPECT_FALSE(QorIsModified(a));
    QorSetModified(a);
    EXPECT_TRUE(QorIsModified(a));
    EXPECT_EQ(QorGetFlagIndex(a), kQorFlagIndexNone);
    EXPECT_EQ(a.m_uFlags, 0x02FFFFFFu);
}

TEST(QorObjectHelpers, CreateInstanceAndSingletonThroughRegistry)
{
    RegisteredClasses registered;
    const int alive = g_nHelpersAlive;

    XHelperDerived* pDerived = QorCreateInstance<XHelperDerived>();
    ASSERT_NE(pDerived, nullptr);
    EXPECT_EQ(pDerived->Value(), 2);
    EXPECT_EQ(pDerived->QorGetRefCount(), 0u);
    EXPECT_EQ(g_nHelpersAlive, alive + 1);
    {
        // The object arrives with count 0 and belongs to nobody yet. The holder takes it to 1, and
        // its destructor back to 0, which deletes the object.
        QorPtr<XHelperDerived> hold(pDerived);
    }
    EXPECT_EQ(g_nHelpersAlive, alive);

    // A class without a GUID cannot be made by class.
    EXPECT_EQ(QorCreateInstance<XHelperOther>(), nullptr);

    // Each class names its own GUID, a derived class not its parent's.
    EXPECT_EQ(XHelperBase::GetClassId(), &CLSID_XHelperBase);
    EXPECT_EQ(XHelperDerived::GetClassId(), &CLSID_XHelperDerived);
    EXPECT_EQ(XHelperOther::GetClassId(), nullptr);

    XHelperBase* pSingle = QorGetSingleton<XHelperBase>();
    ASSERT_NE(pSingle, nullptr);
    QorGetRezur()->RegisterSingleton(CLSID_XHelperBase, pSingle);
    EXPECT_EQ(QorGetSingleton<XHelperBase>(), pSingle);
    // The live count is back at its starting value after this call, so pSingle must not be used
    // any more.
    QorGetRezur()->UnregisterSingleton(CLSID_XHelperBase, pSingle);
    EXPECT_EQ(g_nHelpersAlive, alive);
}

TEST(QorObjectHelpers, InterfaceMemberSetterKeepsTheHeldObjectAlive)
{
    const int alive = g_nHelpersAlive;
    IHelperThing* pMember = nullptr;
    IHelperThing* pFirst = static_cast<IHelperThing*>(XHelperBase::c_class.CreateInstance());
    IHelperThing* pSecond = static_cast<IHelperThing*>(XHelperDerived::c_class.CreateInstance());

    QorSetInterface(pMember, pFirst);
    EXPECT_EQ(static_cast<XHelperBase*>(pFirst)->QorGetRefCount(), 1u);
    // If the setter dropped the old reference before taking the new one, the count would go from 1
    // to 0 and the object would be deleted while being set.
    QorSetInterface(pMember, pFirst); // same object: not destroyed on the way
    EXPECT_EQ(static_cast<XHelperBase*>(pFirst)->QorGetRefCount(), 1u);
    EXPECT_EQ(pMember->Value(), 1);

    QorPtr<IHelperThing> out;
    QorGetInterface(pMember, out);
    EXPECT_EQ(static_cast<XHelperBase*>(pFirst)->QorGetRefCount(), 2u);
    // Without this the first object would keep one reference past the next set, and the live count
    // would stay at alive + 2.
    out = nullptr;

    QorSetInterface(pMember, pSecond); // the first goes
    EXPECT_EQ(g_nHelpersAlive, alive + 1);
    EXPECT_EQ(pMember->Value(), 2);
    // The template argument is spelled out because nullptr has no interface type to deduce.
    QorSetInterface<IHelperThing>(pMember, nullptr);
    EXPECT_EQ(pMember, nullptr);
    EXPECT_EQ(g_nHelpersAlive, alive);
}

TEST(QorObjectHelpers, StringsConstructedInRawRecords)
{
    // No constructor or destructor runs for these bytes, so each string is constructed in place
    // and destroyed by hand. The alignment must be that of XString.
    alignas(XString) unsigned char slots[3][sizeof(XString)];
    XString* strings[3];
    for (int i = 0; i < 3; ++i)
    {
        strings[i] = QorConstructString(slots[i]);
        EXPECT_TRUE(strings[i]->IsEmpty());
    }
    *strings[1] = "shared";
    *strings[2] = *strings[1];
    // Assignment shares the text between the two strings instead of copying it, so the share count
    // is 2.
    EXPECT_EQ(strings[2]->GetShareCount(), 2u);
    for (XString* s : strings)
        QorDestroyString(s);
}
