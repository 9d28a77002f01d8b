#include "DynamicLibraryModule/PXCModule.h"

#include "DynamicLibraryModule/EntryLookUp.h"

#if defined(_WIN32)
const char* PXCModule::s_DefaultModuleName = "nebocl12cl64.dll";
const char* PXCModule::s_OldDefaultModuleName = "neboclcl64.dll";
const char* PXCModule::s_TMP_MODULE_NAME = "nebocl64.dll";
const char* PXCModule::s_HSA_COMPILER_LIB_NAME = "nebhsacl64.dll";
#elif defined(__x86_64__) || defined(__aarch64__) || defined(_LP64)
const char* PXCModule::s_DefaultModuleName = "libnebocl12cl64.so";
const char* PXCModule::s_OldDefaultModuleName = "libneboclcl64.so";
const char* PXCModule::s_TMP_MODULE_NAME = "libnebocl64.so";
const char* PXCModule::s_HSA_COMPILER_LIB_NAME = "libnebhsacl64.so";
#else
const char* PXCModule::s_DefaultModuleName = "libnebocl12cl.so";
const char* PXCModule::s_OldDefaultModuleName = "libneboclcl.so";
const char* PXCModule::s_TMP_MODULE_NAME = "libnebocl.so";
const char* PXCModule::s_HSA_COMPILER_LIB_NAME = "libnebhsacl.so";
#endif

PXCModule::PXCModule()
{
    LoadModule(s_DefaultModuleName);
}

PXCModule::~PXCModule()
{
    UnloadModule();
}

bool PXCModule::LoadModule(const std::string& strModuleName)
{
    // The compiler library has shipped under several names; the newest comes first.
    const bool bOpened = m_DynamicLibraryHelper.LoadModule(strModuleName) ||
                         m_DynamicLibraryHelper.LoadModule({s_DefaultModuleName, s_OldDefaultModuleName,
                                                            s_TMP_MODULE_NAME, s_HSA_COMPILER_LIB_NAME});
    if (!bOpened)
    {
        return m_bModuleLoaded;
    }
#define QUILLON_PXC_LOOK_UP(name) LookUpEntry(m_DynamicLibraryHelper, "pxc", #name, name);
    QUILLON_PXC_ENTRIES(QUILLON_PXC_LOOK_UP)
#undef QUILLON_PXC_LOOK_UP
    m_bModuleLoaded = CompilerInit != nullptr;
    return m_bModuleLoaded;
}

void PXCModule::UnloadModule()
{
    m_DynamicLibraryHelper.UnloadModule();
    Initialize();
}

void PXCModule::Initialize()
{
#define QUILLON_PXC_CLEAR(name) name = nullptr;
    QUILLON_PXC_ENTRIES(QUILLON_PXC_CLEAR)
#undef QUILLON_PXC_CLEAR
    m_bModuleLoaded = false;
}
