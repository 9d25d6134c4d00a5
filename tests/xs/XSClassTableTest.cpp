// Every scene class against its table (tests/data/xs/classes*.txt): created
// by GUID, parent, version, fields in order with their kinds, types,
// attributes and defaults; archived and read back through binary and XML
// archives; read from archives of older class versions. A class is added by
// adding its rows to the data file, not by adding a test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "XsTestSupport.h"
#include "xbase/PrimitiveTypeInfo.h"
#include "xbase/QorClassManager.h"
#include "xbase/XBinaryObjectOut.h"
#include "xctr/ContainerTypeInfo.h"
#include "support/TestContainers.h"
#include "xctr/XContainerDecl.h"
#include "xctr/XMFDescriptor.h"
#include "xmath/XMathTypeInfo.h"
#include "support/XmlTestSupport.h"
#include "xs/XSUnit.h"

namespace
{
// ---------------------------------------------------------------------------
// The data file

struct FieldRow
{
    // Position in the flat field list, parents' fields first, not the position within the class's
    // own rows. If the parents have three fields, the class's first own row has index 3.
    uint32_t nIndex = 0;
    // All of these are kept as the text in the data file. def is turned into bytes only when a
    // test needs them, because that takes the field's type and, for enums, the name list. An empty
    // element, enumName or domainMin means the row has no such attribute.
    std::string name, type, def, element, enumName, description, domainMin, domainMax;
    bool bMulti = false, bTransient = false;
    // A bulk array (vertex, index and pixel data): kind bit 0x40.
    bool bBulk = false;
    // The field's setter sets the container's changed bit.
    bool bMarks = false;
    // Archived as null by the class's own Write (not a transient field).
    bool bUnarchived = false;
    // -1 stands for "no such attribute". The tests rely on this: nObsolete >= 0 marks an obsolete
    // field, and nSchema < 0 a field expected in archives of any version.
    int32_t nSchema = -1, nObsolete = -1;
};

// One case for the older-archive test: an object of the enclosing class row is written with the
// class named in declaring stamped at uVersion. That class may be the row's own class or one of
// its parents.
struct OlderRow
{
    std::string declaring;
    uint32_t uVersion = 0;
};

// Holds only the rows the class itself declares. Inherited fields are found through parent by
// AllRows, so a parent's rows are not repeated in the data file.
struct ClassRow
{
    std::string name, parent, guid;
    uint32_t uVersion = 0;
    // The category a class is expected to have when its line carries no category= token.
    uint32_t uCategory = 2;
    std::vector<FieldRow> fields;
    std::vector<OlderRow> older;
};

// Enum names are kept apart from the classes, so several fields can share one list. A name's place
// in its list is its numeric value.
struct Table
{
    std::vector<ClassRow> classes;
    std::map<std::string, std::vector<std::string>> enums;
};

// Blank-separated tokens; a double-quoted part may hold blanks (the quotes
// are dropped).
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    std::string token;
    bool bQuoted = false, bAny = false;
    for (char c : line)
    {
        // Quotes may open in the middle of a token, so desc="two words" gives the single token
        // desc=two words.
        if (c == '"')
        {
            bQuoted = !bQuoted;
            // Marks that a token has begun even if no character follows, so "" gives an empty
            // token. An empty string default can be written that way.
            bAny = true;
            continue;
        }
        if (!bQuoted && (c == ' ' || c == '\t'))
        {
            // A run of several blanks leaves bAny false after the first one, so it adds no empty
            // tokens.
            if (bAny)
                out.push_back(token);
            token.clear();
            bAny = false;
            continue;
        }
        token += c;
        bAny = true;
    }
    // The last token has no blank after it to push it out of the loop.
    if (bAny)
        out.push_back(token);
    return out;
}

