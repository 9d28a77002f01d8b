#include "DynamicLibraryModule/VOXDDModule.h"

#include "DynamicLibraryModule/AllOrNothingTable.h"

#ifdef _WIN32
const char* VOXDDModule::s_DefaultModuleName = "kivvoxdd64.dll";
#else
const char* VOXDDModule::s_DefaultModuleName = "libkivvoxdd.so";
#endif

VOXDDModule::VOXDDModule(const std::string& strModuleName)
{
    LoadModule(strModuleName);
}

VOXDDModule::~VOXDDModule()
{
    UnloadModule();
}

bool VOXDDModule::LoadModule(const std::string& strModuleName)
{
    return LoadAllOrNothing(*this, m_DynamicLibraryHelper, m_ModuleLoaded, strModuleName);
}

bool VOXDDModule::LookUpEntries()
{
    bool bAllFound = true;
#define QUILLON_VOXDD_LOOK_UP(name) bAllFound &= LookUpEntry(m_DynamicLibraryHelper, "voxddi", #name, name);
    QUILLON_VOXDD_ENTRIES(QUILLON_VOXDD_LOOK_UP)
#undef QUILLON_VOXDD_LOOK_UP
    return bAllFound;
}

void VOXDDModule::UnloadModule()
{
    m_DynamicLibraryHelper.UnloadModule();
    Initialize();
}

void VOXDDModule::Initialize()
{
#define QUILLON_VOXDD_CLEAR(name) name = nullptr;
    QUILLON_VOXDD_ENTRIES(QUILLON_VOXDD_CLEAR)
#undef QUILLON_VOXDD_CLEAR
    m_ModuleLoaded = false;
}
