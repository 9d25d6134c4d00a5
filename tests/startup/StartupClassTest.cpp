// The start-up class set checked against the one table of expected class
// records (tests/data/startup/classes.txt): every class built so far is
// registered with its kind, parent and unit, and every engine class that is
// registered has a 'built' row. Every engine library is linked, so a class
// that exists while its row still says 'pending' fails. Later work flips
// rows from 'pending'.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "xbase/QorClassManager.h"
#include "xbase/QorObject.h"
#include "xbase/XUnit.h"
#include "xmath/XMathTypeInfo.h"

namespace
{
// One line of the class table. The status word becomes three flags; when none is set the row
// counts as pending, so a misspelt status is treated as pending too.
struct Row
{
    std::string kind;
    uint32_t uCategory;
    std::string unit, name, parent;
    bool bBuilt;
    bool bDiffers;
    bool bExtra; // registered beyond the table's rows
};

// Fields are separated by white space and read in a fixed order, so no name may contain a space. A
// '#' starts a comment in the first column only. A file that cannot be opened gives an empty list,
// which the row count in the first test catches.
std::vector<Row> ReadTable()
{
    std::vector<Row> rows;
    std::ifstream in(std::string(QOR_TEST_DATA_DIR) + "/startup/classes.txt");
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        Row row;
        std::string status;
        fields >> row.kind >> row.uCategory >> row.unit >> row.name >> row.parent >> status;
        row.bBuilt = status == "built";
        row.bDiffers = status == "differs";
        row.bExtra = status == "extra";
        rows.push_back(row);
    }
    return rows;
}

// Walks the linked list of registrars and keys it by class name. If two classes shared a name, the
// one later in the list would replace the other. The map holds plain pointers and owns none of the
// registrars.
std::map<std::string, const QorClassRegistrar*> EngineClasses()
{
    std::map<std::string, const QorClassRegistrar*> classes;
    for (const QorClassRegistrar* p = QorGetClassRegistrars(); p; p = p->pNext)
        if (p->pUnit) // test classes belong to no unit
            classes[p->pClass->GetClassName()] = p;
    return classes;
}

TEST(StartupClasses, TableMatchesWhatIsRegistered)
{
    std::vector<Row> rows = ReadTable();
    // Guards against a missing or shortened table, with which the loop below would check little or
    // nothing. Extra rows are left out of the count, so adding one does not change the 650.
    ASSERT_EQ(std::count_if(rows.begin(), rows.end(), [](const Row& row) { return !row.bExtra; }), 650);
    std::map<std::string, const QorClassRegistrar*> classes = EngineClasses();
    std::set<std::string> builtNames;
    for (const Row& row : rows)
    {
        // For these rows the class just has to be registered; its category, parent and unit are
        // not compared. The name is still noted, or the last loop would report the class.
        if (row.bDiffers || row.bExtra)
        {
            EXPECT_TRUE(classes.count(row.name)) << row.name;
            builtNames.insert(row.name);
            continue;
        }
        if (!row.bBuilt)
        {
            // Every engine library is linked here: a class that is registered
            // exists, and its row must say so.
            EXPECT_FALSE(classes.count(row.name)) << row.name << " exists but its row says pending: mark it built";
            continue;
        }
        builtNames.insert(row.name);
        auto it = classes.find(row.name);
        // An ASSERT, since the iterator is used next: one missing class ends the whole test and
        // later rows go unchecked.
        ASSERT_NE(it, classes.end()) << row.name << " is marked built but not registered";
        QorClass* pClass = it->second->pClass;
        EXPECT_EQ(pClass->GetCategory(), row.uCategory) << row.name;
        // A root class has no parent to ask for a name, and the table writes "-" in its place.
        EXPECT_EQ(pClass->IsRoot() ? std::string("-") : std::string(pClass->GetParent()->GetClassName()), row.parent)
            << row.name;
        EXPECT_STREQ(it->second->pUnit->pszName, row.unit.c_str()) << row.name;
    }
    // The opposite direction: finds registered classes that have no row at all. Names from pending
    // rows are not in builtNames, so such a class fails both here and above.
    for (const auto& entry : classes)
        EXPECT_TRUE(builtNames.count(entry.first)) << entry.first << " is registered: mark its row built";
}

