/* A compiler library whose entries do nothing but exist, except the compiler's initialisation, which
 * reports FIXTURE_ID through its error out-parameter so that a test sees which library a table called.
 * Defining pxcName as another name on the command line leaves that entry out. The names are written here
 * independently of the library's own table, so that a misspelt name there shows. */

#include "FixtureExport.h"

#include <stddef.h>

#define FIXTURE_STUB(name)                                                                                   \
    FIXTURE_EXPORT void name(void) {}

FIXTURE_STUB(pxcGetTargetInfo)
FIXTURE_STUB(pxcCompilerFini)
FIXTURE_STUB(pxcReadFromMem)
FIXTURE_STUB(pxcReadFromFile)
FIXTURE_STUB(pxcBinaryInit)
FIXTURE_STUB(pxcBinaryFini)
FIXTURE_STUB(pxcWriteToMem)
FIXTURE_STUB(pxcWriteToFile)
FIXTURE_STUB(pxcInsertSection)
FIXTURE_STUB(pxcExtractSection)
FIXTURE_STUB(pxcRemoveSection)
FIXTURE_STUB(pxcQueryInfo)
FIXTURE_STUB(pxcDbgAddArgument)
FIXTURE_STUB(pxcExtractSymbol)
FIXTURE_STUB(pxcInsertSymbol)
FIXTURE_STUB(pxcRemoveSymbol)
FIXTURE_STUB(pxcCompile)
FIXTURE_STUB(pxcDisassemble)

static int s_compiler;

FIXTURE_EXPORT void* pxcCompilerInit(const void* options, int* error)
{
    (void)options;
    if (error != NULL)
    {
        *error = FIXTURE_ID;
    }
    return &s_compiler;
}