// Every classes*.txt file of the data folder, classes.txt first, the
// others by name.
std::vector<std::string> TableFiles()
{
    std::vector<std::string> files;
    // Directory order is unspecified, so the paths are sorted afterwards to give the same reading
    // order on each machine. The rfind call with position 0 is a prefix test.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QOR_TEST_DATA_DIR) + "/xs"))
    {
        std::string name = entry.path().filename().string();
        if (name.rfind("classes", 0) == 0 && entry.path().extension() == ".txt" && name != "classes.txt")
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    files.insert(files.begin(), std::string(QOR_TEST_DATA_DIR) + "/xs/classes.txt");
    return files;
}

// Appends the rows of one file to the table. The order of lines matters: an older or field line
// belongs to the last class line read, so a class line must come before them. Unknown line kinds
// and attributes are reported as test failures, so a misspelt word in the data cannot silently
// drop a check. Missing tokens make at() throw.
void ReadTableFile(Table& table, const std::string& file)
{
    std::ifstream in(file);
    EXPECT_TRUE(in.good()) << file;
    std::string line;
    while (std::getline(in, line))
    {
        std::vector<std::string> t = Tokens(line);
        // Blank lines and lines starting with # carry no data. The empty test comes first because
        // t[0] needs at least one token.
        if (t.empty() || t[0][0] == '#')
            continue;
        if (t[0] == "enum")
            table.enums[t.at(1)] = std::vector<std::string>(t.begin() + 2, t.end());
        else if (t[0] == "class")
        {
            ClassRow row;
            row.name = t.at(1);
            row.parent = t.at(2);
            row.guid = t.at(3);
            row.uVersion = static_cast<uint32_t>(std::stoul(t.at(4)));
            for (size_t i = 5; i < t.size(); ++i)
            {
                if (t[i].rfind("category=", 0) == 0)
                    row.uCategory = static_cast<uint32_t>(std::stoul(t[i].substr(9)));
                else
                    ADD_FAILURE() << "unknown class attribute " << t[i];
            }
            table.classes.push_back(row);
        }
        else if (t[0] == "older")
            table.classes.back().older.push_back({t.at(2), static_cast<uint32_t>(std::stoul(t.at(3)))});
        else if (t[0] == "field")
        {
            FieldRow f;
            f.nIndex = static_cast<uint32_t>(std::stoul(t.at(1)));
            f.name = t.at(2);
            f.bMulti = t.at(3) == "multi";
            f.type = t.at(4);
            f.def = t.at(5);
            for (size_t i = 6; i < t.size(); ++i)
            {
                const std::string& a = t[i];
                size_t eq = a.find('=');
                // Splits at the first equals sign only, so a value may contain more of them. A
                // bare word such as bulk has no value and becomes the key alone.
                std::string key = a.substr(0, eq), value = eq == std::string::npos ? "" : a.substr(eq + 1);
                if (key == "schema")
                    f.nSchema = std::stoi(value);
                else if (key == "obsolete")
                    f.nObsolete = std::stoi(value);
                else if (key == "transient")
                    f.bTransient = true;
                else if (key == "bulk")
                    f.bBulk = true;
                else if (key == "unarchived")
                    f.bUnarchived = true;
                else if (key == "element")
                    f.element = value;
                else if (key == "enum")
                    f.enumName = value;
                else if (key == "desc")
                    f.description = value;
                else if (key == "marks")
                    f.bMarks = true;
                else if (key == "domain")
                {
                    // A domain is written as min,max: domain=0,1 gives domainMin "0" and domainMax
                    // "1". Both stay text because the attribute parameters are compared as text.
                    size_t comma = value.find(',');
                    f.domainMin = value.substr(0, comma);
                    f.domainMax = comma == std::string::npos ? "" : value.substr(comma + 1);
                }
                else
                    ADD_FAILURE() << "unknown attribute " << a;
            }
            table.classes.back().fields.push_back(f);
        }
        else
            ADD_FAILURE() << "unknown line " << line;
    }
}

// Merges the files into one table, so a class may name a parent or an enum from another file. If
// two files define the same enum name, the one read last replaces the other.
Table ReadTable()
{
    Table table;
    for (const std::string& file : TableFiles())
        ReadTableFile(table, file);
    return table;
}

// The table is read once, on first use, and is const afterwards. AllRows hands out pointers into
// it and DeclaringRow compares those addresses, so the rows must not be copied or moved while the
// tests run.
const Table& TheTable()
{
    static const Table s_Table = ReadTable();
    return s_Table;
}

// ---------------------------------------------------------------------------
// Value types as the tables name them

enum class Comp
{
    // For types whose memory is not plain numbers: strings, pointers and containers. Their bytes
    // hold addresses, so the tests handle them by type name and do not compare memory.
    None,
    F32,
    U8,
    I8,
    U16,
    I16,
    U32,
    I32,
    U64,
    Bool,
};

// Links a type name in the data files to its type object and its memory layout. A value takes
// nCount times CompSize(eComp) bytes: Coord3s is three I16 components, so 6 bytes.
struct TypeRow
{
    const char* pszName;
    XBase::TypeInfo* pType;
    Comp eComp;
    uint32_t nCount;
};

// A type name used in a data file must have a row here, or the tests fail on the null from
// FindType. The defaults test also compares the layout with the type object's own GetSize, so a
// wrong component count shows up there for single fields that use it.
const TypeRow c_aTypes[] = {
    {"Bool", &XBase::BooleanTypeInfo::c_instance, Comp::Bool, 1},
    {"Int8", &XBase::Int8TypeInfo::c_instance, Comp::I8, 1},
    {"Uint8", &XBase::Uint8TypeInfo::c_instance, Comp::U8, 1},
    {"Uint16", &XBase::Uint16TypeInfo::c_instance, Comp::U16, 1},
    {"Int16", &XBase::Int16TypeInfo::c_instance, Comp::I16, 1},
    {"Int32", &XBase::Int32TypeInfo::c_instance, Comp::I32, 1},
    {"Uint32", &XBase::Uint32TypeInfo::c_instance, Comp::U32, 1},
    {"Float32", &XBase::Float32TypeInfo::c_instance, Comp::F32, 1},
    {"Enum", &XBase::EnumTypeInfo::c_instance, Comp::U32, 1},
    {"FourCC", &XBase::XFourCCTypeInfo::c_instance, Comp::U32, 1},
    {"Bitfield64", &XBase::Bitfield64TypeInfo::c_instance, Comp::U64, 1},
    {"String", &XBase::StringTypeInfo::c_instance, Comp::None, 0},
    {"Pointer", &XBase::PointerTypeInfo::c_instance, Comp::None, 0},
    {"Ctr", &XCtr::ContainerTypeInfo::c_instance, Comp::None, 0},
    {"Vector2f", &XMath::XVector2fTypeInfo::c_instance, Comp::F32, 2},
    {"Vector3f", &XMath::XVector3fTypeInfo::c_instance, Comp::F32, 3},
    {"Vector4f", &XMath::XVector4fTypeInfo::c_instance, Comp::F32, 4},
    {"Coord2f", &XMath::XCoord2fTypeInfo::c_instance, Comp::F32, 2},
    {"Coord3f", &XMath::XCoord3fTypeInfo::c_instance, Comp::F32, 3},
    {"Coord4f", &XMath::XCoord4fTypeInfo::c_instance, Comp::F32, 4},
    {"Coord2s", &XMath::XCoord2sTypeInfo::c_instance, Comp::I16, 2},
    {"Coord3s", &XMath::XCoord3sTypeInfo::c_instance, Comp::I16, 3},
    {"Coord4s", &XMath::XCoord4sTypeInfo::c_instance, Comp::I16, 4},
    {"Normal3s", &XMath::XNormal3sTypeInfo::c_instance, Comp::I16, 3},
    {"Normal3b", &XMath::XNormal3bTypeInfo::c_instance, Comp::I8, 3},
    {"Normal4b", &XMath::XNormal4bTypeInfo::c_instance, Comp::I8, 4},
    {"Normal3f", &XMath::XNormal3fTypeInfo::c_instance, Comp::F32, 3},
    {"Normal4f", &XMath::XNormal4fTypeInfo::c_instance, Comp::F32, 4},
    {"Color3f", &XMath::XColor3fTypeInfo::c_instance, Comp::F32, 3},
    {"Color4f", &XMath::XColor4fTypeInfo::c_instance, Comp::F32, 4},
    {"Color4ub", &XMath::XColor4ubTypeInfo::c_instance, Comp::U8, 4},
    {"Color4444", &XMath::XColor4444TypeInfo::c_instance, Comp::U16, 1},
    {"Quat", &XMath::XQuatTypeInfo::c_instance, Comp::F32, 4},
    {"Matrix3f", &XMath::XMatrix3fTypeInfo::c_instance, Comp::F32, 9},
    {"Matrix43f", &XMath::XMatrix43fTypeInfo::c_instance, Comp::F32, 12},
    {"Matrix4f", &XMath::XMatrix4fTypeInfo::c_instance, Comp::F32, 16},
    {"BoundBox", &XMath::XBoundBoxTypeInfo::c_instance, Comp::F32, 6},
    {"BoundSphere", &XMath::XBoundSphereTypeInfo::c_instance, Comp::F32, 4},
};

// Exact, case-sensitive match. Returns null for an unknown name.
const TypeRow* FindType(const std::string& name)
{
    for (const TypeRow& row : c_aTypes)
        if (name == row.pszName)
            return &row;
    return nullptr;
}

// Size of one component in bytes. The default covers the four-byte kinds F32, U32 and I32, so a
// new kind of another size needs its own case.
uint32_t CompSize(Comp c)
{
    switch (c)
    {
    case Comp::U8:
    case Comp::I8:
    case Comp::Bool:
        return 1;
    case Comp::U16:
    case Comp::I16:
        return 2;
    case Comp::U64:
        return 8;
    case Comp::None:
        return 0;
    default:
        return 4;
    }
}

// Appends one component in its memory form. The number is first widened to eight bytes, then only
// the low CompSize bytes are kept: -5 as I16 becomes FB FF. Comp::None has size 0 and appends
// nothing.
void PutComp(std::vector<uint8_t>& out, Comp c, double d)
{
    uint8_t a[8] = {};
    switch (c)
    {
    case Comp::F32:
    {
        float f = static_cast<float>(d);
        std::memcpy(a, &f, 4);
        break;
    }
    case Comp::U64:
    {
        uint64_t u = static_cast<uint64_t>(d);
        std::memcpy(a, &u, 8);
        break;
    }
    case Comp::I32:
    case Comp::I16:
    case Comp::I8:
    {
        // Negative numbers must go through a signed integer, since converting a negative double to
        // an unsigned type is undefined in C++.
        int64_t n = static_cast<int64_t>(d);
        std::memcpy(a, &n, 8); // little-endian: the low bytes first
        break;
    }
    default:
    {
        uint64_t u = static_cast<uint64_t>(d);
        std::memcpy(a, &u, 8);
        break;
    }
    }
    out.insert(out.end(), a, a + CompSize(c));
}

// The bytes of a default as the table writes it.
std::vector<uint8_t> DefaultBytes(const FieldRow& f, const TypeRow& type)
{
    std::vector<uint8_t> out;
    const std::string& d = f.def;
    if (d == "identity")
    {
        // Matrices are laid out row by row. Twelve components make four rows of three, so the last
        // row is all zero; nine make 3 by 3 and sixteen 4 by 4. A type with four components
        // becomes four rows of one, which gives 1, 0, 0, 0.
        uint32_t nRows = type.nCount == 12 ? 4 : (type.nCount == 9 ? 3 : 4);
        uint32_t nCols = type.nCount / nRows;
        for (uint32_t r = 0; r < nRows; ++r)
            for (uint32_t c = 0; c < nCols; ++c)
                PutComp(out, type.eComp, r == c ? 1.0 : 0.0);
        return out;
    }
    std::vector<std::string> parts;
    std::stringstream ss(d);
    std::string part;
    while (std::getline(ss, part, ','))
        parts.push_back(part);
    // Each component must be spelled out: a Vector3f default needs three parts such as 0,0,1. A
    // single 0 does not stand for all of them.
    EXPECT_EQ(parts.size(), type.nCount) << f.name << " default " << d;
    for (const std::string& p : parts)
    {
        double v = 0;
        if (p == "FLT_MAX")
            v = FLT_MAX;
        else if (p == "-FLT_MAX")
            v = -FLT_MAX;
        else if (p == "true" || p == "false")
            v = p == "true" ? 1 : 0;
        else if (!f.enumName.empty() && !(p[0] >= '0' && p[0] <= '9'))
        {
            // An enum default may be a name or a number. A name becomes its index in the enum's
            // list, so the third name gives 2. Anything starting with a digit skips this branch
            // and is read as a number.
            const std::vector<std::string>& names = TheTable().enums.at(f.enumName);
            size_t i = 0;
            while (i < names.size() && names[i] != p)
                ++i;
            EXPECT_LT(i, names.size()) << p;
            v = static_cast<double>(i);
        }
        else if (p.rfind("0x", 0) == 0)
            v = static_cast<double>(std::strtoull(p.c_str(), nullptr, 16));
        else
            v = std::strtod(p.c_str(), nullptr);
        PutComp(out, type.eComp, v);
    }
    return out;
}

// A value unlike any default: component i of field n.
std::vector<uint8_t> PokeBytes(const TypeRow& type, uint32_t n, const FieldRow& f)
{
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < type.nCount; ++i)
    {
        double v = 0;
        switch (type.eComp)
        {
        case Comp::F32:
            // Floats step by one per field and per component: a Vector3f that is field 1 gets 3.5,
            // 4.5 and 5.5. Halves are exact in binary, so writing them as text and reading them
            // back need not round.
            v = 2.5 + n + i;
            break;
        case Comp::Bool:
            // A bool has only two values, so n cannot vary it. The opposite of the default is the
            // one value that shows the field was stored.
            v = f.def == "true" ? 0 : 1;
            break;
        case Comp::I8:
        case Comp::I16:
        case Comp::I32:
            // Negative values also exercise sign handling on the way through the archives. A
            // Coord2s that is field 2 gets -5 and -6.
            v = -3.0 - n - i;
            break;
        default:
            v = 3.0 + n + i;
            break;
        }
        // Enum fields must stay within their name list, so the general value is replaced by the
        // one after the default, wrapping at the end: default 2 of three names gives 0. The first
        // byte is the low byte of the little-endian default.
        if (!f.enumName.empty())
            v = (DefaultBytes(f, type)[0] + 1) % TheTable().enums.at(f.enumName).size();
        PutComp(out, type.eComp, v);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Objects

XContainerClass* ClassOf(const std::string& name)
{
    // Gives null both for an unknown name and for a class that is not a container class, so the
    // downcast is made only after the kind has been checked.
    QorClass* p = QorClassManager::FindClass(name.c_str());
    return p && p->IsKindOf(&XContainer::c_class) ? static_cast<XContainerClass*>(p) : nullptr;
}

// The flat field position of a row of class row.name.
XFieldDescriptor* Field(XContainer* pCtr, const FieldRow& f)
{
    const std::vector<XFieldDescriptor*>& list = pCtr->GetContainerClass()->GetFieldList();
    // A row with an index past the end of the list gives null, so the test reports a failure
    // instead of reading outside the vector.
    return f.nIndex < list.size() ? list[f.nIndex] : nullptr;
}

// Every row of the class and of its parents, parents first.
std::vector<const FieldRow*> AllRows(const ClassRow& row)
{
    // The recursion puts the topmost parent's rows first, matching the flat list's order. It stops
    // at a class whose parent has no row in the table, so fields of such a parent would not be
    // listed.
    std::vector<const FieldRow*> out;
    for (const ClassRow& c : TheTable().classes)
        if (c.name == row.parent)
            out = AllRows(c);
    for (const FieldRow& f : row.fields)
        out.push_back(&f);
    return out;
}

// Finds the class that declares a field by comparing row addresses up the parent chain, so f must
// come from the table itself, as the pointers from AllRows do. A copy of a row would give null.
const ClassRow* DeclaringRow(const ClassRow& row, const FieldRow& f)
{
    for (const FieldRow& own : row.fields)
        if (&own == &f)
            return &row;
    for (const ClassRow& c : TheTable().classes)
        if (c.name == row.parent)
            return DeclaringRow(c, f);
    return nullptr;
}

// Sets every field a table row lists to a value unlike its default.
void Poke(XContainer* pCtr, const ClassRow& row)
{
    // Counts every row, skipped ones included, so neighbouring fields get different values and a
    // mix-up between two numeric fields shows as a mismatch.
    uint32_t n = 0;
    for (const FieldRow* f : AllRows(row))
    {
        ++n;
        XFieldDescriptor* pFD = Field(pCtr, *f);
        // A failed ASSERT returns from Poke only. The calling test goes on with a partly filled
        // object.
        ASSERT_NE(pFD, nullptr);
        const TypeRow* pType = FindType(f->type);
        ASSERT_NE(pType, nullptr) << f->type;
        if (f->bMulti)
        {
            auto* pMFD = static_cast<XMFDescriptor*>(pFD);
            if (f->type == "Ctr")
            {
                XContainerClass* pElement = ClassOf(f->element);
                // Without a usable element class the array stays empty. ExpectField compares with
                // the original object, so it then expects an empty array after loading too.
                if (!pElement)
                    continue;
                // The slot is written directly, past any setter, so the reference the array owns
                // is taken by hand here.
                auto* pp = reinterpret_cast<IXUnknown**>(pMFD->GetElementsForWrite(pCtr, 1, 0, nullptr));
                pp[0] = pElement->CreateInstance();
                pp[0]->AddRef();
            }
            else if (f->type == "String")
            {
                auto* p = reinterpret_cast<XString*>(pMFD->GetElementsForWrite(pCtr, 2, 0, nullptr));
                p[0] = "first";
                p[1] = "second";
            }
            else if (pType->eComp != Comp::None)
            {
                // The second element uses n + 7 so that the two differ and swapped or repeated
                // elements are noticed. For Float32 and n = 1 they are 3.5 and 10.5. Bools and
                // enums do not depend on n, so there both elements are equal.
                std::vector<uint8_t> a = PokeBytes(*pType, n, *f), b = PokeBytes(*pType, n + 7, *f);
                uint8_t* p = pMFD->GetElementsForWrite(pCtr, 2, 0, nullptr);
                std::memcpy(p, a.data(), a.size());
                std::memcpy(p + a.size(), b.data(), b.size());
            }
            continue;
        }
        // Plain values and strings go straight into the member, so the archive tests do not depend
        // on the field setters. Those have a test of their own.
        void* pMember = pFD->GetAddress(pCtr);
        if (f->type == "String")
            *static_cast<XString*>(pMember) = ("poked " + f->name).c_str();
        else if (f->type == "Pointer")
            *static_cast<void**>(pMember) = pCtr; // never archived
        else if (f->type == "Ctr")
        {
            XContainerClass* pElement = ClassOf(f->element);
            if (!pElement)
                continue;
            IXUnknown* pNew = pElement->CreateInstance();
            // The reference goes in through the descriptor, not by a raw write, and Poke keeps
            // none of its own. The live object count at the end of the tests would show one too
            // many.
            static_cast<XSFDescriptor*>(pFD)->SetValue(pCtr, &pNew);
        }
        else
        {
            std::vector<uint8_t> bytes = PokeBytes(*pType, n, *f);
            std::memcpy(pMember, bytes.data(), bytes.size());
        }
    }
}

// What a field of the loaded object must hold: the poked value when it was
// stored (bStored), else the default.
void ExpectField(XContainer* pLoaded, XContainer* pOriginal, const FieldRow& f, bool bStored, const char* pszHow)
{
    SCOPED_TRACE(std::string(pszHow) + " " + f.name);
    XFieldDescriptor* pFD = Field(pLoaded, f);
    ASSERT_NE(pFD, nullptr);
    const TypeRow* pType = FindType(f.type);
    ASSERT_NE(pType, nullptr);
    if (f.bMulti)
    {
        auto* pMFD = static_cast<XMFDescriptor*>(pFD);
        uint32_t nLoaded = 0, nOriginal = 0;
        const uint8_t* pL = pMFD->GetElements(pLoaded, &nLoaded);
        const uint8_t* pO = pMFD->GetElements(pOriginal, &nOriginal);
        if (!bStored)
        {
            // An array field that was not stored has only one possible default, the empty array.
            EXPECT_EQ(nLoaded, 0u);
            return;
        }
        // The counts must agree before the loop and the memory comparison below, which read both
        // arrays up to nLoaded.
        ASSERT_EQ(nLoaded, nOriginal);
        for (uint32_t i = 0; i < nLoaded; ++i)
        {
            if (f.type == "Ctr")
            {
                auto* a = reinterpret_cast<IXSerializable* const*>(pL)[i];
                auto* b = reinterpret_cast<IXSerializable* const*>(pO)[i];
                ASSERT_NE(a, nullptr);
                // Referenced objects are compared by class only. Their own fields are checked when
                // the table reaches their class.
                EXPECT_EQ(a->GetClass(), b->GetClass());
            }
            else if (f.type == "String")
            {
                EXPECT_STREQ(reinterpret_cast<const XString*>(pL)[i], reinterpret_cast<const XString*>(pO)[i]);
            }
        }
        if (pType->eComp != Comp::None)
        {
            // Covers all elements at once: two Vector3f values are 2 * 3 * 4 = 24 bytes. Strings
            // and containers were compared one by one above, since their memory holds addresses.
            EXPECT_EQ(std::memcmp(pL, pO, nLoaded * pType->nCount * CompSize(pType->eComp)), 0);
        }
        return;
    }
    void* pL = pFD->GetAddress(pLoaded);
    void* pO = pFD->GetAddress(pOriginal);
    if (f.type == "String")
    {
        EXPECT_STREQ(*static_cast<XString*>(pL), bStored ? static_cast<const char*>(*static_cast<XString*>(pO)) : f.def.c_str());
    }
    else if (f.type == "Pointer")
    {
        // Poke set this pointer to the original object, so a null here proves that the address did
        // not travel through the archive.
        EXPECT_EQ(*static_cast<void**>(pL), nullptr);
    }
    else if (f.type == "Ctr")
    {
        auto* a = *static_cast<IXSerializable**>(pL);
        auto* b = *static_cast<IXSerializable**>(pO);
        // The original may hold null as well, when Poke found no element class or the
        // older-archive test cleared the reference. Null is then the right result even for a
        // stored field.
        if (!bStored || !b)
        {
            EXPECT_EQ(a, nullptr);
        }
        else
        {
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->GetClass(), b->GetClass());
        }
    }
    else
    {
        // A stored field is compared with the original object's present bytes, so this function
        // need not know which number Poke used. Otherwise the bytes are built from the default in
        // the table.
        std::vector<uint8_t> expected = bStored ? std::vector<uint8_t>(static_cast<uint8_t*>(pO),
                                                                       static_cast<uint8_t*>(pO) + pType->nCount * CompSize(pType->eComp))
                                                : DefaultBytes(f, *pType);
        EXPECT_EQ(std::memcmp(pL, expected.data(), expected.size()), 0);
    }
}

// The cast is not checked at run time, so it may be used only on objects known to be containers,
// such as those loaded from archives of the table's classes.
XContainer* AsContainer(IXSerializable* p)
{
    return static_cast<XContainer*>(p);
}

// ---------------------------------------------------------------------------

TEST(XsClassTable, EveryClassIsCreatedByGuidWithItsFieldsAndDefaults)
{
    const Table& table = TheTable();
    // With an empty table the loops below would pass without checking anything.
    ASSERT_FALSE(table.classes.empty());
    for (const ClassRow& row : table.classes)
    {
        SCOPED_TRACE(row.name);
        bool bGuidOk = false;
        GUID clsid = QorGuidFromText(row.guid.c_str(), &bGuidOk);
        ASSERT_TRUE(bGuidOk);
        XContainer* pCtr = NewContainerOfClass(clsid);
        ASSERT_NE(pCtr, nullptr);
        XContainerClass* pClass = pCtr->GetContainerClass();
        EXPECT_STREQ(pClass->GetClassName(), row.name.c_str());
        EXPECT_STREQ(pClass->GetParent()->GetClassName(), row.parent.c_str());
        EXPECT_EQ(pClass->GetVersion(), row.uVersion);
        EXPECT_EQ(pClass->GetCategory(), row.uCategory);
        EXPECT_EQ(pClass->GetClassUnit(), &g_XSUnit);
        EXPECT_TRUE(pCtr->IsChanged());
        EXPECT_EQ(pCtr->QorGetRefCount(), 1u);

        // The flat list: the parent's fields, then the class's own, in
        // index order.
        std::vector<const FieldRow*> rows = AllRows(row);
        // Must stop the test on a mismatch, because the loop indexes both lists by the same i.
        ASSERT_EQ(pClass->GetFieldList().size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const FieldRow& f = *rows[i];
            SCOPED_TRACE(f.name);
            XFieldDescriptor* pFD = pClass->GetFieldList()[i];
            EXPECT_EQ(f.nIndex, i);
            EXPECT_EQ(pFD->GetIndex(), f.nIndex);
            EXPECT_STREQ(pFD->GetName(), f.name.c_str());
            EXPECT_EQ(pFD->IsMField(), f.bMulti);
            EXPECT_EQ((pFD->GetFlags() & kFieldTransient) != 0, f.bTransient);
            EXPECT_EQ((pFD->GetFlags() & kFieldVertexData) != 0, f.bBulk);
            EXPECT_EQ((pFD->GetFlags() & kFieldObsolete) != 0, f.nObsolete >= 0);
            const TypeRow* pType = FindType(f.type);
            ASSERT_NE(pType, nullptr) << f.type;
            EXPECT_EQ(pFD->GetType(), pType->pType);
            const TypeAttribute* pSchema = pFD->FindAttribute("Schema");
            // A missing attribute is mapped to -1, the same value the row has without one, so a
            // single comparison catches a missing, an extra and a wrong number.
            EXPECT_EQ(pSchema ? std::atoi(pSchema->pParams[0].pszValue) : -1, f.nSchema);
            const TypeAttribute* pObsolete = pFD->FindAttribute("Obsolete");
            EXPECT_EQ(pObsolete ? std::atoi(pObsolete->pParams[0].pszValue) : -1, f.nObsolete);
            const TypeAttribute* pDescription = pFD->FindAttribute("Description");
            EXPECT_EQ(pDescription ? std::string(pDescription->pParams[0].pszValue) : std::string(), f.description);
            const TypeAttribute* pDomain = pFD->FindAttribute("Domain");
            EXPECT_EQ(pDomain != nullptr, !f.domainMin.empty());
            if (pDomain && !f.domainMin.empty())
            {
                EXPECT_EQ(std::string(pDomain->pParams[0].pszValue), f.domainMin);
                EXPECT_EQ(std::string(pDomain->pParams[1].pszValue), f.domainMax);
            }
            const XFieldElement* pElement = pFD->GetRecord()->pElement;
            if (!f.element.empty() || !f.enumName.empty())
            {
                ASSERT_NE(pElement, nullptr);
                EXPECT_EQ(pElement->pszName, f.element.empty() ? f.enumName : f.element);
            }
            if (!f.enumName.empty())
            {
                const std::vector<std::string>& names = table.enums.at(f.enumName);
                auto* ppNames = static_cast<const char* const*>(pElement->pContext);
                ASSERT_NE(ppNames, nullptr);
                size_t n = 0;
                // The enum's names end with a null pointer. A name beyond the table's list is
                // compared with an empty string and fails; the count check after the loop catches
                // a list that is too short.
                for (; ppNames[n]; ++n)
                    EXPECT_EQ(n < names.size() ? names[n] : std::string(), ppNames[n]);
                EXPECT_EQ(n, names.size());
            }

            // The new object holds the default.
            void* pMember = pFD->GetAddress(pCtr);
            if (f.bMulti)
            {
                EXPECT_EQ(f.def, "empty");
                QorArray* pArray = *static_cast<XMFDescriptor*>(pFD)->GetMember(pCtr);
                EXPECT_EQ(pArray->GetElementCount(), 0u);
                EXPECT_TRUE(pArray->IsStatic()) << "a new object shares the empty array";
            }
            else if (f.type == "String")
            {
                EXPECT_STREQ(*static_cast<XString*>(pMember), f.def.c_str());
            }
            else if (f.type == "Ctr" || f.type == "Pointer")
            {
                EXPECT_EQ(f.def, "null");
                EXPECT_EQ(*static_cast<void**>(pMember), nullptr);
            }
            else
            {
                std::vector<uint8_t> expected = DefaultBytes(f, *pType);
                // Checks the component layout in c_aTypes against the real type before the memory
                // is compared with that length.
                ASSERT_EQ(expected.size(), pType->pType->GetSize());
                EXPECT_EQ(std::memcmp(pMember, expected.data(), expected.size()), 0);
                // The record's default says the same.
                EXPECT_EQ(std::memcmp(static_cast<XSFDescriptor*>(pFD)->GetDefault(), expected.data(), expected.size()),
                          0);
            }
        }
        pCtr->Release();
    }
    EXPECT_EQ(XsLiveObjects(), 0u);
}

// Fills an object with values unlike its defaults, sends it through both kinds of archive and
// compares each copy with the original. A field lost on the way shows as a default where the poked
// value was expected.
TEST(XsClassTable, EveryClassRoundTripsThroughBinaryAndXmlArchives)
{
    for (const ClassRow& row : TheTable().classes)
    {
        SCOPED_TRACE(row.name);
        XContainer* pCtr = NewContainerOfClass(QorGuidFromText(row.guid.c_str()));
        ASSERT_NE(pCtr, nullptr);
        Poke(pCtr, row);

        IXSerializable* pBinary = nullptr;
        // Starts as a failure, so S_OK below can only come from the save itself.
        HRESULT hr = E_FAIL;
        std::vector<uint8_t> bytes = SaveGraph(pCtr, &hr);
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(LoadGraph(bytes, &pBinary), S_OK);
        ASSERT_NE(pBinary, nullptr);
        EXPECT_EQ(pBinary->GetClass(), pCtr->GetClass());

        IXSerializable* pXml = nullptr;
        std::string text = SaveXml(pCtr, &hr);
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(LoadXml(text, &pXml), S_OK) << text;
        ASSERT_NE(pXml, nullptr);
        EXPECT_EQ(pXml->GetClass(), pCtr->GetClass());

        for (const FieldRow* f : AllRows(row))
        {
            // Transient, unarchived and obsolete fields were poked too, so finding their defaults
            // in the copies proves that they were left out.
            bool bStored = !f->bTransient && !f->bUnarchived && f->nObsolete < 0;
            ExpectField(AsContainer(pBinary), pCtr, *f, bStored, "binary");
            ExpectField(AsContainer(pXml), pCtr, *f, bStored, "xml");
        }
        // A failed ASSERT above leaves the test before these releases. Later tests that expect no
        // live objects may then fail as well, so the first failure is the one to read.
        pBinary->Release();
        pXml->Release();
        pCtr->Release();
    }
    EXPECT_EQ(XsLiveObjects(), 0u);
}

// Setting a field through its descriptor sets the changed bit exactly for
// the fields whose rows say "marks" (the same value as before included).
TEST(XsClassTable, FieldSettersMarkTheContainerChangedWhereTheTablesSaySo)
{
    for (const ClassRow& row : TheTable().classes)
    {
        SCOPED_TRACE(row.name);
        XContainer* pCtr = NewContainerOfClass(QorGuidFromText(row.guid.c_str()));
        ASSERT_NE(pCtr, nullptr);
        uint32_t n = 0;
        for (const FieldRow* f : AllRows(row))
        {
            ++n;
            if (f->bMulti || f->type == "Ctr" || f->type == "Pointer" || f->nObsolete >= 0)
                continue;
            SCOPED_TRACE(f->name);
            auto* pFD = static_cast<XSFDescriptor*>(Field(pCtr, *f));
            ASSERT_NE(pFD, nullptr);
            for (int nPass = 0; nPass < 2; ++nPass) // a new value, then the same again
            {
                // A new object starts out changed, and the previous pass may have set the bit, so
                // it is cleared before each call. Otherwise a field that does not mark would seem
                // to.
                pCtr->ClearChanged();
                if (f->type == "String")
                {
                    XString value("set text");
                    EXPECT_EQ(pFD->SetValue(pCtr, &value), S_OK);
                }
                else
                {
                    std::vector<uint8_t> bytes = PokeBytes(*FindType(f->type), n, *f);
                    EXPECT_EQ(pFD->SetValue(pCtr, bytes.data()), S_OK);
                }
                EXPECT_EQ(pCtr->IsChanged(), f->bMarks);
            }
        }
        pCtr->Release();
    }
    EXPECT_EQ(XsLiveObjects(), 0u);
}

// Loads archives in which one class carries an older version number. Each older line in the data
// files is one case; fields that came after that version must hold their defaults, and the others
// the poked values.
TEST(XsClassTable, OlderArchivesKeepTheDefaultsOfLaterFieldsAndDropObsoleteOnes)
{
    uint32_t nCases = 0;
    for (const ClassRow& row : TheTable().classes)
    {
        for (const OlderRow& older : row.older)
        {
            SCOPED_TRACE(row.name + " with " + older.declaring + " at version " + std::to_string(older.uVersion));
            ++nCases;
            XContainer* pCtr = NewContainerOfClass(QorGuidFromText(row.guid.c_str()));
            ASSERT_NE(pCtr, nullptr);
            Poke(pCtr, row);
            XContainerClass* pDeclaring = ClassOf(older.declaring);
            ASSERT_NE(pDeclaring, nullptr);
            // Only the object itself is written at the older version: a
            // referenced object of the declaring class would be written at
            // the current one under the older stamp, so none is kept.
            for (const FieldRow* f : AllRows(row))
            {
                if (f->bMulti || f->type != "Ctr")
                    continue;
                auto* pFD = static_cast<XSFDescriptor*>(Field(pCtr, *f));
                IXUnknown* pTarget = nullptr;
                pFD->GetValue(pCtr, &pTarget);
                // The test uses IsKindOf, so targets of classes derived from the declaring class
                // are cleared as well; they contain its fields too.
                if (pTarget && static_cast<IXSerializable*>(pTarget)->GetClass()->IsKindOf(pDeclaring))
                {
                    IXUnknown* pNull = nullptr;
                    pFD->SetValue(pCtr, &pNull);
                }
            }
            IXSerializable* pLoaded = nullptr;
            ASSERT_EQ(LoadGraph(SaveOlderGraph(pCtr, pDeclaring, older.uVersion), &pLoaded), S_OK);
            ASSERT_NE(pLoaded, nullptr);
            for (const FieldRow* f : AllRows(row))
            {
                const ClassRow* pOwner = DeclaringRow(row, *f);
                ASSERT_NE(pOwner, nullptr);
                // Only the declaring class is written at the older version, so fields declared by
                // other classes are present regardless. For its own fields the schema number is
                // the first version that has them: schema 3 is missing at version 2 and present at
                // version 3.
                bool bInArchive = pOwner->name != older.declaring || f->nSchema < 0 ||
                                  older.uVersion >= static_cast<uint32_t>(f->nSchema);
                bool bStored = bInArchive && !f->bTransient && !f->bUnarchived && f->nObsolete < 0;
                ExpectField(AsContainer(pLoaded), pCtr, *f, bStored, "older");
            }
            pLoaded->Release();
            pCtr->Release();
        }
    }
    // Fails if the data files list no older versions at all, when the loops above would have
    // checked nothing.
    EXPECT_GT(nCases, 0u);
    EXPECT_EQ(XsLiveObjects(), 0u);
}

// Every class of the table is on the unit's class list with the same
// parent, and registered in the list's order.
TEST(XsClassTable, ClassesSitInTheUnitClassList)
{
    uint32_t nCount = 0;
    const XSClassListEntry* pList = XSGetClassList(&nCount);
    // The exact length of the unit's class list. Adding or removing a list entry means changing
    // this number too.
    ASSERT_EQ(nCount, 284u);
    std::map<std::string, uint32_t> position;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        // emplace reports false for a name already in the map, so a class listed twice fails here.
        EXPECT_TRUE(position.emplace(pList[i].pszName, i).second) << pList[i].pszName;
    }
    for (const ClassRow& row : TheTable().classes)
    {
        auto it = position.find(row.name);
        ASSERT_NE(it, position.end()) << row.name;
        // A list entry may carry a null parent, but a class in the table may not. This must be
        // checked before the string comparison, which cannot take a null pointer.
        ASSERT_NE(pList[it->second].pszParent, nullptr) << row.name;
        EXPECT_EQ(row.parent, pList[it->second].pszParent) << row.name;
    }
}

