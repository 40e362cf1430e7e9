# A test of a command that must fail with a given message:
#   cmake -DEXPECT=<regular expression> -P fails_with.cmake -- <command> <arguments>...
# passes when the command exits with a code other than 0 and what it printed
# (standard output and error together) matches EXPECT. A message alone does
# not pass: a command that prints it and succeeds has lost its refusal.
set(command "")
set(seen_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
    if(seen_separator)
        list(APPEND command "${CMAKE_ARGV${i}}")
    elseif(CMAKE_ARGV${i} STREQUAL "--")
        set(seen_separator TRUE)
    endif()
endforeach()
if(NOT command OR NOT DEFINED EXPECT)
    message(FATAL_ERROR "usage: cmake -DEXPECT=<regular expression> -P fails_with.cmake -- <command> <arguments>...")
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(result STREQUAL "0")
    message(FATAL_ERROR "the command succeeded, but it must fail: ${command}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT}")
    message(FATAL_ERROR "the command failed (${result}) without the expected message: ${EXPECT}")
endif()
