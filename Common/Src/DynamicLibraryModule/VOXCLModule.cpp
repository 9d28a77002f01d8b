#include "DynamicLibraryModule/VOXCLModule.h"

#include "DynamicLibraryModule/AllOrNothingTable.h"

#ifdef _WIN32
const char* VOXCLModule::s_DefaultModuleName = "kivvoxcl64.dll";
#else
const char* VOXCLModule::s_DefaultModuleName = "libkivvoxcl.so";
#endif

VOXCLModule::VOXCLModule(const std::string& strModuleName)
{
    LoadModule(strModuleName);
}

VOXCLModule::~VOXCLModule()
{
    UnloadModule();
}

bool VOXCLModule::LoadModule(const std::string& strModuleName)
{
    return LoadAllOrNothing(*this, m_DynamicLibraryHelper, m_ModuleLoaded, strModuleName);
}

bool VOXCLModule::LookUpEntries()
{
    bool bAllFound = true;
#define QUILLON_VOXCL_LOOK_UP(name) bAllFound &= LookUpEntry(m_DynamicLibraryHelper, "voxcl", #name, name);
    QUILLON_VOXCL_ENTRIES(QUILLON_VOXCL_LOOK_UP)
#undef QUILLON_VOXCL_LOOK_UP
    return bAllFound;
}

void VOXCLModule::UnloadModule()
{
    m_DynamicLibraryHelper.UnloadModule();
    Initialize();
}

void VOXCLModule::Initialize()
{
#define QUILLON_VOXCL_CLEAR(name) name = nullptr;
    QUILLON_VOXCL_ENTRIES(QUILLON_VOXCL_CLEAR)
#undef QUILLON_VOXCL_CLEAR
    m_ModuleLoaded = false;
}
