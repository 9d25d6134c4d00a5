/*
 * Reads and edits the mapper trees that tie a channel to device inputs. A "Get" leaf names a
 * source and an action, a "Map" puts an input and an output range around one nested mapper, and a
 * "Xor" holds two alternatives. For a rebind, BeginCapture sorts the channel into a kind and finds
 * the datums to change, then ApplyCapture takes one input per call, marks clashing uses and writes
 * the new one. The Capture points into the working tree, so that tree must stay in place until the
 * capture ends.
 */
#include "grubs/frontend/ControlBindings.h"

#include <charconv>
#include <cstring>

#include "grubs/Gui/GuiTextLibImpl.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "xbase/XDebug.h"

using Script::Datum;

namespace ControlBindings
{
namespace
{
// A "Map"'s children by position.
constexpr int32_t kImin = 0, kImax = 1, kOmin = 2, kOmax = 3, kNested = 4;
// The deepest tree a walk follows: a save's binder could nest without end.
constexpr int32_t kMaxDepth = 32;

const char* TextOf(const Datum* p)
{
    return p ? p->GetValue().GetText() : "";
}

const char* NameOf(const Datum* p)
{
    return p ? p->GetName().GetText() : "";
}

// A child by position, null (without a report: a save's tree may lack it)
// outside the datum.
Datum* At(const Datum* p, int32_t nIndex)
{
    return p && nIndex >= 0 && nIndex < p->GetCount() ? p->GetChild(nIndex) : nullptr;
}

// Numbers are written and read in the C locale, whatever the player's.
float NumberOf(const Datum* p)
{
    // A null datum and text that does not parse both give 0. from_chars takes no leading space or
    // plus sign, so "+1" reads as 0 too, while "-1.000000" reads as exactly -1.
    const char* psz = TextOf(p);
    float f = 0.0f;
    const size_t n = std::strlen(psz);
    std::from_chars(psz, psz + n, f);
    return f;
}

void SetNumber(Datum* p, float f)
{
    if (!p)
        return;
    // The longest float in this format has a sign, 39 digits, a point and 6 decimals, 47
    // characters together, which leaves the last byte for the terminator.
    char sz[48];
    const auto result = std::to_chars(sz, sz + sizeof(sz) - 1, f, std::chars_format::fixed, 6);
    *result.ptr = 0;
    p->SetValueText(sz);
}

bool IsGetOf(const Datum* p, const char* pszDevice)
{
    return TypeOf(p) == kMapper_Get && std::strstr(TextOf(p->GetChild("Source")), pszDevice) != nullptr;
}

Datum* ActionOf(const Datum* pGet)
{
    return pGet ? pGet->GetChild("Action") : nullptr;
}

// A "Map" with its four numbers and its nested mapper.
// Asked of a keyboard capture's pending datum too, which is a "Get"'s
// action and no mapper: the type is compared quietly (TypeOf reports any
// other text as a broken binder).
bool IsWholeMap(const Datum* p)
{
    return p && std::strcmp(TextOf(p), "Map") == 0 && p->GetCount() > kNested;
}

bool InputRangeIs(const Datum* pMap, float fMin, float fMax)
{
    // Exact comparison works because -1, 0 and 1 survive the trip through text unchanged. A
    // missing number reads as 0, so callers test IsWholeMap first.
    return NumberOf(At(pMap, kImin)) == fMin && NumberOf(At(pMap, kImax)) == fMax;
}

bool OutputRangeIs(const Datum* pMap, float fMin, float fMax)
{
    return NumberOf(At(pMap, kOmin)) == fMin && NumberOf(At(pMap, kOmax)) == fMax;
}

// Appends the device's bindings to pText and answers whether a finished text was added. An analog
// axis can't be named by its "Get" alone, since the range lies in the "Map" around it: the "Get"
// leaves its key in pKey, raises pbAxisPending and answers false, and the nearest "Map" above
// finishes the name and lowers the flag.
bool Describe(const Datum* p, const char* pszDevice, std::string* pText, std::string* pKey, bool* pbNoControl,
              bool* pbAxisPending, int32_t nDepth)
{
    if (nDepth > kMaxDepth)
        return false;
    switch (TypeOf(p))
    {
    case kMapper_Get:
    {
        if (!IsGetOf(p, pszDevice))
            return false;
        // Added before the name is known, so that an axis name appended later by the "Map" is set
        // apart as well.
        if (!pText->empty())
            *pText += "  ";
        const char* pszAction = TextOf(ActionOf(p));
        if (!*pszAction || std::strcmp(pszAction, kDuplicate) == 0)
        {
            *pbNoControl = true;
            *pText += Gui::LookupText("Gui.Control.NoControl");
            return true;
        }
        if (std::strlen(pszAction) == 1 && std::strcmp(pszDevice, kKeyboard) == 0)
        {
            *pText += pszAction;
            return true;
        }
        *pKey = std::string("Gui.") + pszDevice + "." + pszAction;
        if (IsAnalogAxis(pszAction))
        {
            *pbAxisPending = true;
            return false;
        }
        *pText += Gui::LookupText(pKey->c_str());
        return true;
    }
    case kMapper_Xor:
    {
        // Both calls run before the test; written straight into the ||, the second alternative's
        // text would be left out once the first had answered true.
        const bool bA = Describe(At(p, 0), pszDevice, pText, pKey, pbNoControl, pbAxisPending, nDepth + 1);
        const bool bB = Describe(At(p, 1), pszDevice, pText, pKey, pbNoControl, pbAxisPending, nDepth + 1);
        return bA || bB;
    }
    case kMapper_Map:
    {
        const bool bNested = Describe(At(p, kNested), pszDevice, pText, pKey, pbNoControl, pbAxisPending, nDepth + 1);
        if (!*pbAxisPending)
            return bNested;
        // For LeftX, an input range of -1 to 0 adds ".Negative" to the key, 0 to 1 adds
        // ".Positive", and -1 to 1 leaves the key of the whole axis.
        const float fMin = NumberOf(At(p, kImin)), fMax = NumberOf(At(p, kImax));
        if (fMin == -1.0f && fMax != 1.0f)
            *pKey += ".Negative";
        else if (fMin != -1.0f && fMax == 1.0f)
            *pKey += ".Positive";
        *pText += Gui::LookupText(pKey->c_str());
        *pbAxisPending = false;
        return true;
    }
    default:
        return false;
    }
}

// Builds the dotted name path from the channel down to the first "Map" that satisfies pred. The
// channel's own name is left out because Resolve searches from the channel: a match "B" inside a
// "Xor" named "A" gives "A.B". Empty means no match, and a channel that is itself a "Map" gives
// empty too.
template <class Pred> std::string PathTo(const Datum* p, int32_t nDepth, Pred pred)
{
    if (nDepth > kMaxDepth)
        return std::string();
    switch (TypeOf(p))
    {
    case kMapper_Map:
        return nDepth > 1 && IsWholeMap(p) && pred(p) ? std::string(NameOf(p)) : std::string();
    case kMapper_Xor:
        for (int32_t i = 0; i < 2; ++i)
        {
            const std::string child = PathTo(At(p, i), nDepth + 1, pred);
            if (!child.empty())
                return nDepth > 1 ? std::string(NameOf(p)) + "." + child : child;
        }
        return std::string();
    default:
        return std::string();
    }
}

// True when the action's "Get" asks its enclosing map to decide.
bool Mark(Datum* p, const char* pszAction, float fNewMin, float fNewMax, const char* pszDevice, int32_t nDepth)
{
    if (nDepth > kMaxDepth)
        return false;
    switch (TypeOf(p))
    {
    case kMapper_Get:
    {
        Datum* pAction = ActionOf(p);
        if (!IsGetOf(p, pszDevice) || !pAction || std::strcmp(TextOf(pAction), pszAction) != 0)
            return false;
        // The mark for a lost binding is empty text on the keyboard and kDuplicate elsewhere.
        // Invalid looks for the same marks, so the two must change together.
        if (std::strcmp(pszDevice, kKeyboard) == 0)
            pAction->SetValueText("");
        else if (IsAnalogAxis(pszAction))
            return true;
        else
            pAction->SetValueText(kDuplicate);
        return false;
    }
    case kMapper_Xor:
        Mark(At(p, 0), pszAction, fNewMin, fNewMax, pszDevice, nDepth + 1);
        Mark(At(p, 1), pszAction, fNewMin, fNewMax, pszDevice, nDepth + 1);
        return false;
    case kMapper_Map:
        if (Mark(At(p, kNested), pszAction, fNewMin, fNewMax, pszDevice, nDepth + 1))
        {
            // Two halves of one stick in opposite directions may share it;
            // any use sharing a direction with the new range may not.
            const float a = NumberOf(At(p, kImin)), b = NumberOf(At(p, kImax));
            // With a new range of 0 to 1, a use at -1 to 0 fails the second half (0 is not -1, and
            // b is 0) and is kept. A use at -1 to 1 passes both halves and is marked, as is one at
            // 0 to 1.
            if ((a != 0.0f || b == fNewMax) && (fNewMin == a || b != 0.0f))
                if (Datum* pAction = ActionOf(At(p, kNested)))
                    pAction->SetValueText(kDuplicate);
        }
        return false;
    default:
        return false;
    }
}

// Walks both trees in step and stops where their types differ, leaving the working tree as it is
// from there down. True means that this node is a "Get" of the device, which tells the "Map"
// around it to copy its numbers too; "Map" and "Xor" answer false even when something below them
// was copied.
bool Copy(Datum* pWorking, const Datum* pDefault, const char* pszDevice, int32_t nDepth)
{
    if (nDepth > kMaxDepth || TypeOf(pWorking) != TypeOf(pDefault))
        return false;
    switch (TypeOf(pWorking))
    {
    case kMapper_Get:
        if (!IsGetOf(pWorking, pszDevice))
            return false;
        if (Datum* pAction = ActionOf(pWorking))
            pAction->SetValue(ActionOf(pDefault) ? ActionOf(pDefault)->GetValue() : Script::Token());
        return true;
    case kMapper_Xor:
        Copy(At(pWorking, 0), At(pDefault, 0), pszDevice, nDepth + 1);
        Copy(At(pWorking, 1), At(pDefault, 1), pszDevice, nDepth + 1);
        return false;
    case kMapper_Map:
        // A capture may have turned or halved the ranges, so restoring the action alone could
        // leave the input reversed. A "Map" around another device's "Get" keeps its numbers.
        if (Copy(At(pWorking, kNested), At(pDefault, kNested), pszDevice, nDepth + 1))
            for (int32_t i = kImin; i <= kOmax; ++i)
                if (At(pWorking, i) && At(pDefault, i))
                    At(pWorking, i)->SetValue(At(pDefault, i)->GetValue());
        return false;
    default:
        return false;
    }
}

bool Invalid(const Datum* p, const char* pszDevice, int32_t nDepth)
{
    if (nDepth > kMaxDepth)
        return false;
    switch (TypeOf(p))
    {
    case kMapper_Get:
    {
        if (!IsGetOf(p, pszDevice))
            return false;
        const char* pszAction = TextOf(ActionOf(p));
        return std::strcmp(pszDevice, kKeyboard) == 0 ? !*pszAction : std::strcmp(pszAction, kDuplicate) == 0;
    }
    case kMapper_Xor:
        return Invalid(At(p, 0), pszDevice, nDepth + 1) || Invalid(At(p, 1), pszDevice, nDepth + 1);
    case kMapper_Map:
        return Invalid(At(p, kNested), pszDevice, nDepth + 1);
    default:
        return false;
    }
}

void Collect(const char* pszDevice, const Datum* pWorking, const Datum* pDefault, std::vector<std::string>* pList,
             int32_t nDepth)
{
    if (nDepth > kMaxDepth || TypeOf(pWorking) != TypeOf(pDefault))
        return;
    switch (TypeOf(pWorking))
    {
    case kMapper_Get:
    {
        if (!IsGetOf(pWorking, pszDevice))
            return;
        const char* pszAction = TextOf(ActionOf(pWorking));
        // Only the action text is compared, so an axis that kept its name but changed direction is
        // not listed.
        if (std::strcmp(pszAction, TextOf(ActionOf(pDefault))) != 0 && *pszAction &&
            std::strcmp(pszAction, kDuplicate) != 0)
            pList->push_back(pszAction);
        return;
    }
    case kMapper_Xor:
        Collect(pszDevice, At(pWorking, 0), At(pDefault, 0), pList, nDepth + 1);
        Collect(pszDevice, At(pWorking, 1), At(pDefault, 1), pList, nDepth + 1);
        return;
    case kMapper_Map:
        Collect(pszDevice, At(pWorking, kNested), At(pDefault, kNested), pList, nDepth + 1);
        return;
    default:
        return;
    }
}

Datum* Resolve(Datum* pChannel, const std::string& path)
{
    return path.empty() || !pChannel ? nullptr : pChannel->Find(path.c_str());
}

bool NameHasUp(const Datum* pChannel)
{
    return std::strstr(NameOf(pChannel), "Up") != nullptr;
}

// Offers the new input to the binder's channels, except those that may share it and those not
// remappable on this device. The channel being changed is visited too unless it belongs to a share
// group, so its own other uses of the input can be marked.
void Conflicts(Datum* pBinder, const Datum* pChannel, const RemapRules& rules, const char* pszAction, float fMin,
               float fMax, const char* pszDevice)
{
    const Datum* pGroup = rules.FindShareGroup(NameOf(pChannel));
    for (int32_t i = 0; pBinder && i < pBinder->GetCount(); ++i)
    {
        Datum* pOther = pBinder->GetChild(i);
        if (pGroup && pGroup->IndexOf(NameOf(pOther)) >= 0)
            continue;
        if (!rules.IsRemappable(NameOf(pOther), pszDevice))
            continue;
        MarkConflicts(pOther, pszAction, fMin, fMax, pszDevice);
    }
}
} // namespace

MapperType TypeOf(const Datum* pMapper)
{
    // The type is the datum's own text. Null, which At gives for a missing child, is answered
    // without a report.
    const char* pszType = TextOf(pMapper);
    if (std::strcmp(pszType, "Get") == 0)
        return kMapper_Get;
    if (std::strcmp(pszType, "Map") == 0)
        return kMapper_Map;
    if (std::strcmp(pszType, "Xor") == 0)
        return kMapper_Xor;
    QOR_CHECK(!pMapper, "Controls screen failure, invalid mapper type");
    return kMapper_Invalid;
}

bool IsAnalogAxis(const char* pszAction)
{
    for (const char* pszAxis : {"LeftX", "LeftY", "RightX", "RightY", "ZAxis", "RZAxis"})
        if (pszAction && std::strcmp(pszAction, pszAxis) == 0)
            return true;
    return false;
}

bool DescribeMapper(const Datum* pMapper, const char* pszDevice, std::string* pText, std::string* pKey,
                    bool* pbNoControl, bool* pbAxisPending)
{
    return Describe(pMapper, pszDevice, pText, pKey, pbNoControl, pbAxisPending, 1);
}

std::string DescribeChannel(const Datum* pChannel, const char* pszDevice, bool* pbNoControl)
{
    std::string text, key;
    bool bAxisPending = false;
    *pbNoControl = false;
    DescribeMapper(pChannel, pszDevice, &text, &key, pbNoControl, &bAxisPending);
    return text;
}

// Counts only a "Map" with a "Get" of the device directly inside it. A bare "Get" gives false,
// which is how BeginCapture recognises a channel that takes a single press.
bool HasDeviceMap(const Datum* pMapper, const char* pszDevice)
{
    switch (TypeOf(pMapper))
    {
    case kMapper_Map:
        return IsGetOf(At(pMapper, kNested), pszDevice);
    case kMapper_Xor:
        return HasDeviceMap(At(pMapper, 0), pszDevice) || HasDeviceMap(At(pMapper, 1), pszDevice);
    default:
        return false;
    }
}

Datum* FindMapByInputRange(const Datum* pMapper, float fMin, float fMax)
{
    switch (TypeOf(pMapper))
    {
    case kMapper_Map:
        // The result is writable even when the tree came in as const, so a caller that searches
        // the defaults must not edit through it.
        return IsWholeMap(pMapper) && InputRangeIs(pMapper, fMin, fMax) ? const_cast<Datum*>(pMapper) : nullptr;
    case kMapper_Xor:
        if (Datum* pFound = FindMapByInputRange(At(pMapper, 0), fMin, fMax))
            return pFound;
        return FindMapByInputRange(At(pMapper, 1), fMin, fMax);
    default:
        return nullptr;
    }
}

bool UsesAxis(const Datum* pMapper, const char* pszDevice)
{
    switch (TypeOf(pMapper))
    {
    case kMapper_Get:
        return IsGetOf(pMapper, pszDevice) && IsAnalogAxis(TextOf(ActionOf(pMapper)));
    case kMapper_Map:
        return UsesAxis(At(pMapper, kNested), pszDevice);
    case kMapper_Xor:
        return UsesAxis(At(pMapper, 0), pszDevice) || UsesAxis(At(pMapper, 1), pszDevice);
    default:
        return false;
    }
}

Datum* FindActionByOutputRange(const Datum* pMapper, const char* pszDevice, float fMin, float fMax)
{
    switch (TypeOf(pMapper))
    {
    case kMapper_Get:
        // No range is tested here, so a "Get" outside a "Map" matches whatever range was asked
        // for.
        return IsGetOf(pMapper, pszDevice) ? ActionOf(pMapper) : nullptr;
    case kMapper_Map:
        return IsWholeMap(pMapper) && OutputRangeIs(pMapper, fMin, fMax)
                   ? FindActionByOutputRange(At(pMapper, kNested), pszDevice, fMin, fMax)
                   : nullptr;
    case kMapper_Xor:
        if (Datum* pFound = FindActionByOutputRange(At(pMapper, 0), pszDevice, fMin, fMax))
            return pFound;
        return FindActionByOutputRange(At(pMapper, 1), pszDevice, fMin, fMax);
    default:
        return nullptr;
    }
}

Datum* FindDeviceAction(const Datum* pMapper, const char* pszDevice)
{
    switch (TypeOf(pMapper))
    {
    case kMapper_Get:
        return IsGetOf(pMapper, pszDevice) ? ActionOf(pMapper) : nullptr;
    case kMapper_Map:
        return FindDeviceAction(At(pMapper, kNested), pszDevice);
    case kMapper_Xor:
        if (Datum* pFound = FindDeviceAction(At(pMapper, 0), pszDevice))
            return pFound;
        return FindDeviceAction(At(pMapper, 1), pszDevice);
    default:
        return nullptr;
    }
}

std::string PathToMapByInputRange(const Datum* pChannel, float fMin, float fMax)
{
    return PathTo(pChannel, 1, [&](const Datum* pMap) { return InputRangeIs(pMap, fMin, fMax); });
}

std::string PathToMapByOutputRange(const Datum* pChannel, float fMin, float fMax)
{
    return PathTo(pChannel, 1, [&](const Datum* pMap) { return OutputRangeIs(pMap, fMin, fMax); });
}

std::string PathToAxisMap(const Datum* pChannel, const char* pszDevice)
{
    return PathTo(pChannel, 1, [&](const Datum* pMap) { return UsesAxis(At(pMap, kNested), pszDevice); });
}

void MarkConflicts(Datum* pMapper, const char* pszAction, float fNewMin, float fNewMax, const char* pszDevice)
{
    Mark(pMapper, pszAction, fNewMin, fNewMax, pszDevice, 1);
}

void NormaliseOutputRange(Datum* pA, Datum* pB)
{
    // Brings the 0 of an output pair to pA, the end that belongs to the input at rest. With 1 in
    // pA and 0 in pB the two are swapped; with 0 already in pA nothing happens.
    if (!pA || !pB || NumberOf(pA) == 0.0f)
        return;
    const Script::Token a = pA->GetValue();
    pA->SetValue(pB->GetValue());
    pB->SetValue(a);
}

bool CopyDeviceActions(Datum* pWorking, const Datum* pDefault, const char* pszDevice)
{
    return Copy(pWorking, pDefault, pszDevice, 1);
}

bool HasInvalidBinding(const Datum* pMapper, const char* pszDevice)
{
    return Invalid(pMapper, pszDevice, 1);
}

void CollectChangedActions(const char* pszDevice, const Datum* pWorking, const Datum* pDefault,
                           std::vector<std::string>* pList)
{
    Collect(pszDevice, pWorking, pDefault, pList, 1);
}

bool RemapRules::IsRemappable(const char* pszChannel, const char* pszDevice) const
{
    // Without rules everything can be remapped, and likewise on a device that has no list.
    if (!m_pRoot)
        return true;
    const std::string listName = std::string(pszDevice) + "NotRemappableList";
    const Datum* pList = m_pRoot->GetChild(listName.c_str());
    for (int32_t i = 0; pList && i < pList->GetCount(); ++i)
        if (std::strcmp(TextOf(pList->GetChild(i)), pszChannel) == 0)
            return false;
    return true;
}

const Datum* RemapRules::FindShareGroup(const char* pszChannel) const
{
    // Several groups may bear the same name, so they are gone through by position; the first that
    // lists the channel wins.
    for (int32_t i = 0; m_pRoot && i < m_pRoot->GetCount(); ++i)
    {
        const Datum* pGroup = m_pRoot->GetChild(i);
        if (std::strcmp(NameOf(pGroup), "ControlActionShareable") == 0 && pGroup->IndexOf(pszChannel) >= 0)
            return pGroup;
    }
    return nullptr;
}

void BeginCapture(Datum* pWorking, const Datum* pDefault, const char* pszDevice, Capture* pCapture)
{
    *pCapture = Capture();
    if (!HasDeviceMap(pWorking, pszDevice))
    {
        pCapture->uKind = 6;
        pCapture->apPending[0] = FindDeviceAction(pWorking, pszDevice);
        return;
    }
    const bool bUp = NameHasUp(pWorking);
    if (std::strcmp(pszDevice, kKeyboard) == 0)
    {
        pCapture->uKind = 5;
        // ApplyCapture fills slot 1 with the first press and slot 0 with the second. Without "Up"
        // in the channel's name the first press therefore gets the output range 0 to -1 and the
        // second 0 to 1; with "Up" it is the other way round.
        pCapture->apPending[0] = FindActionByOutputRange(pWorking, pszDevice, 0.0f, bUp ? -1.0f : 1.0f);
        pCapture->apPending[1] = FindActionByOutputRange(pWorking, pszDevice, 0.0f, bUp ? 1.0f : -1.0f);
        return;
    }
    if (!pDefault)
        return;
    // The kind is read from the defaults because captures rewrite the working ranges, say from
    // 0..1 to -1..0. A 0 to 1 map gives 3 when the channel uses an axis and 4 when not; a -1 to 1
    // map then turns 3 into 2 and 0 or 4 into 1. With neither range the kind stays 0 and
    // ApplyCapture changes nothing.
    uint32_t uKind = 0;
    if (FindMapByInputRange(pDefault, 0.0f, 1.0f))
        uKind = UsesAxis(pDefault, pszDevice) ? 3 : 4;
    if (FindMapByInputRange(pDefault, -1.0f, 1.0f))
        uKind = uKind == 3 ? 2 : 1;
    pCapture->uKind = uKind;
    switch (uKind)
    {
    case 1:
        // Found by range in the defaults, then looked up by name in the working tree, so both
        // trees must name their mappers alike.
        pCapture->apPending[2] = Resolve(pWorking, PathToMapByInputRange(pDefault, -1.0f, 1.0f));
        break;
    case 2:
        pCapture->apPending[0] = Resolve(pWorking, PathToMapByOutputRange(pDefault, 0.0f, bUp ? -1.0f : 1.0f));
        pCapture->apPending[1] = Resolve(pWorking, PathToMapByOutputRange(pDefault, 0.0f, bUp ? 1.0f : -1.0f));
        pCapture->apPending[2] = Resolve(pWorking, PathToMapByInputRange(pDefault, -1.0f, 1.0f));
        break;
    case 3:
        pCapture->apPending[0] = Resolve(pWorking, PathToMapByInputRange(pDefault, 0.0f, 1.0f));
        pCapture->apPending[2] = Resolve(pWorking, PathToAxisMap(pDefault, pszDevice));
        break;
    case 4:
        pCapture->apPending[0] = Resolve(pWorking, PathToMapByInputRange(pDefault, 0.0f, 1.0f));
        break;
    default:
        break;
    }
}

// Handles one input. A rejected input returns before anything is written, so the capture stays
// open for another try. After kCapture_Again the same Capture must be passed in once more for the
// second input.
CaptureResult ApplyCapture(Datum* pBinder, Datum* pChannel, const RemapRules& rules, const char* pszDevice,
                           const char* pszAction, float fValue, Capture* pCapture)
{
    enum Edit
    {
        kEdit_Axis,
        kEdit_Button,
    };
    const bool bAxis = IsAnalogAxis(pszAction);
    uint32_t uThing = 0;
    Edit eEdit = kEdit_Button;
    CaptureResult eResult = kCapture_Done;
    switch (pCapture->uKind)
    {
    case 1:
        if (!bAxis)
            return kCapture_Rejected;
        uThing = 2, eEdit = kEdit_Axis;
        break;
    case 2:
        if (bAxis)
            uThing = 2, eEdit = kEdit_Axis;
        else
            uThing = 1, eResult = kCapture_Again;
        break;
    case 3:
        uThing = bAxis ? 2 : 0, eEdit = bAxis ? kEdit_Axis : kEdit_Button;
        break;
    case 4:
        uThing = 0, eEdit = bAxis ? kEdit_Axis : kEdit_Button;
        break;
    case 5:
        if (bAxis)
            return kCapture_Rejected;
        uThing = 1, eResult = kCapture_Again;
        break;
    case 6:
        // The second press must differ from the first, or both directions would hang on the same
        // input.
        if (bAxis || pCapture->first == pszAction)
            return kCapture_Rejected;
        uThing = 0;
        break;
    default:
        // A pad channel with none of the known ranges: nothing to change.
        return kCapture_Done;
    }
    Datum* pPending = pCapture->apPending[uThing];
    if (!QOR_CHECK(pPending != nullptr, "m_pPendingDataToChange[uThingToChange] != 0"))
    {
        pCapture->uKind = 0;
        return kCapture_Done;
    }
    if (eEdit == kEdit_Axis)
    {
        if (!IsWholeMap(pPending))
        {
            pCapture->uKind = 0;
            return kCapture_Done;
        }
        // Slot 2 binds the whole axis, and the side pushed is paired with output -1. On an input
        // range of -1 to 1, a push to 0.8 writes outputs 1 and -1, so input 1 meets -1; a push to
        // -0.8 writes -1 and 1, so input -1 meets -1. A value of 0 counts as negative.
        const float fSign = fValue > 0.0f ? 1.0f : -1.0f;
        float fMin = -1.0f, fMax = 1.0f;
        if (uThing == 2)
        {
            SetNumber(At(pPending, kOmin), fSign);
            SetNumber(At(pPending, kOmax), -fSign);
        }
        else if (fValue > 0.0f)
        {
            SetNumber(At(pPending, kImin), 0.0f);
            SetNumber(At(pPending, kImax), 1.0f);
            NormaliseOutputRange(At(pPending, kOmin), At(pPending, kOmax));
            fMin = 0.0f;
        }
        else
        {
            SetNumber(At(pPending, kImin), -1.0f);
            SetNumber(At(pPending, kImax), 0.0f);
            // Input 0 is now the upper end, so the arguments are swapped: outputs 0 and 1 become 1
            // and 0, pairing input -1 with 1 and input 0 with 0.
            NormaliseOutputRange(At(pPending, kOmax), At(pPending, kOmin));
            fMax = 0.0f;
        }
        // Must come before the new action is written, or the channel's own new binding could be
        // marked as a conflict with itself. Outside slot 2 the range covers just the half pushed,
        // so the opposite half may stay bound elsewhere.
        Conflicts(pBinder, pChannel, rules, pszAction, fMin, fMax, pszDevice);
        if (Datum* pAction = FindDeviceAction(pPending, pszDevice))
            pAction->SetValueText(pszAction);
    }
    else
    {
        // The range has no effect here, since Mark weighs ranges for analog axes only.
        Conflicts(pBinder, pChannel, rules, pszAction, -1.0f, 1.0f, pszDevice);
        if (IsWholeMap(pPending))
        {
            // An earlier axis capture may have left -1 to 0 here, so the range is put back to the
            // 0 to 1 used for a button.
            SetNumber(At(pPending, kImin), 0.0f);
            SetNumber(At(pPending, kImax), 1.0f);
            NormaliseOutputRange(At(pPending, kOmin), At(pPending, kOmax));
            if (Datum* pAction = FindDeviceAction(pPending, pszDevice))
                pAction->SetValueText(pszAction);
        }
        else
            pPending->SetValueText(pszAction);
    }
    if (eResult == kCapture_Again)
    {
        // The second press goes through kind 6 into slot 0, which BeginCapture filled together
        // with slot 1.
        pCapture->first = pszAction;
        pCapture->uKind = 6;
        return kCapture_Again;
    }
    pCapture->uKind = 0;
    return kCapture_Done;
}

// Touches only the given device's bindings; a channel with no default of the same name keeps its
// present ones.
void ResetToDefaults(Datum* pBinder, const Datum* pDefaultBinder, const char* pszDevice)
{
    for (int32_t i = 0; pBinder && pDefaultBinder && i < pBinder->GetCount(); ++i)
    {
        Datum* pChannel = pBinder->GetChild(i);
        // Paired by name: a saved binder may list its channels in another
        // order than the defaults.
        if (const Datum* pDefault = pDefaultBinder->GetChild(NameOf(pChannel)))
            CopyDeviceActions(pChannel, pDefault, pszDevice);
    }
}
} // namespace ControlBindings
