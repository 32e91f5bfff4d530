# cmake -DPROGRAM=FILE -DSONAMES=LIST -DWORK=DIR -P check_unopened.cmake
# Runs commands of PROGRAM that never reach the network or a mail, and a relay from a folder of
# one simple mail (one text part, the sender's name in encoded words), in a program folder under
# WORK, with the loader telling which files it opens (LD_DEBUG=files): none of them may open
# a library of SONAMES. `--version`, which asks libcurl and GMime for their versions, must.

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/loop.kpx"
  "var i, s: Integer;\nbegin\n  for i := 1 to 100 do s := s + i;\n  print(IntToStr(s));\nend.\n")
file(WRITE "${WORK}/page.html" "<html><head><title>t</title></head><body><p>a page</p></body></html>\n")
file(WRITE "${WORK}/text.txt" "plain text\n")

# The sonames among SONAMES that PROGRAM opens when run with ARGN.
function(opened out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files "${PROGRAM}" --home "${WORK}/home" ${ARGN}
    OUTPUT_QUIET ERROR_VARIABLE log RESULT_VARIABLE exit_code)
  if(NOT exit_code EQUAL 0)
    message(FATAL_ERROR "tovi ${ARGN} ended with ${exit_code}:\n${log}")
  endif()
  set(found "")
  foreach(soname IN LISTS SONAMES)
    string(FIND "${log}" "file=${soname} " at)
    if(NOT at EQUAL -1)
      list(APPEND found "${soname}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(failures "")
foreach(command IN ITEMS "config;get;最大分割数" "script;run;${WORK}/loop.kpx"
                         "web;convert;${WORK}/page.html;--url;http://localhost/"
                         "text;convert;${WORK}/text.txt;--to;sjis")
  opened(found ${command})
  if(found)
    list(JOIN command " " words)
    list(JOIN found ", " libraries)
    list(APPEND failures "tovi ${words} opened ${libraries}")
  endif()
endforeach()
# The relay, with the sample settings, last: the other commands run on a fresh folder.
file(COPY "${CMAKE_CURRENT_LIST_DIR}/../../examples/tovi.ini" DESTINATION "${WORK}/home")
string(ASCII 27 esc)
file(WRITE "${WORK}/mailbox/a.eml"
  "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <taro@example.jp>\r\nTo: tovi@example.jp\r\n"
  "Subject: =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=\r\nMIME-Version: 1.0\r\n"
  "Content-Type: text/plain; charset=ISO-2022-JP\r\n\r\n${esc}$B$3$s$K$A$O${esc}(B\r\n")
set(relay run --once --mailbox "${WORK}/mailbox" --outbox "${WORK}/outbox")
opened(found ${relay})
if(found)
  list(JOIN found ", " libraries)
  list(APPEND failures "tovi run --once of a simple mail opened ${libraries}")
endif()
if(NOT EXISTS "${WORK}/outbox/000001.eml")
  list(APPEND failures "tovi run --once relayed nothing: the check saw no relay")
endif()

opened(found --version)
if(NOT found)
  list(APPEND failures "tovi --version opened none of them: the check cannot see them opened")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${PROGRAM}:\n  ${text}")
endif()
list(JOIN found ", " libraries)
message(STATUS "only --version opened ${libraries}")
