# Builds one manual page (cmake -P): the scdoc source with @VERSION@ put in,
# rendered by scdoc, then compressed as Debian installs manual pages.
#
#   cmake -DSCDOC=... -DSOURCE=name.1.scd -DOUTPUT=name.1.gz -DVERSION=1.2.3 -P ManPage.cmake
#
# The page's date is the one in SOURCE_DATE_EPOCH when that is set, so that
# a package built twice from one commit holds the same pages.
file(READ ${SOURCE} text)
string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
get_filename_component(_dir ${OUTPUT} DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" page ${OUTPUT})
file(WRITE ${page}.scd "${text}")
execute_process(
  COMMAND ${SCDOC}
  INPUT_FILE ${page}.scd
  OUTPUT_FILE ${page}
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
file(REMOVE ${page}.scd)
if(NOT result EQUAL 0)
  file(REMOVE ${page})
  message(FATAL_ERROR "${SOURCE}: ${errors}")
endif()
execute_process(
  COMMAND gzip -9 -n -f -k ${page}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip ${page} failed")
endif()
