#include "DynamicLibraryModule/DynamicLibraryModule.h"

#include "DynamicLibraryModule/PlatformLibrary.h"

namespace
{
std::string& SearchDirectory()
{
    // A function-local object, because the tables that open libraries are themselves built at load.
    static std::string s_strDirectory;
    return s_strDirectory;
}

std::string ResolveName(const std::string& strName)
{
    const std::string& strDirectory = SearchDirectory();
    const bool bHasPath = strName.find_first_of("/\\") != std::string::npos;
    if (strDirectory.empty() || bHasPath)
    {
        return strName;
    }
    return strDirectory + "/" + strName;
}
} // namespace

DynamicLibraryModule::DynamicLibraryModule(const std::string& strName)
{
    LoadModule(strName);
}

DynamicLibraryModule::~DynamicLibraryModule()
{
    UnloadModule();
}

bool DynamicLibraryModule::LoadModule(const std::string& strName)
{
    ImageHandle_t handle = QuillonPlatform::OpenLibrary(ResolveName(strName));
    if (handle == nullptr)
    {
        return false;
    }
    m_Module = handle;
    return true;
}

bool DynamicLibraryModule::LoadModule(const std::vector<std::string>& vstrNames)
{
    for (const std::string& strName : vstrNames)
    {
        if (LoadModule(strName))
        {
            return true;
        }
    }
    return false;
}

void DynamicLibraryModule::UnloadModule()
{
    if (m_Module == nullptr)
    {
        return;
    }
    QuillonPlatform::CloseLibrary(m_Module);
    m_Module = nullptr;
}

void* DynamicLibraryModule::GetProcAddress(const std::string& strSymbol) const
{
    if (m_Module == nullptr)
    {
        return nullptr;
    }
    return QuillonPlatform::FindSymbol(m_Module, strSymbol);
}

void DynamicLibraryModule::SetSearchDirectory(const std::string& strDirectory)
{
    SearchDirectory() = strDirectory;
}