// The 48 value type infos of the math unit: record name and value size.
struct ValueTypeRow
{
    XBase::TypeInfo* pType;
    const char* pszName;
    // Bytes, from the number of components times their width: Vector3f is 3 * 4 = 12, Vector3s 3 *
    // 2 = 6, Vector3b 3 and Matrix43f 12 * 4 = 48. The packed colours Color4444 and Color1555 take
    // 2 bytes in total.
    uint16_t uSize;
};
const ValueTypeRow c_aValueTypes[] = {
    {&XMath::XColor1fTypeInfo::c_instance, "Color1f", 4},
    {&XMath::XColor2fTypeInfo::c_instance, "Color2f", 8},
    {&XMath::XColor3fTypeInfo::c_instance, "Color3f", 12},
    {&XMath::XColor4fTypeInfo::c_instance, "Color4f", 16},
    {&XMath::XColor1ubTypeInfo::c_instance, "Color1ub", 1},
    {&XMath::XColor2ubTypeInfo::c_instance, "Color2ub", 2},
    {&XMath::XColor3ubTypeInfo::c_instance, "Color3ub", 3},
    {&XMath::XColor4ubTypeInfo::c_instance, "Color4ub", 4},
    {&XMath::XColor4444TypeInfo::c_instance, "Color4444", 2},
    {&XMath::XColor1555TypeInfo::c_instance, "Color1555", 2},
    {&XMath::XCoord1fTypeInfo::c_instance, "Coord1f", 4},
    {&XMath::XCoord2fTypeInfo::c_instance, "Coord2f", 8},
    {&XMath::XCoord3fTypeInfo::c_instance, "Coord3f", 12},
    {&XMath::XCoord4fTypeInfo::c_instance, "Coord4f", 16},
    {&XMath::XCoord1sTypeInfo::c_instance, "Coord1s", 2},
    {&XMath::XCoord2sTypeInfo::c_instance, "Coord2s", 4},
    {&XMath::XCoord3sTypeInfo::c_instance, "Coord3s", 6},
    {&XMath::XCoord4sTypeInfo::c_instance, "Coord4s", 8},
    {&XMath::XCoord1bTypeInfo::c_instance, "Coord1b", 1},
    {&XMath::XCoord2bTypeInfo::c_instance, "Coord2b", 2},
    {&XMath::XCoord3bTypeInfo::c_instance, "Coord3b", 3},
    {&XMath::XCoord4bTypeInfo::c_instance, "Coord4b", 4},
    {&XMath::XNormal2fTypeInfo::c_instance, "Normal2f", 8},
    {&XMath::XNormal3fTypeInfo::c_instance, "Normal3f", 12},
    {&XMath::XNormal4fTypeInfo::c_instance, "Normal4f", 16},
    {&XMath::XNormal2sTypeInfo::c_instance, "Normal2s", 4},
    {&XMath::XNormal3sTypeInfo::c_instance, "Normal3s", 6},
    {&XMath::XNormal4sTypeInfo::c_instance, "Normal4s", 8},
    {&XMath::XNormal2bTypeInfo::c_instance, "Normal2b", 2},
    {&XMath::XNormal3bTypeInfo::c_instance, "Normal3b", 3},
    {&XMath::XNormal4bTypeInfo::c_instance, "Normal4b", 4},
    {&XMath::XVector2fTypeInfo::c_instance, "Vector2f", 8},
    {&XMath::XVector3fTypeInfo::c_instance, "Vector3f", 12},
    {&XMath::XVector4fTypeInfo::c_instance, "Vector4f", 16},
    {&XMath::XVector2sTypeInfo::c_instance, "Vector2s", 4},
    {&XMath::XVector3sTypeInfo::c_instance, "Vector3s", 6},
    {&XMath::XVector4sTypeInfo::c_instance, "Vector4s", 8},
    {&XMath::XVector2bTypeInfo::c_instance, "Vector2b", 2},
    {&XMath::XVector3bTypeInfo::c_instance, "Vector3b", 3},
    {&XMath::XVector4bTypeInfo::c_instance, "Vector4b", 4},
    {&XMath::XMatrix3fTypeInfo::c_instance, "Matrix3f", 36},
    {&XMath::XMatrix43fTypeInfo::c_instance, "Matrix43f", 48},
    {&XMath::XMatrix4fTypeInfo::c_instance, "Matrix4f", 64},
    {&XMath::XBoundSphereTypeInfo::c_instance, "BoundSphere", 16},
    {&XMath::XBoundBoxTypeInfo::c_instance, "BoundBox", 24},
    {&XMath::XFrustumTypeInfo::c_instance, "Frustum", 28},
    {&XMath::XRayTypeInfo::c_instance, "Ray", 28},
    {&XMath::XQuatTypeInfo::c_instance, "Quat", 16}};

