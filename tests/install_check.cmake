# Installs the build into a scratch prefix as a user would, stripped, and
# checks that the tools, their manual pages and what the pages point to (the
# language reference, the examples) are there, and that the tools still run.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --strip
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()

set(expected bin/quorc bin/quorc-dis share/man/man1/quorc.1 share/man/man1/quorc-dis.1
    share/doc/quorc/language.md)
if(EXISTS ${SOURCE_DIR}/docs/warnings.md)
  list(APPEND expected share/doc/quorc/warnings.md)
endif()
file(GLOB examples RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/examples/*.SRC)
list(LENGTH examples example_count)
if(example_count EQUAL 0)
  message(FATAL_ERROR "no examples in the tree")
endif()
foreach(example IN LISTS examples)
  list(APPEND expected share/doc/quorc/${example})
endforeach()
foreach(path IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

# Stripped: smaller than the built tools, which carry their symbols.
foreach(tool quorc quorc-dis)
  file(SIZE ${PREFIX}/bin/${tool} installed_size)
  file(SIZE ${BUILD_DIR}/${tool} built_size)
  if(NOT installed_size LESS built_size)
    message(FATAL_ERROR "${tool} is not stripped: ${installed_size} bytes, built ${built_size}")
  endif()
endforeach()

foreach(page quorc.1 quorc-dis.1)
  file(READ ${PREFIX}/share/man/man1/${page} text)
  string(FIND "${text}" "\n.SH SEE ALSO\n" see_also)
  if(see_also EQUAL -1)
    message(FATAL_ERROR "${page} has no SEE ALSO")
  endif()
endforeach()

# The installed compiler compiles an installed example.
set(work ${PREFIX}/compile-check)
file(MAKE_DIRECTORY ${work})
execute_process(COMMAND ${PREFIX}/bin/quorc ${PREFIX}/share/doc/quorc/examples/DEMO.SRC -P${work}/
                RESULT_VARIABLE compiled OUTPUT_VARIABLE console)
if(NOT compiled EQUAL 0 OR NOT EXISTS ${work}/DEMOS.MAC)
  message(FATAL_ERROR "the installed quorc did not compile DEMO.SRC: ${compiled}\n${console}")
endif()
file(REMOVE_RECURSE ${PREFIX})
