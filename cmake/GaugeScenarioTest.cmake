# add_gauge_scenario_test(<test name> MODULE <module target> | PANEL <file.panel>
#                         SCENARIO <file.scn> [REFERENCES <folder>] [GAUGE <name>])
#
# Registers a CTest test that runs the scenario with gaugebench against the
# built module, or against the gauges of a panel file (docs/panels.md); it passes when every expectation of the scenario passes. The
# outputs (snapshots, filmstrip, events.jsonl, result.json) go to
# <build folder>/<test name>/. REFERENCES defaults to the `references` folder
# beside the scenario's folder, as for `gaugebench run`. Usable in any folder
# once testing is enabled (include(CTest) or enable_testing() in the top
# CMakeLists.txt, before the gauge folders are added).
#
# The test runs the bench through its launcher (GAUGEBENCH_LAUNCHER, the
# `gaugebench` script beside gaugebench.exe), which runs it under Wine quietly.
include_guard(GLOBAL)

# Stops the configuration when testing is not enabled, so that no test the
# caller adds goes unseen by CTest.
function(_gauge_require_testing caller)
    get_directory_property(testing_enabled DIRECTORY ${CMAKE_SOURCE_DIR} DEFINITION CMAKE_TESTING_ENABLED)
    if(NOT testing_enabled)
        message(FATAL_ERROR "${caller}: testing is not enabled, so CTest would never "
            "see its tests: put include(CTest) (or enable_testing()) in ${CMAKE_SOURCE_DIR}/CMakeLists.txt "
            "before the folders that add gauge tests")
    endif()
endfunction()

function(add_gauge_scenario_test name)
    cmake_parse_arguments(S "" "MODULE;PANEL;SCENARIO;REFERENCES;GAUGE" "" ${ARGN})
    if((NOT S_MODULE AND NOT S_PANEL) OR NOT S_SCENARIO)
        message(FATAL_ERROR "add_gauge_scenario_test(${name}) needs MODULE or PANEL, and SCENARIO")
    endif()
    if(S_PANEL)
        get_filename_component(subject ${S_PANEL} ABSOLUTE)
    else()
        set(subject $<TARGET_FILE:${S_MODULE}>)
    endif()
    _gauge_require_testing("add_gauge_scenario_test(${name})")
    get_filename_component(scenario ${S_SCENARIO} ABSOLUTE)
    set(options --out ${CMAKE_CURRENT_BINARY_DIR}/${name})
    if(S_REFERENCES)
        get_filename_component(references ${S_REFERENCES} ABSOLUTE)
        list(APPEND options --references ${references})
    endif()
    if(S_GAUGE)
        list(APPEND options --gauge ${S_GAUGE})
    endif()
    add_test(NAME ${name}
        COMMAND ${GAUGEBENCH_LAUNCHER} run ${subject} ${scenario} ${options})
endfunction()
