# What `cmake --install build --prefix P` puts under P: the programs, the
# parser library (static and shared) with its headers, CMake package and
# pkg-config file, the man pages, the desktop entry with its MIME type and
# icon, and the bundled models.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TESSALY_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tessaly)
set(TESSALY_MODELS_DIR ${CMAKE_INSTALL_DATADIR}/tessaly/models)

# Writes a file from a template at install time, so that @PREFIX@ becomes the
# prefix given to `cmake --install` rather than the one configured; the other
# @VARIABLES@ are filled now. Installs it into the folder `destination`.
function(tessaly_install_configured template destination)
  get_filename_component(name ${template} NAME_WLE)
  set(staged ${CMAKE_CURRENT_BINARY_DIR}/install-staged/${name})
  set(PREFIX "@PREFIX@")  # left as it is, for the install step below
  configure_file(${template} ${staged}.in @ONLY)
  install(CODE "
    file(READ \"${staged}.in\" text)
    string(REPLACE \"@PREFIX@\" \"\${CMAKE_INSTALL_PREFIX}\" text \"\${text}\")
    file(WRITE \"${staged}\" \"\${text}\")")
  install(FILES ${staged} DESTINATION ${destination})
endfunction()

# Programs.
install(TARGETS tessaly-dump tessaly-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tessaly)
  install(TARGETS tessaly RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The library. Its headers include one another as "ase_model/...",
# "token_stream/..." and "base/...", so include/tessaly is an include folder
# too.
set(tessaly_ase_targets tessaly_ase)
if(TARGET tessaly_ase_shared)
  list(APPEND tessaly_ase_targets tessaly_ase_shared)
endif()
foreach(target ${tessaly_ase_targets})
  target_include_directories(${target} INTERFACE
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/tessaly>)
endforeach()
set_target_properties(tessaly_ase PROPERTIES EXPORT_NAME ase_static)
if(TARGET tessaly_ase_shared)
  set_target_properties(tessaly_ase_shared PROPERTIES EXPORT_NAME ase_shared)
endif()
install(TARGETS ${tessaly_ase_targets} EXPORT TessalyTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The public headers: the umbrella and every header it includes, followed
# through their "..." includes, so a header added to the library's API is
# installed with it. Only the parser's own folders and base/ may appear:
# nothing of the viewer. Configuring again when an include changes keeps the
# list right.
function(tessaly_public_headers umbrella out)
  set(pending ${umbrella})
  set(found)
  while(pending)
    list(POP_FRONT pending header)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${header})
    file(STRINGS ${CMAKE_SOURCE_DIR}/${header} includes REGEX "^#include \"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      if(NOT included MATCHES "^(ase_model|token_stream|base)/[^/]+\\.h$")
        message(FATAL_ERROR "${header} includes ${included}, which the parser library does not install")
      endif()
      if(NOT included IN_LIST found)
        list(APPEND found ${included})
        list(APPEND pending ${included})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

tessaly_public_headers(include/tessaly/ase.h public_headers)
install(FILES include/tessaly/ase.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tessaly)
foreach(header ${public_headers})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tessaly/${folder})
endforeach()

# find_package(Tessaly 0.2): targets Tessaly::ase_static, Tessaly::ase_shared
# and Tessaly::ase (see TessalyConfig.cmake.in). While the major version is 0,
# only the same minor version is compatible.
install(EXPORT TessalyTargets NAMESPACE Tessaly:: DESTINATION ${TESSALY_CMAKE_DIR})
configure_package_config_file(cmake/TessalyConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/TessalyConfig.cmake INSTALL_DESTINATION ${TESSALY_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/TessalyConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/TessalyConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/TessalyConfigVersion.cmake DESTINATION ${TESSALY_CMAKE_DIR})

# pkg-config --cflags --libs tessaly-ase
tessaly_install_configured(cmake/tessaly-ase.pc.in ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Manual pages, desktop entry, MIME type, icon, the bundled models, licence.
tessaly_install_configured(data/tessaly-dump.1.in ${CMAKE_INSTALL_MANDIR}/man1)
tessaly_install_configured(data/tessaly-convert.1.in ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET tessaly)
  tessaly_install_configured(data/tessaly.1.in ${CMAKE_INSTALL_MANDIR}/man1)
  tessaly_install_configured(data/tessaly.desktop.in ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES data/tessaly-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
    RENAME tessaly.xml)
  install(FILES data/tessaly.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES models/AH64.ASE models/A10.ASE models/MIG21.ASE models/F16.ASE models/F117A.ASE
    models/F22.ASE DESTINATION ${TESSALY_MODELS_DIR})
endif()
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessaly)
