#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The platform's and devices' names that several rooms must agree on: the debug interface recognises the
// platform by its vendor string, the OpenCL host and the IL shader sort devices into families by name,
// the IL translator hands the compiler library a default device, and the stand-in platform reports the
// same names. Keeping them here alone is what makes the three agree on a device's family.
//
// The compiler writes a device's code name in lower case into a kernel's metadata ("device" entry); the
// OpenCL runtime reports the same device with its first letter in upper case as CL_DEVICE_NAME.
namespace NEB_ShaderDebugger::DeviceNames
{
// CL_PLATFORM_VENDOR of the maker's OpenCL platform.
inline constexpr std::string_view s_PlatformVendor = "Nebeling Graphics Works";

// The device that the compiler library assumes when a caller names none.
inline constexpr std::string_view s_DefaultDeviceName = "Varnholm";

// Metadata code names of the oldest devices, whose kernels cannot be debugged.
inline constexpr std::array<std::string_view, 3> s_OldestDeviceCodeNames = {"alderkin", "brackwell",
                                                                            "cindervane"};

// Metadata code names of the older family's other devices. These share one raw UAV for the results and the
// execution mask, and keep private memory in indexed temporaries.
inline constexpr std::array<std::string_view, 9> s_OlderFamilyCodeNames = {
    "dunmarrow", "eskerby",   "fallowmere", "gorsedale", "hollinsk",
    "ivelcombe", "juniperth", "kestrelow",  "lantholm"};

// CL_DEVICE_NAME of every device of the older families: the twelve above as the runtime reports them, and
// six whose kernels the compiler writes under one of those code names.
inline constexpr std::array<std::string_view, 18> s_OlderFamilyDeviceNames = {
    "Alderkin",   "Brackwell",   "Cindervane", "Dunmarrow",  "Eskerby",    "Fallowmere",
    "Gorsedale",  "Hollinsk",    "Ivelcombe",  "Juniperth",  "Kestrelow",  "Lantholm",
    "Marrowgate", "Nettlebrook", "Osierfield", "Pelliswick", "Quernstone", "Rookhallow"};

// CL_DEVICE_NAME of devices of the newer family, the one that every name outside the lists above
// belongs to. Not a list that the library consults; the stand-in platform offers these devices.
inline constexpr std::array<std::string_view, 3> s_NewerFamilyDeviceNames = {"Varnholm", "Sundrel",
                                                                             "Tarnwick"};

template <std::size_t N>
constexpr bool IsListed(const std::array<std::string_view, N>& names, std::string_view name)
{
    for (std::string_view listed : names)
    {
        if (listed == name)
        {
            return true;
        }
    }
    return false;
}

// Exact, case-sensitive comparisons.
constexpr bool IsOldestDeviceCodeName(std::string_view codeName)
{
    return IsListed(s_OldestDeviceCodeNames, codeName);
}
constexpr bool IsOlderFamilyCodeName(std::string_view codeName)
{
    return IsListed(s_OlderFamilyCodeNames, codeName);
}
constexpr bool IsOlderFamilyDeviceName(std::string_view deviceName)
{
    return IsListed(s_OlderFamilyDeviceNames, deviceName);
}
} // namespace NEB_ShaderDebugger::DeviceNames
