# cmake -DSCDOC=... -DSOURCE=tovi.1.scd -DPAGE=tovi.1 -P build_man_page.cmake: PAGE.gz from the
# scdoc source, compressed as Debian keeps man pages.
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${PAGE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "scdoc failed on ${SOURCE}")
endif()
execute_process(COMMAND gzip -9nf ${PAGE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${PAGE}")
endif()
