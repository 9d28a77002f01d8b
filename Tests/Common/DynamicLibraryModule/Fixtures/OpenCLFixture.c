/* An OpenCL library of chosen entry points, so that the tables can be shown what each subset gives. The
 * compile definitions choose the groups (FIXTURE_CL_1_0, ...), leave entries out (defining clName as
 * another name renames the generated function, see below) and set the number that clGetPlatformIDs reports as
 * the platform count (FIXTURE_ID), which tells the tests which library a table called. Every other entry is
 * an empty function: only its address matters. */

#include "DynamicLibraryModule/OpenCLEntryLists.h"
#include "FixtureExport.h"

/* The generated empty clGetPlatformIDs gets another name, so that the real one below can stand. The name
 * made by pasting "cl" and the entry's name is rescanned, so this macro applies to it. */
#define clGetPlatformIDs fixtureUnusedGetPlatformIDs

#define FIXTURE_STUB(name)                                                                                   \
    FIXTURE_EXPORT void cl##name(void) {}

#ifdef FIXTURE_CL_1_0
QUILLON_CL_LIST_1_0(FIXTURE_STUB)
#endif
#ifdef FIXTURE_CL_GL_CONTEXT
QUILLON_CL_LIST_GL_CONTEXT(FIXTURE_STUB)
#endif
#ifdef FIXTURE_CL_1_1
QUILLON_CL_LIST_1_1(FIXTURE_STUB)
#endif
#ifdef FIXTURE_CL_DEVICE_FISSION
QUILLON_CL_LIST_DEVICE_FISSION(FIXTURE_STUB)
#endif
#ifdef FIXTURE_CL_GL_EVENT
QUILLON_CL_LIST_GL_EVENT(FIXTURE_STUB)
#endif
#ifdef FIXTURE_CL_1_2
QUILLON_CL_LIST_1_2(FIXTURE_STUB)
#endif
#ifdef FIXTURE_CL_2_0
QUILLON_CL_LIST_2_0(FIXTURE_STUB)
#endif

#undef clGetPlatformIDs

#ifdef FIXTURE_CL_1_0
FIXTURE_EXPORT int clGetPlatformIDs(unsigned int numEntries, void** platforms, unsigned int* numPlatforms)
{
    (void)numEntries;
    (void)platforms;
    if (numPlatforms != 0)
    {
        *numPlatforms = FIXTURE_ID;
    }
    return 0;
}
#endif
