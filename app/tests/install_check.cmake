# Installs the build under PREFIX and checks that the program, Kelvo, the language files,
# the desktop entry and the icon are there, and that the program finds Kelvo beside it.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
foreach(f bin/ombrelt ${LIBDIR}/libkelvo.so share/ombrelt/Res0009.dll share/ombrelt/Res0019.dll
          share/applications/ombrelt.desktop share/icons/hicolor/48x48/apps/ombrelt.png
          share/icons/hicolor/256x256/apps/ombrelt.png)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()
execute_process(COMMAND readelf -d ${PREFIX}/bin/ombrelt OUTPUT_VARIABLE dyn)
if(NOT dyn MATCHES "\\$ORIGIN/\\.\\./${LIBDIR}")
  message(FATAL_ERROR "the installed program does not look for Kelvo in ../${LIBDIR}")
endif()
file(REMOVE_RECURSE ${PREFIX})
