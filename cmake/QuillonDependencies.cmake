# Boost and the OpenCL headers are used header-only: the mutex, format, exception and string
# algorithms need no compiled Boost library on any target.
if(CMAKE_CROSSCOMPILING AND WIN32)
  # MinGW must not see the host's whole /usr/include; the build provides a folder with only boost/ and CL/.
  set(QUILLON_CROSS_INCLUDE ${CMAKE_BINARY_DIR}/cross-include)
  file(MAKE_DIRECTORY ${QUILLON_CROSS_INCLUDE})
  foreach(dir boost CL)
    if(NOT EXISTS ${QUILLON_CROSS_INCLUDE}/${dir})
      file(CREATE_LINK /usr/include/${dir} ${QUILLON_CROSS_INCLUDE}/${dir} SYMBOLIC)
    endif()
  endforeach()
  add_library(QuillonExternal INTERFACE)
  target_include_directories(QuillonExternal SYSTEM INTERFACE ${QUILLON_CROSS_INCLUDE})
  # The C99 printf family, so that the library's formats mean the same on every platform.
  target_compile_definitions(QuillonExternal INTERFACE __USE_MINGW_ANSI_STDIO=1)
else()
  find_package(Boost 1.59 REQUIRED)
  find_path(OPENCL_HEADERS_DIR CL/cl.h REQUIRED)
  add_library(QuillonExternal INTERFACE)
  target_link_libraries(QuillonExternal INTERFACE Boost::boost)
  target_include_directories(QuillonExternal SYSTEM INTERFACE ${OPENCL_HEADERS_DIR})
endif()
target_compile_definitions(QuillonExternal INTERFACE CL_TARGET_OPENCL_VERSION=200 CL_USE_DEPRECATED_OPENCL_1_2_APIS
  BOOST_ALL_NO_LIB)
find_package(Threads REQUIRED)
target_link_libraries(QuillonExternal INTERFACE Threads::Threads ${CMAKE_DL_LIBS})

if(QUILLON_BUILD_TESTS)
  if(CMAKE_CROSSCOMPILING OR CMAKE_SIZEOF_VOID_P EQUAL 4)
    # Debian ships GoogleTest prebuilt for the native 64-bit target only.
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  else()
    find_package(GTest REQUIRED)
  endif()
endif()
