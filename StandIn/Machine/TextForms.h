#pragma once

// The tables of the IL text that both directions read: register prefixes, shader kinds, comparison names,
// image dimensions, UAV access names, and how each opcode's control bits are written as suffixes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace StandIn::Machine::TextForms
{

// The register prefix of each register type; the prefix is letters only, and the number follows it.
std::string_view RegisterPrefix(std::uint32_t type); // empty for a type without a name
std::optional<std::uint32_t> RegisterTypeOf(std::string_view prefix);

std::string_view ShaderKindName(std::uint32_t kind); // empty for an unnamed kind
std::optional<std::uint32_t> ShaderKindOf(std::string_view name);

std::string_view RelOpName(std::uint32_t relop); // empty for an unnamed value
std::optional<std::uint32_t> RelOpOf(std::string_view name);

std::string_view DimensionName(std::uint32_t dimension);
std::optional<std::uint32_t> DimensionOf(std::string_view name);

std::string_view AccessName(std::uint32_t access);
std::optional<std::uint32_t> AccessOf(std::string_view name);

// The forms of the first-bit search, written as a bare suffix ("ffb_hi").
std::string_view FirstBitName(std::uint32_t form); // empty for an unnamed value
std::optional<std::uint32_t> FirstBitOf(std::string_view name);

// How an opcode's control bits are written.
enum class ControlForm : std::uint8_t
{
    Plain,     // only as "_ctrl(N)"
    UavAccess, // _id(N) bits 16-25, _cached 26, _uncached 27, _indexed 28, _addr64 29, _aligned 30, _arena 31
    Id,        // _id(N) bits 16-29
    UavDeclaration, // _id(N) bits 16-25, _access(...) bits 26-27
    Resource,       // _id(N) bits 16-23, _type(...) bits 24-27, _unnorm bit 31
    Sample,         // _resource(N) bits 16-23, _sampler(N) bits 24-27, _indexed 28, _aoffimmi 29
    RelOp,          // _relop(...) bits 16-29
    Label,          // (N) right after the mnemonic, bits 16-29
    Count,          // bits 16-29 count the trailing values
    Fence,          // _threads 16, _lds 17, _memory 18, _gds 19
    FirstBit        // _lo, _hi or _shi: bits 16-29 hold 1, 2 or 3
};
ControlForm ControlFormOf(std::uint32_t opcode);
// Whether a sampling instruction, whose sampler is written even when it is 0.
bool NamesSampler(std::uint32_t opcode);

} // namespace StandIn::Machine::TextForms
