# add_gauge_scenario_test(<test name> MODULE <module target> SCENARIO <file.scn>
#                         [REFERENCES <folder>] [GAUGE <name>])
#
# Registers a CTest test that runs the scenario with gaugebench against the
# built module; it passes when every expectation of the scenario passes. The
# outputs (snapshots, filmstrip, events.jsonl, result.json) go to
# <build folder>/<test name>/. REFERENCES defaults to the `references` folder
# beside the scenario's folder, as for `gaugebench run`.
function(add_gauge_scenario_test name)
    cmake_parse_arguments(S "" "MODULE;SCENARIO;REFERENCES;GAUGE" "" ${ARGN})
    if(NOT S_MODULE OR NOT S_SCENARIO)
        message(FATAL_ERROR "add_gauge_scenario_test(${name}) needs MODULE and SCENARIO")
    endif()
    set(options --out ${CMAKE_CURRENT_BINARY_DIR}/${name})
    if(S_REFERENCES)
        list(APPEND options --references ${S_REFERENCES})
    endif()
    if(S_GAUGE)
        list(APPEND options --gauge ${S_GAUGE})
    endif()
    add_test(NAME ${name}
        COMMAND gaugebench run $<TARGET_FILE:${S_MODULE}> ${S_SCENARIO} ${options})
endfunction()
