#include "Entry.h"
#include "ObjectMetadata.h"
#include "Platform.h"
#include "VendorExtensions.h"

#include "DynamicLibraryModule/OpenCLEntryLists.h"

#include <CL/cl_ext.h>
#include <CL/cl_gl.h>

#include <cstring>

// Every entry point that the dispatch table carries: the library's own lists of OpenCL 1.0 to 2.0 with the
// OpenGL sharing and device fission entries, so that the two cannot drift apart. The Direct3D 10 sharing
// entries and later ones stay null: the platform reports no level and no extension that has them.
#define STANDIN_DISPATCHED_ENTRIES(X)                                                                        \
    QUILLON_CL_LIST_1_0(X)                                                                                   \
    QUILLON_CL_LIST_GL_CONTEXT(X)                                                                            \
    QUILLON_CL_LIST_1_1(X)                                                                                   \
    QUILLON_CL_LIST_DEVICE_FISSION(X)                                                                        \
    QUILLON_CL_LIST_GL_EVENT(X)                                                                              \
    QUILLON_CL_LIST_1_2(X)                                                                                   \
    QUILLON_CL_LIST_2_0(X)

namespace StandIn::CL
{

const cl_icd_dispatch* IcdDispatch()
{
    static const cl_icd_dispatch dispatch = []
    {
        cl_icd_dispatch table;
        std::memset(&table, 0, sizeof(table));
#define STANDIN_FILL_SLOT(name) table.cl##name = cl##name;
        STANDIN_DISPATCHED_ENTRIES(STANDIN_FILL_SLOT)
#undef STANDIN_FILL_SLOT
        return table;
    }();
    return &dispatch;
}

} // namespace StandIn::CL

using namespace StandIn::CL;

namespace
{

// What the extension-address entries hand out: the loader's platform listing and platform query (the
// loader asks for both before it trusts a dispatch table), the platform's refusing vendor entries, and the
// object-metadata trios while their extensions are on.
void* ExtensionEntry(const char* pName)
{
    if (pName == nullptr)
    {
        return nullptr;
    }
    if (std::strcmp(pName, "clIcdGetPlatformIDsKHR") == 0)
    {
        return reinterpret_cast<void*>(&clIcdGetPlatformIDsKHR);
    }
    if (std::strcmp(pName, "clGetPlatformInfo") == 0)
    {
        return reinterpret_cast<void*>(&clGetPlatformInfo);
    }
    if (void* pVendor = VendorExtensionEntry(pName))
    {
        return pVendor;
    }
    return ObjectMetadataEntry(pName);
}

} // namespace

extern "C"
{

    CL_API_ENTRY void* CL_API_CALL clGetExtensionFunctionAddress(const char* func_name)
    {
        void* pEntry = nullptr;
        RunEntry("clGetExtensionFunctionAddress",
                 [&]
                 {
                     pEntry = ExtensionEntry(func_name);
                     return CL_SUCCESS;
                 });
        return pEntry;
    }

    CL_API_ENTRY void* CL_API_CALL clGetExtensionFunctionAddressForPlatform(cl_platform_id platform,
                                                                            const char* func_name)
    {
        void* pEntry = nullptr;
        RunEntry("clGetExtensionFunctionAddressForPlatform",
                 [&]
                 {
                     if (Registry::Find<Platform>(platform) != nullptr)
                     {
                         pEntry = ExtensionEntry(func_name);
                     }
                     return CL_SUCCESS;
                 });
        return pEntry;
    }

} // extern "C"
