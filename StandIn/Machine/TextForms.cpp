/*
 * Translates between the numbers in IL tokens and the words of the text form, and tells which
 * layout an opcode's control bits are written in. Two templates scan small tables of value and
 * name pairs, one in each direction, and the public functions pair them with a table. Image
 * dimensions are looked up in the library's own table instead. The opcode questions are answered
 * from lists of inclusive ranges. All tables are constant, so no function depends on an earlier
 * call.
 */
#include "Machine/TextForms.h"

#include "ILKeywords.h"

#include <utility>

namespace StandIn::Machine::TextForms
{
namespace
{
template <typename Row, std::size_t N>
std::string_view NameIn(const Row (&rows)[N], std::uint32_t value)
{
    // Tables are short enough for a linear scan, and values need not start at 0 or be contiguous.
    // An unknown value gives an empty view, which no row uses as its name.
    for (const Row& row : rows)
        if (row.value == value)
            return row.name;
    return {};
}

template <typename Row, std::size_t N>
std::optional<std::uint32_t> ValueIn(const Row (&rows)[N], std::string_view name)
{
    // The match is exact and case-sensitive: "v" does not find "vVtx". A missing name needs
    // nullopt, because 0 is a real value in several tables, such as "b", "vs", "eq" and "rw".
    for (const Row& row : rows)
        if (row.name == name)
            return row.value;
    return std::nullopt;
}

struct NameRow
{
    std::uint32_t value;
    std::string_view name;
};

// The library's register names, except that the two types sharing "v" and "o" with the compute-relevant
// input and output types get names of their own, and the unnamed primitive type gets one, so that every
// type the format can carry reads back as itself.
constexpr NameRow g_Registers[] = {
    {0, "b"},
    {1, "c"},
    {2, "i"},
    {3, "a"},
    {4, "r"},
    {5, "vVtx"},
    {6, "vIndex"},
    {7, "vObjIndex"},
    {8, "vBaryCoord"},
    {9, "vPrimIndex"},
    {10, "vQuadIndex"},
    {11, "oVtx"},
    {12, "vPixIn"},
    {13, "oSprite"},
    {14, "oPos"},
    {15, "Interp"},
    {16, "Fog"},
    {17, "T"},
    {18, "PriColor"},
    {19, "SecColor"},
    {20, "vSpriteCoord"},
    {21, "vFace"},
    {22, "vWinCoord"},
    {23, "vPrimCoord"},
    {24, "vPrimType"},
    {25, "oC"},
    {26, "oDepth"},
    {27, "oStencil"},
    {28, "oClip"},
    {29, "vPrim"},
    {30, "x"},
    {31, "cb"},
    {32, "l"},
    {33, "v"},
    {34, "o"},
    {35, "icb"},
    {36, "oMask"},
    {37, "p"},
    {38, "g"},
    {39, "oPsFog"},
    {40, "sr"},
    {41, "vTidInGrp"},
    {42, "vTidInGrpFlat"},
    {43, "vAbsTid"},
    {44, "vAbsTidFlat"},
    {45, "vThreadGrpId"},
    {46, "vThreadGrpIdFlat"},
    {47, "mem"},
    {48, "vicp"},
    {49, "vpc"},
    {50, "vDomain"},
    {51, "vocp"},
    {52, "vOutputControlPointID"},
    {53, "vInstanceID"},
    {54, "this"},
    {55, "oEdgeFlag"},
    {56, "oDepthLE"},
    {57, "oDepthGE"},
    {58, "vCoverageMask"},
    {59, "Tmr"},
    {60, "vLineStipple"},
    {61, "in"},
    {62, "out"},
};

constexpr NameRow g_ShaderKinds[] = {{0, "vs"}, {1, "ps"}, {2, "gs"}, {3, "cs"}, {4, "hs"}, {5, "ds"}};

constexpr NameRow g_RelOps[] = {{0, "eq"}, {1, "ne"}, {2, "gt"}, {3, "ge"}, {4, "lt"}, {5, "le"}};

constexpr NameRow g_Access[] = {{0, "rw"}, {1, "ro"}, {2, "wo"}, {3, "private"}};

// Numbering starts at 1, so a form of 0 has no name and comes back as an empty view.
constexpr NameRow g_FirstBits[] = {{1, "lo"}, {2, "hi"}, {3, "shi"}};

// Both ends are inclusive; a single opcode is a row whose first and last are equal.
struct FormRange
{
    std::uint32_t first;
    std::uint32_t last;
    ControlForm form;
};
// The ranges ascend and do not overlap, so at most one row matches an opcode. Neighbouring rows
// may differ in form: 229 is UavAccess, 230 is Id and 231 is UavAccess again. An opcode in a gap,
// such as 295, falls through to Plain.
constexpr FormRange g_Forms[] = {
    {7, 7, ControlForm::RelOp},
    {17, 17, ControlForm::RelOp},
    {52, 52, ControlForm::RelOp},
    {128, 128, ControlForm::Resource},
    {134, 141, ControlForm::Sample},
    {199, 201, ControlForm::Sample},
    {207, 207, ControlForm::Sample},
    {212, 213, ControlForm::Count},
    {218, 218, ControlForm::Fence},
    {221, 223, ControlForm::Id},
    {224, 229, ControlForm::UavAccess},
    {230, 230, ControlForm::Id},
    {231, 257, ControlForm::UavAccess},
    {258, 288, ControlForm::Id},
    {292, 294, ControlForm::Sample},
    {296, 296, ControlForm::FirstBit},
    {318, 321, ControlForm::Sample},
    {345, 345, ControlForm::Label},
    {347, 347, ControlForm::Label},
    {354, 386, ControlForm::Id},
    {390, 391, ControlForm::UavAccess},
    {394, 395, ControlForm::UavAccess},
    {396, 401, ControlForm::Id},
    {402, 407, ControlForm::UavAccess},
    {423, 424, ControlForm::UavDeclaration},
    {427, 432, ControlForm::Id},
    {486, 547, ControlForm::Id},
    {564, 567, ControlForm::Id},
    {572, 577, ControlForm::Id},
    {664, 669, ControlForm::Sample},
    {675, 675, ControlForm::UavAccess},
    {699, 700, ControlForm::UavAccess},
    {705, 709, ControlForm::UavAccess},
    {712, 735, ControlForm::Id},
};

// Narrower than the Sample rows above: 134, 135, 200, 201, 207 and 318 take the Sample form but
// are left out here, so a zero sampler is not spelled out for them. A new sampling opcode needs an
// entry in both tables.
constexpr std::pair<std::uint32_t, std::uint32_t> g_SamplingRanges[] = {
    {136, 141}, {199, 199}, {292, 294}, {319, 321}, {664, 669}};
} // namespace

std::string_view RegisterPrefix(std::uint32_t type)
{
    return NameIn(g_Registers, type);
}
std::optional<std::uint32_t> RegisterTypeOf(std::string_view prefix)
{
    return ValueIn(g_Registers, prefix);
}
std::string_view FirstBitName(std::uint32_t form)
{
    return NameIn(g_FirstBits, form);
}
std::optional<std::uint32_t> FirstBitOf(std::string_view name)
{
    return ValueIn(g_FirstBits, name);
}
std::string_view ShaderKindName(std::uint32_t kind)
{
    return NameIn(g_ShaderKinds, kind);
}
std::optional<std::uint32_t> ShaderKindOf(std::string_view name)
{
    return ValueIn(g_ShaderKinds, name);
}
std::string_view RelOpName(std::uint32_t relop)
{
    return NameIn(g_RelOps, relop);
}
std::optional<std::uint32_t> RelOpOf(std::string_view name)
{
    return ValueIn(g_RelOps, name);
}
std::string_view AccessName(std::uint32_t access)
{
    return NameIn(g_Access, access);
}
std::optional<std::uint32_t> AccessOf(std::string_view name)
{
    return ValueIn(g_Access, name);
}

// Image dimensions are the library's texture-usage names.
std::string_view DimensionName(std::uint32_t dimension)
{
    // The library's rows have their own field names, so NameIn cannot serve here. When several
    // rows share a value, the first one gives the name.
    for (const ILPixTexPropEntry& row : il_pixtex_props_table)
        if (static_cast<std::uint32_t>(row.texture) == dimension)
            return row.name;
    return {};
}
std::optional<std::uint32_t> DimensionOf(std::string_view name)
{
    // Because one side is a string_view, this compares characters rather than addresses.
    for (const ILPixTexPropEntry& row : il_pixtex_props_table)
        if (name == row.name)
            return static_cast<std::uint32_t>(row.texture);
    return std::nullopt;
}

ControlForm ControlFormOf(std::uint32_t opcode)
{
    // Opcode 213 lies within 212 to 213 and gives Count; 214 lies in no row and gives Plain.
    for (const FormRange& range : g_Forms)
        if (opcode >= range.first && opcode <= range.last)
            return range.form;
    return ControlForm::Plain;
}

bool NamesSampler(std::uint32_t opcode)
{
    // Opcode 136 is inside the first range and answers true, while 135 falls just before it and
    // answers false.
    for (const auto& [first, last] : g_SamplingRanges)
        if (opcode >= first && opcode <= last)
            return true;
    return false;
}

} // namespace StandIn::Machine::TextForms
