# `cmake --install build --prefix P`: the program and its companions into
# P/bin (the Python tools' package into P/share/rspec), every manual page of
# docs/man into P/share/man/man1.
include(GNUInstallDirs)
install(TARGETS rspec rspec-import RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET rspec-rotd)
  install(TARGETS rspec-rotd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(PROGRAMS tools/rspec-batch tools/plot-spectrum tools/design-spectrum
                 tools/spectrum-ratio tools/spectrum-scale
        DESTINATION ${CMAKE_INSTALL_BINDIR})
# The package the Python tools are made of; each command looks for it beside
# itself (the source tree) and in ../share/rspec (an installed tree), where
# it carries the project's version, read in the source tree from project().
install(DIRECTORY tools/rspec_tools DESTINATION ${CMAKE_INSTALL_DATADIR}/rspec
        FILES_MATCHING PATTERN "*.py" PATTERN "*.awk" PATTERN "__pycache__" EXCLUDE)
file(WRITE ${PROJECT_BINARY_DIR}/installed_version.py "VERSION = \"${PROJECT_VERSION}\"\n")
install(FILES ${PROJECT_BINARY_DIR}/installed_version.py
        DESTINATION ${CMAKE_INSTALL_DATADIR}/rspec/rspec_tools)
file(GLOB RSPEC_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.1)
install(FILES ${RSPEC_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