// Works in two halves. The first collects the type ids of value types and classes in one set, so a
// clash between the two kinds is caught as well. The second restarts the class manager and records
// the order in which classes are announced.
TEST(StartupClasses, DistinctTypeIdsAndParentsInitialisedFirst)
{
    std::map<std::string, const QorClassRegistrar*> classes = EngineClasses();
    std::set<uint16_t> ids;
    // Adding or removing a row stops the build until this number is changed with it.
    static_assert(sizeof(c_aValueTypes) / sizeof(c_aValueTypes[0]) == 48, "every value type");
    for (const ValueTypeRow& row : c_aValueTypes)
    {
        EXPECT_STREQ(row.pType->GetRecord()->pszName, row.pszName);
        EXPECT_EQ(row.pType->GetSize(), row.uSize) << row.pszName;
        EXPECT_EQ(row.pType->GetTypeCode(), 30u) << row.pszName;
        EXPECT_STREQ(row.pType->GetUnit()->pszName, "XMath") << row.pszName;
        EXPECT_NE(row.pType->GetTypeId(), 0u) << row.pszName;
        // insert reports false in second when the id is already present, so the check names the
        // later of two types sharing an id.
        EXPECT_TRUE(ids.insert(row.pType->GetTypeId()).second) << row.pszName;
    }
    for (const auto& entry : classes)
    {
        uint16_t uId = entry.second->pClass->GetTypeId();
        EXPECT_NE(uId, 0u) << entry.first;
        EXPECT_TRUE(ids.insert(uId).second) << entry.first;
    }

    // sigslot needs the receiver to derive from has_slots, whose destructor disconnects it. The
    // signal therefore keeps no link to this local object once the test returns.
    struct Recorder : sigslot::has_slots<sigslot::single_threaded>
    {
        std::vector<const QorClass*> order;
        void OnClass(const QorClass* p) { order.push_back(p); }
    } recorder;
    // Start again from a shut-down manager, so that the initialisation below really takes place
    // while the recorder listens.
    QorClassManager::Shutdown();
    // A set, because many classes share a unit and each unit is to be registered once. It is
    // ordered by address, so the units are registered in no meaningful order and parents coming
    // first has to be the manager's own doing.
    std::set<const XUnit*> units;
    for (const auto& entry : classes)
        units.insert(entry.second->pUnit);
    for (const XUnit* pUnit : units)
        QorRegisterUnitClasses(pUnit, nullptr);
    QorClassManager::Initialise();
    // Connected after Initialise and before InitialiseAll: classes announced earlier are not in
    // the recorded order.
    QorClassManager::ClassRegistered().Connect(&recorder, &Recorder::OnClass);
    QorClassManager::InitialiseAll();
    // Gives the index of the announcement, or the size of the list for a class that was not
    // recorded.
    auto Position = [&](const QorClass* p) {
        return std::find(recorder.order.begin(), recorder.order.end(), p) - recorder.order.begin();
    };
    for (const auto& entry : classes)
    {
        QorClass* pClass = entry.second->pClass;
        // Roots have no parent to compare with, and unrecorded classes have no position. A
        // recorded class whose parent was not recorded is still compared and fails, because the
        // parent's position is then the list's size.
        if (!pClass->IsRoot() && Position(pClass) < static_cast<std::ptrdiff_t>(recorder.order.size()))
        {
            EXPECT_LT(Position(pClass->GetParent()), Position(pClass)) << entry.first;
        }
    }
    // Leaves the manager shut down; a test that runs later has to register and initialise what it
    // needs.
    QorClassManager::Shutdown();
}

// The engine units and their start-up modules, with priorities; units of
// work still to come are pending.
TEST(StartupClasses, UnitsAndModulesRegistered)
{
    struct ModuleRow
    {
        const char* pszModule;
        const char* pszUnit;
        // Higher values run earlier: XStringAlloc with 120 comes before Storage with 10, and Rezur
        // with -100 after both. Equal values are allowed, as with Storage and ComponentRegistry.
        int32_t nPriority;
        bool bPending;
    } modules[] = {
        {"XStringAlloc", "XBase", 120, false}, {"Storage", "XBase", 10, false},
        {"ComponentRegistry", "XBase", 10, false}, {"QorClass", "XBase", 0, false},
        {"BaseTypeConverters", "XBase", 0, false}, {"ValueType", "XBase", 0, false},
        {"CPU_id", "XBase", 0, false}, {"Rezur", "XBase", -100, false},
        {"InvSqrt", "XMath", 32, false}, {"MFImpl", "XCtr", 90, false},
        {"XAction", "XCtr", 10, false}, {"XContainer", "XCtr", 0, false},
        {"XXml_tagging", "XXml", 0, false},
        {"XEntityClass", "XApp", 0, true}, {"XServiceClass", "XApp", 0, true},
        {"XLogicEntityClass", "XApp", 0, true}, {"StateManager", "XS", 0, false},
        {"SkinInvSqrt", "XS", 32, true}, {"XSAnimVoodoo", "XSAnim", 0, false},
        {"XPfxVoodoo", "XPfx", 0, true},
    };
    for (const ModuleRow& row : modules)
    {
        // Pending modules are skipped without a check that they are absent, unlike pending rows of
        // the class table. Such a row has to be switched to false by hand once its module exists.
        if (row.bPending)
            continue;
        XUnit* pUnit = QorFindUnit(row.pszUnit);
        ASSERT_NE(pUnit, nullptr) << row.pszUnit;
        const XUnitModule* pFound = nullptr;
        // Names are compared as text, not by pointer. The search does not stop at a match, so if a
        // unit listed a name twice, the last one would be checked.
        for (const XUnitModule* p = pUnit->m_pModules; p; p = p->m_pNext)
            if (std::string(p->pszName) == row.pszModule)
                pFound = p;
        ASSERT_NE(pFound, nullptr) << row.pszModule;
        EXPECT_EQ(pFound->nPriority, row.nPriority) << row.pszModule;
    }
    // Every listed unit's modules run by descending priority.
    for (XUnit* pUnit = QorGetFirstUnit(); pUnit; pUnit = pUnit->m_pNext)
        for (const XUnitModule* p = pUnit->m_pModules; p && p->m_pNext; p = p->m_pNext)
            EXPECT_GE(p->nPriority, p->m_pNext->nPriority) << pUnit->pszName;
}
} // namespace
