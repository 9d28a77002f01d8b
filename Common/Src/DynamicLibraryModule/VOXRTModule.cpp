#include "DynamicLibraryModule/VOXRTModule.h"

#include "DynamicLibraryModule/AllOrNothingTable.h"

#ifdef _WIN32
const char* VOXRTModule::s_DefaultModuleName = "kivvoxrt64.dll";
#else
const char* VOXRTModule::s_DefaultModuleName = "libkivvoxrt.so";
#endif

VOXRTModule::VOXRTModule(const std::string& strModuleName)
{
    LoadModule(strModuleName);
}

VOXRTModule::~VOXRTModule()
{
    UnloadModule();
}

bool VOXRTModule::LoadModule(const std::string& strModuleName)
{
    return LoadAllOrNothing(*this, m_DynamicLibraryHelper, m_ModuleLoaded, strModuleName);
}

bool VOXRTModule::LookUpEntries()
{
    bool bAllFound = true;
#define QUILLON_VOXRT_LOOK_UP(name) bAllFound &= LookUpEntry(m_DynamicLibraryHelper, "vox", #name, name);
    QUILLON_VOXRT_ENTRIES(QUILLON_VOXRT_LOOK_UP)
#undef QUILLON_VOXRT_LOOK_UP
    return bAllFound;
}

void VOXRTModule::UnloadModule()
{
    m_DynamicLibraryHelper.UnloadModule();
    Initialize();
}

void VOXRTModule::Initialize()
{
#define QUILLON_VOXRT_CLEAR(name) name = nullptr;
    QUILLON_VOXRT_ENTRIES(QUILLON_VOXRT_CLEAR)
#undef QUILLON_VOXRT_CLEAR
    m_ModuleLoaded = false;
}
