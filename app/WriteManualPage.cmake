# Writes the manual page that the program prints with --manual-page, and beside it the same page
# compressed as Debian installs it (gzip -9n: no name or time stamp, so the bytes repeat).
#   cmake -DPROGRAM=<caromel> -DPAGE=<folder/caromel.1> -P WriteManualPage.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                        ${PROGRAM} --manual-page
                OUTPUT_FILE ${PAGE}.new RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${PAGE}.new)
  message(FATAL_ERROR "${PROGRAM} --manual-page failed: ${status}")
endif()
file(RENAME ${PAGE}.new ${PAGE})
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9nc ${PAGE} OUTPUT_FILE ${PAGE}.gz COMMAND_ERROR_IS_FATAL ANY)
