/* The low-level runtime's three libraries, with every entry present (defining voxName as another name on
 * the command line leaves that entry out). The names are written here independently of the library's
 * own tables, so that a misspelt name there shows.
 *
 * The runtime library (FIXTURE_RUNTIME) behaves where the IL translator relies on it: voxInit answers OK
 * once and ALREADY afterwards, the IL conversion extension 0x8013 is offered when FIXTURE_CONVERSION is
 * set, and its conversions are reversible and checkable by hand: the binary of a text is its bytes in
 * reverse order. A text beginning with "!", or a binary ending in one, fails to convert; voxFreeTextBinary
 * answers what fixtureSetFreeResult last set (OK at first). Counters of the calls are exported too. */

#include "FixtureExport.h"

#include <stdlib.h>
#include <string.h>

#define FIXTURE_STUB(name)                                                                                   \
    FIXTURE_EXPORT void name(void) {}

#ifdef FIXTURE_RUNTIME
FIXTURE_STUB(voxCtxCreate)
FIXTURE_STUB(voxCtxDestroy)
FIXTURE_STUB(voxCtxFlush)
FIXTURE_STUB(voxCtxGetMem)
FIXTURE_STUB(voxCtxIsEventDone)
FIXTURE_STUB(voxCtxReleaseMem)
FIXTURE_STUB(voxCtxRunProgram)
FIXTURE_STUB(voxCtxRunProgramGrid)
FIXTURE_STUB(voxCtxRunProgramGridArray)
FIXTURE_STUB(voxCtxSetMem)
FIXTURE_STUB(voxDeviceClose)
FIXTURE_STUB(voxDeviceGetAttribs)
FIXTURE_STUB(voxDeviceGetCount)
FIXTURE_STUB(voxDeviceGetInfo)
FIXTURE_STUB(voxDeviceGetStatus)
FIXTURE_STUB(voxDeviceOpen)
FIXTURE_STUB(voxExtGetVersion)
FIXTURE_STUB(voxGetErrorString)
FIXTURE_STUB(voxGetVersion)
FIXTURE_STUB(voxImageFree)
FIXTURE_STUB(voxImageRead)
FIXTURE_STUB(voxMemCopy)
FIXTURE_STUB(voxModuleGetEntry)
FIXTURE_STUB(voxModuleGetFuncInfo)
FIXTURE_STUB(voxModuleGetName)
FIXTURE_STUB(voxModuleLoad)
FIXTURE_STUB(voxModuleUnload)
FIXTURE_STUB(voxResAllocLocal1D)
FIXTURE_STUB(voxResAllocLocal2D)
FIXTURE_STUB(voxResAllocRemote1D)
FIXTURE_STUB(voxResAllocRemote2D)
FIXTURE_STUB(voxResFree)
FIXTURE_STUB(voxResMap)
FIXTURE_STUB(voxResUnmap)
FIXTURE_STUB(voxShutdown)

enum
{
    RESULT_OK = 0,
    RESULT_ERROR = 1,
    RESULT_ALREADY = 4,
    RESULT_NOT_SUPPORTED = 5,
    RESULT_BAD_NAME = 7,
    IL_CONVERSION = 0x8013,
    LANGUAGE_IL = 1
};

static int s_initCalls;
static int s_conversions;
static int s_lastLanguage = -1;
static int s_freeResult = RESULT_OK;

FIXTURE_EXPORT void fixtureSetFreeResult(int result)
{
    s_freeResult = result;
}

FIXTURE_EXPORT int fixtureInitCalls(void)
{
    return s_initCalls;
}

FIXTURE_EXPORT int fixtureConversions(void)
{
    return s_conversions;
}

FIXTURE_EXPORT int fixtureLastLanguage(void)
{
    return s_lastLanguage;
}

FIXTURE_EXPORT int voxInit(void)
{
    return s_initCalls++ == 0 ? RESULT_OK : RESULT_ALREADY;
}

FIXTURE_EXPORT int voxExtSupported(unsigned int extid)
{
#ifdef FIXTURE_CONVERSION
    return extid == IL_CONVERSION ? RESULT_OK : RESULT_NOT_SUPPORTED;
#else
    (void)extid;
    return RESULT_NOT_SUPPORTED;
#endif
}

static char* Reversed(const char* bytes, unsigned int size)
{
    char* result = (char*)malloc(size + 1);
    for (unsigned int i = 0; i < size; ++i)
    {
        result[i] = bytes[size - 1 - i];
    }
    result[size] = '\0';
    return result;
}

static int ConvertTextToBinary(void** binary, unsigned int* size, int language, const char* text)
{
    ++s_conversions;
    s_lastLanguage = language;
    if (text[0] == '!')
    {
        return RESULT_ERROR;
    }
    *size = (unsigned int)strlen(text);
    *binary = Reversed(text, *size);
    return RESULT_OK;
}

static int ConvertBinaryToText(const void* binary, unsigned int size, int language, char** text)
{
    ++s_conversions;
    s_lastLanguage = language;
    const char* bytes = (const char*)binary;
    if (size > 0 && bytes[size - 1] == '!')
    {
        return RESULT_ERROR;
    }
    *text = Reversed(bytes, size);
    return RESULT_OK;
}

static int FreeTextBinary(void* data)
{
    free(data);
    return s_freeResult;
}

FIXTURE_EXPORT int voxExtGetProc(void** proc, unsigned int extid, const char* name)
{
    if (extid != IL_CONVERSION)
    {
        return RESULT_NOT_SUPPORTED;
    }
    if (strcmp(name, "voxConvertTextToBinary") == 0)
    {
        *proc = (void*)&ConvertTextToBinary;
    }
    else if (strcmp(name, "voxConvertBinaryToText") == 0)
    {
        *proc = (void*)&ConvertBinaryToText;
    }
    else if (strcmp(name, "voxFreeTextBinary") == 0)
    {
        *proc = (void*)&FreeTextBinary;
    }
    else
    {
        return RESULT_BAD_NAME;
    }
    return RESULT_OK;
}
#endif

#ifdef FIXTURE_COMPILER
FIXTURE_STUB(voxclAssembleObject)
FIXTURE_STUB(voxclCompile)
FIXTURE_STUB(voxclDisassembleImage)
FIXTURE_STUB(voxclDisassembleObject)
FIXTURE_STUB(voxclExtGetProc)
FIXTURE_STUB(voxclExtSupported)
FIXTURE_STUB(voxclFreeImage)
FIXTURE_STUB(voxclFreeObject)
FIXTURE_STUB(voxclGetErrorString)
FIXTURE_STUB(voxclGetVersion)
FIXTURE_STUB(voxclImageGetSize)
FIXTURE_STUB(voxclImageWrite)
FIXTURE_STUB(voxclLink)
#endif

#ifdef FIXTURE_DRIVER
FIXTURE_STUB(voxddiGetExport)
FIXTURE_STUB(voxddiGetVersion)
FIXTURE_STUB(voxddiInit)
#endif
