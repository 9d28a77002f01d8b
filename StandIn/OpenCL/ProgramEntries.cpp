#include "Platform.h"
#include "Program.h"

#include <utility>

using namespace StandIn::CL;

namespace
{

// A build names none of the devices (all of the program's) or only devices of the program.
cl_int CheckBuildDevices(const Program& program, cl_uint nDevices, const cl_device_id* pDevices)
{
    if ((nDevices == 0) != (pDevices == nullptr))
    {
        return CL_INVALID_VALUE;
    }
    for (cl_uint i = 0; i < nDevices; ++i)
    {
        if (FindDevice(pDevices[i]) == nullptr || !program.HasDevice(pDevices[i]))
        {
            return CL_INVALID_DEVICE;
        }
    }
    return CL_SUCCESS;
}

} // namespace

extern "C"
{

    CL_API_ENTRY cl_program CL_API_CALL clCreateProgramWithSource(cl_context context, cl_uint count,
                                                                  const char** strings, const size_t* lengths,
                                                                  cl_int* errcode_ret)
    {
        return RunCreate<cl_program>(
            "clCreateProgramWithSource", errcode_ret,
            [&](cl_int& error) -> cl_program
            {
                auto pContext = Registry::Find<Context>(context);
                if (pContext == nullptr)
                {
                    error = CL_INVALID_CONTEXT;
                    return nullptr;
                }
                if (count == 0 || strings == nullptr)
                {
                    error = CL_INVALID_VALUE;
                    return nullptr;
                }
                std::string strSource;
                for (cl_uint i = 0; i < count; ++i)
                {
                    if (strings[i] == nullptr)
                    {
                        error = CL_INVALID_VALUE;
                        return nullptr;
                    }
                    strSource += (lengths != nullptr && lengths[i] != 0) ? std::string(strings[i], lengths[i])
                                                                         : std::string(strings[i]);
                }
                return Registry::Publish(std::make_shared<Program>(pContext, pContext->Devices(),
                                                                   std::vector<std::uint8_t>(), strSource));
            });
    }

    CL_API_ENTRY cl_program CL_API_CALL clCreateProgramWithBinary(cl_context context, cl_uint num_devices,
                                                                  const cl_device_id* device_list,
                                                                  const size_t* lengths,
                                                                  const unsigned char** binaries,
                                                                  cl_int* binary_status, cl_int* errcode_ret)
    {
        return RunCreate<cl_program>(
            "clCreateProgramWithBinary", errcode_ret,
            [&](cl_int& error) -> cl_program
            {
                auto pContext = Registry::Find<Context>(context);
                if (pContext == nullptr)
                {
                    error = CL_INVALID_CONTEXT;
                    return nullptr;
                }
                if (num_devices == 0 || device_list == nullptr || lengths == nullptr || binaries == nullptr)
                {
                    error = CL_INVALID_VALUE;
                    return nullptr;
                }
                std::vector<std::shared_ptr<Device>> devices;
                std::vector<std::uint8_t> binary;
                for (cl_uint i = 0; i < num_devices; ++i)
                {
                    auto pDevice = FindDevice(device_list[i]);
                    if (pDevice == nullptr || !pContext->HasDevice(device_list[i]))
                    {
                        error = CL_INVALID_DEVICE;
                        return nullptr;
                    }
                    devices.push_back(pDevice);
                    if (lengths[i] == 0 || binaries[i] == nullptr)
                    {
                        error = CL_INVALID_VALUE;
                        return nullptr;
                    }
                }
                error = CL_SUCCESS;
                for (cl_uint i = 0; i < num_devices; ++i)
                {
                    std::vector<std::uint8_t> bytes(binaries[i], binaries[i] + lengths[i]);
                    bool bGood = IsBuildableImage(bytes);
                    if (binary_status != nullptr)
                    {
                        binary_status[i] = bGood ? CL_SUCCESS : CL_INVALID_BINARY;
                    }
                    if (!bGood)
                    {
                        error = CL_INVALID_BINARY;
                    }
                    if (i == 0)
                    {
                        binary = std::move(bytes);
                    }
                }
                if (error != CL_SUCCESS)
                {
                    return nullptr;
                }
                return Registry::Publish(
                    std::make_shared<Program>(pContext, devices, std::move(binary), std::string()));
            });
    }

    CL_API_ENTRY cl_program CL_API_CALL clCreateProgramWithBuiltInKernels(cl_context context, cl_uint,
                                                                          const cl_device_id*, const char*,
                                                                          cl_int* errcode_ret)
    {
        return RunCreate<cl_program>("clCreateProgramWithBuiltInKernels", errcode_ret,
                                     [&](cl_int& error) -> cl_program
                                     {
                                         // The devices offer no built-in kernels, so every name asked for is
                                         // unknown.
                                         error = Registry::Find<Context>(context) ? CL_INVALID_VALUE
                                                                                  : CL_INVALID_CONTEXT;
                                         return nullptr;
                                     });
    }

    CL_API_ENTRY cl_int CL_API_CALL clRetainProgram(cl_program program)
    {
        return RunEntry(
            "clRetainProgram",
            [&] { return Registry::Retain(program, Kind::Program) ? CL_SUCCESS : CL_INVALID_PROGRAM; });
    }

    CL_API_ENTRY cl_int CL_API_CALL clReleaseProgram(cl_program program)
    {
        return RunEntry(
            "clReleaseProgram",
            [&] { return Registry::Release(program, Kind::Program) ? CL_SUCCESS : CL_INVALID_PROGRAM; });
    }

    CL_API_ENTRY cl_int CL_API_CALL clBuildProgram(cl_program program, cl_uint num_devices,
                                                   const cl_device_id* device_list, const char* options,
                                                   void(CL_CALLBACK* pfn_notify)(cl_program, void*),
                                                   void* user_data)
    {
        return RunEntry("clBuildProgram",
                        [&]
                        {
                            auto pProgram = Registry::Find<Program>(program);
                            if (pProgram == nullptr)
                            {
                                return CL_INVALID_PROGRAM;
                            }
                            if (pfn_notify == nullptr && user_data != nullptr)
                            {
                                return CL_INVALID_VALUE;
                            }
                            cl_int error = CheckBuildDevices(*pProgram, num_devices, device_list);
                            if (error != CL_SUCCESS)
                            {
                                return error;
                            }
                            error = pProgram->Build(options != nullptr ? options : "");
                            if (pfn_notify != nullptr && error != CL_INVALID_OPERATION)
                            {
                                pfn_notify(program, user_data);
                            }
                            return error;
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clCompileProgram(cl_program program, cl_uint, const cl_device_id*,
                                                     const char*, cl_uint, const cl_program*, const char**,
                                                     void(CL_CALLBACK*)(cl_program, void*), void*)
    {
        return RunEntry("clCompileProgram",
                        [&]
                        {
                            // Separate compilation is not offered: kernel images arrive built.
                            return Registry::Find<Program>(program) ? CL_INVALID_OPERATION
                                                                    : CL_INVALID_PROGRAM;
                        });
    }

    CL_API_ENTRY cl_program CL_API_CALL clLinkProgram(cl_context context, cl_uint, const cl_device_id*,
                                                      const char*, cl_uint, const cl_program*,
                                                      void(CL_CALLBACK*)(cl_program, void*), void*,
                                                      cl_int* errcode_ret)
    {
        return RunCreate<cl_program>("clLinkProgram", errcode_ret,
                                     [&](cl_int& error) -> cl_program
                                     {
                                         error = Registry::Find<Context>(context) ? CL_INVALID_OPERATION
                                                                                  : CL_INVALID_CONTEXT;
                                         return nullptr;
                                     });
    }

    CL_API_ENTRY cl_int CL_API_CALL clGetProgramInfo(cl_program program, cl_program_info param_name,
                                                     size_t param_value_size, void* param_value,
                                                     size_t* param_value_size_ret)
    {
        return RunEntry("clGetProgramInfo",
                        [&]
                        {
                            auto pProgram = Registry::Find<Program>(program);
                            if (pProgram == nullptr)
                            {
                                return CL_INVALID_PROGRAM;
                            }
                            return pProgram->Answer(
                                param_name, InfoAnswer(param_value_size, param_value, param_value_size_ret));
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clGetProgramBuildInfo(cl_program program, cl_device_id device,
                                                          cl_program_build_info param_name,
                                                          size_t param_value_size, void* param_value,
                                                          size_t* param_value_size_ret)
    {
        return RunEntry("clGetProgramBuildInfo",
                        [&]
                        {
                            auto pProgram = Registry::Find<Program>(program);
                            if (pProgram == nullptr)
                            {
                                return CL_INVALID_PROGRAM;
                            }
                            return pProgram->AnswerBuild(
                                device, param_name,
                                InfoAnswer(param_value_size, param_value, param_value_size_ret));
                        });
    }

} // extern "C"
