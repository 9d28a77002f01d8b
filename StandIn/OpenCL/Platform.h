#pragma once

#include "Entry.h"
#include "Object.h"
#include "Settings.h"

#include <memory>
#include <string>
#include <vector>

namespace StandIn::CL
{

// A device of the platform. The GPU and the CPU device exist for the whole process; which of them the
// platform lists, and what the GPU is called, follows the settings of the moment.
class Device : public Object, public _cl_device_id
{
public:
    using Handle = cl_device_id;
    static constexpr Kind kind = Kind::Device;

    explicit Device(cl_device_type type) : Object(Kind::Device), m_Type(type) {}

    cl_device_type Type() const { return m_Type; }
    std::string Name() const;
    // The device's name as the compiler writes it into a kernel's metadata.
    std::string CodeName() const;
    cl_int Answer(cl_device_info param, const InfoAnswer& answer) const;

    static constexpr size_t s_nMaxWorkGroupSize = 256;
    static constexpr cl_ulong s_nLocalMemorySize = 32768;

private:
    cl_device_type m_Type;
};

class Platform : public Object, public _cl_platform_id
{
public:
    using Handle = cl_platform_id;
    static constexpr Kind kind = Kind::Platform;

    Platform() : Object(Kind::Platform) {}
    cl_int Answer(cl_platform_info param, const InfoAnswer& answer) const;
};

// The one platform, published at first use and never released.
std::shared_ptr<Platform> ThePlatform();

// The devices that the platform lists now, GPU first.
std::vector<std::shared_ptr<Device>> ListedDevices();

// A device handle of this platform (listed now or not), or null.
std::shared_ptr<Device> FindDevice(cl_device_id device);

// "OpenCL 1.2" or "OpenCL 2.0", as the settings choose.
std::string VersionText(const Settings& settings);

// The extension string of the platform and of its devices.
std::string ExtensionText(const Settings& settings);

} // namespace StandIn::CL
