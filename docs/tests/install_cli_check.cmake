# Installs the build under PREFIX and checks that the command-line tool, the helper that
# draws its frames and its manual page are there, and that the installed tool runs.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
foreach(f ${BINDIR}/ombrelt-cli ${BINDIR}/ombrelt-cli-frames ${MANDIR}/man1/ombrelt-cli.1)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/${BINDIR}/ombrelt-cli --version RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^ombrelt-cli ")
  message(FATAL_ERROR "the installed tool does not run: ${rc} ${out}")
endif()
# The frames helper needs Kelvo from the installed library folder.
execute_process(COMMAND ldd ${PREFIX}/${BINDIR}/ombrelt-cli-frames OUTPUT_VARIABLE libs)
if(NOT libs MATCHES "libkelvo[^\n]*=> ${PREFIX}/")
  message(FATAL_ERROR "the installed frames helper does not find the installed Kelvo:\n${libs}")
endif()
file(REMOVE_RECURSE ${PREFIX})