// Archives of every class cut short at every length are refused or read
// without a fault, and leave nothing alive: counts and sizes are checked
// against what the stream still holds before anything is made.
TEST(XsClassTable, CutArchivesAreRefusedCleanly)
{
    uint32_t nLiveBefore = XsLiveObjects();
    for (const ClassRow& row : TheTable().classes)
    {
        SCOPED_TRACE(row.name);
        XContainer* pCtr = NewContainerOfClass(QorGuidFromText(row.guid.c_str()));
        ASSERT_NE(pCtr, nullptr);
        Poke(pCtr, row);
        HRESULT hr = E_FAIL;
        std::vector<uint8_t> bytes = SaveGraph(pCtr, &hr);
        // Released before the cuts begin, so the live count is back at its starting value and
        // anything above it comes from a load. It also comes before the assert, so a failed save
        // leaves no object behind.
        pCtr->Release();
        ASSERT_EQ(hr, S_OK);
        // Runs from an empty archive up to one byte short of the whole: 40 bytes give cuts of 0 to
        // 39. The complete archive is left to the round-trip test.
        for (size_t n = 0; n < bytes.size(); ++n)
        {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            IXSerializable* pLoaded = nullptr;
            // Either outcome is accepted, since a cut may still leave something readable. What
            // counts is the check below, that no object stays alive after a refused or a released
            // load.
            if (XSUCCEEDED(LoadGraph(cut, &pLoaded)) && pLoaded)
                pLoaded->Release();
            ASSERT_EQ(XsLiveObjects(), nLiveBefore) << "cut at " << n;
        }
    }
}
} // namespace
