# What `cmake --install` gives a front end: the library, its public header, a CMake package (target
# Quillon::API) and a pkg-config file, all relocatable with the installed tree.
include(GNUInstallDirs)
if(NOT TARGET QuillonAPI)
  return()
endif()

install(TARGETS QuillonAPI
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_SOURCE_DIR}/QuillonAPI/Include/NEBQuillonAPI.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The library's file name is known only at generate time.
set(QUILLON_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(QUILLON_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
set(package_dir ${CMAKE_BINARY_DIR}/package)
configure_file(${CMAKE_CURRENT_LIST_DIR}/install/QuillonConfig.cmake.in ${package_dir}/QuillonConfig.cmake.in @ONLY)
file(GENERATE OUTPUT ${package_dir}/QuillonConfig.cmake INPUT ${package_dir}/QuillonConfig.cmake.in)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${package_dir}/QuillonConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${package_dir}/QuillonConfig.cmake ${package_dir}/QuillonConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quillon)

if(NOT WIN32)
  get_target_property(quillon_output_name QuillonAPI OUTPUT_NAME)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/install/quillon.pc.in ${package_dir}/${quillon_output_name}.pc @ONLY)
  install(FILES ${package_dir}/${quillon_output_name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
