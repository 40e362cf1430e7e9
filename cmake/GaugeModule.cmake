# Gauge modules, the same inside this tree and in a gauge project that uses
# the installed kit (find_package(GaugeKit)):
#
# add_gauge_module(<Name> SOURCES <files...> [RESOURCES <file.rc>] [LIBRARIES <libs...>]
#                  [BITMAPS [PALETTE <file.png>...] [TRUE_COLOUR <file.png>...]]
#                  [RULES <file>])
#
#   Builds <Name>.gau in GAUGE_DIST_DIR (default: <build>/dist): a 32-bit
#   Windows DLL exporting only the data records `Linkage` and `ImportTable`,
#   size-optimised, with the framework compiled in and every flag a module
#   needs set here (gaugekit_module_options). With GAUGE_CHECKED_BUILD on,
#   also builds checked/<Name>.gau, whose undefined behaviour traps (target
#   <Name>_checked). Every build prints each module's size without its
#   resources. Beside every module file lies its debug information,
#   <Name>.gau.debug (its symbols and DWARF, for gdb and gaugebench
#   --debug); the module file itself carries none and is byte for byte what
#   it is without it (tools/link_module.py links both).
#   The checked twin also carries the coverage table
#   (framework/coverage.h) that guides gaugebench stress. With
#   GAUGE_UNCOVERED_DIR set, also builds there <Name>.gau as the checked twin
#   but without the coverage calls (target <Name>_uncovered): what the
#   coverage table costs, for a benchmark.
#   BITMAPS makes the module's bitmaps from PNG pictures, as
#   add_gauge_bitmaps() does; RULES puts the gauge's rules file beside both
#   builds, as add_gauge_rules() does. Both functions can still be called on
#   their own after add_gauge_module().
#
# add_gauge_tests(<Name> [SCENARIOS <file.scn>...] [REFERENCES <folder>]
#                 [STRESS_FRAMES <n> [STRESS_SEED <seed>]])
#
#   The module's tests as the bench meets it, named <Name>.check,
#   <Name>.scenario.<scenario file name without .scn> and <Name>.stress:
#   its records checked; each scenario run, passing when every expectation
#   passes (pictures compared with REFERENCES, default the `references`
#   folder beside each scenario's folder); with STRESS_FRAMES, that many
#   hostile frames on the checked twin (the module itself when
#   GAUGE_CHECKED_BUILD is off), judged by the gauge's rules file, from
#   STRESS_SEED (default 1) so that a failure replays. Needs testing enabled
#   (include(CTest) before it).
#
# add_gauge_module_target(<target> OUTPUT_DIRECTORY <dir> [OUTPUT_NAME <name>] [CHECKED]
#                         [WITHOUT_DEBUG_INFO]
#                         SOURCES <files...> [RESOURCES <file.rc>] [LIBRARIES <libs...>])
#
#   One module file with the same flags and its debug information, and
#   nothing more: no checked twin, no size report. For test modules and
#   deliberately broken fixtures. CHECKED adds the trapping undefined-
#   behaviour checks and the coverage calls; UNCOVERED the checks alone. WITHOUT_DEBUG_INFO compiles without -g and writes no
#   .gau.debug: the module as it is without debug information, which a
#   test compares with the one built with it.
#
# add_gauge_rules(<Name> <file>)
#
#   The gauge's rules file (what its code may do, which gaugebench stress
#   judges it by) beside <Name>.gau and its checked twin, as <Name>.rules.
#
# check_gauge_folders()
#
#   Called in a folder of gauge folders after its add_subdirectory() lines:
#   fails the configuration for any sub-folder that was not added, or that
#   was added but builds no gauge module, so that no gauge goes unbuilt in
#   silence.
#
# The kit's tools (link_module.py, module_size.py, png_to_bmp.py) run on the
# Python 3 in the cache variable GAUGE_KIT_PYTHON, found on the PATH at the
# first configuration (-DGAUGE_KIT_PYTHON=/path/to/python3 chooses another).
# Including the kit finds nothing else: a project gets no Python3_* variables
# and no Python3:: targets from it.
include_guard(GLOBAL)

find_program(GAUGE_KIT_PYTHON NAMES python3 DOC "the Python 3 that runs the gauge kit's tools")
if(NOT GAUGE_KIT_PYTHON)
    message(WARNING "The gauge kit found no python3: modules build without their .debug files, "
        "without the link's refusal of global objects that need a constructor, and without the size report. "
        "Install Python 3, or name it with -DGAUGE_KIT_PYTHON=/path/to/python3.")
endif()

option(GAUGE_CHECKED_BUILD "also build the modules with trapping undefined-behaviour checks" ON)
if(NOT DEFINED GAUGE_DIST_DIR)
    set(GAUGE_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
endif()
# The kit's tools: tools/ in this tree, share/gaugekit/tools when installed.
get_filename_component(GAUGE_KIT_TOOLS_DIR ${CMAKE_CURRENT_LIST_DIR}/../tools ABSOLUTE)
set(GAUGE_KIT_TOOLS_DIR ${GAUGE_KIT_TOOLS_DIR} CACHE INTERNAL "the kit's tools folder")

# Every flag a module needs, as one target that add_gauge_module links.
# Doubles are computed in SSE2 registers: plain double precision, as gauges'
# comparisons are written for, rather than x87's extended precision (which
# turns e.g. Mach 0.9940000000000001 into ".00" instead of ".99").
# The library entry is the module's own DllMain, without the C runtime's DLL
# start-up around it: a module has no static initialisers, no atexit and no
# thread-local storage, and the start-up code's TLS callbacks made Wine
# processes crash at exit after unloading a module.
# The runtime is linked statically, so a module imports nothing but Windows
# system DLLs and the libraries it names (Audrel.dll for a sound gauge):
# the host has no MinGW runtime DLL to give it.
if(NOT TARGET gaugekit_module_options)
    add_library(gaugekit_module_options INTERFACE)
    target_compile_options(gaugekit_module_options INTERFACE
        # -g: the debug information that link_module.py moves out of the
        # module into <Name>.gau.debug; it changes no instruction.
        $<$<COMPILE_LANGUAGE:CXX,C>:-msse2 -mfpmath=sse -Os -g -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables>
        $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>
        # Records name only the fields a gauge sets; every other field is
        # zero by the interface's convention, so omitted designators are intended.
        $<$<COMPILE_LANGUAGE:CXX,C>:-Wall -Wextra -Wno-missing-field-initializers>)
    target_link_options(gaugekit_module_options INTERFACE
        -static -static-libgcc -static-libstdc++
        -Wl,--gc-sections -s -nostartfiles -Wl,--entry,_DllMain@12)

    # The checked build: undefined behaviour traps, and the code reports the
    # edges it passes and the operands of its comparisons to the coverage
    # table that GaugeKit::framework_checked_sources adds (framework/coverage.h),
    # which gaugebench stress steers by. The release build has neither.
    # The trapping checks alone make the uncovered build (UNCOVERED below).
    add_library(gaugekit_module_trapping_options INTERFACE)
    target_compile_options(gaugekit_module_trapping_options INTERFACE
        $<$<COMPILE_LANGUAGE:CXX,C>:-fsanitize=undefined,float-cast-overflow -fsanitize-undefined-trap-on-error>)
    target_link_options(gaugekit_module_trapping_options INTERFACE
        -fsanitize=undefined,float-cast-overflow -fsanitize-undefined-trap-on-error)
    target_link_libraries(gaugekit_module_trapping_options INTERFACE GaugeKit::framework_checked_sources)
    add_library(gaugekit_module_checked_options INTERFACE)
    target_compile_options(gaugekit_module_checked_options INTERFACE
        $<$<COMPILE_LANGUAGE:CXX,C>:-fsanitize-coverage=trace-pc,trace-cmp>)
    target_link_libraries(gaugekit_module_checked_options INTERFACE gaugekit_module_trapping_options)
endif()

# _gauge_kit_arguments(<caller> <prefix> <options> <one-value keywords> <lists> <arguments>...):
# cmake_parse_arguments() into <prefix>_*, stopping the configuration on an
# argument that no keyword takes. A macro, so the results land in the caller.
macro(_gauge_kit_arguments caller prefix options one_value lists)
    cmake_parse_arguments(${prefix} "${options}" "${one_value}" "${lists}" ${ARGN})
    if(${prefix}_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "${caller}: unknown arguments ${${prefix}_UNPARSED_ARGUMENTS}")
    endif()
endmacro()

function(add_gauge_module_target target)
    _gauge_kit_arguments("add_gauge_module_target(${target})" G "CHECKED;UNCOVERED;WITHOUT_DEBUG_INFO"
        "OUTPUT_DIRECTORY;OUTPUT_NAME" "SOURCES;RESOURCES;LIBRARIES" ${ARGN})
    if(NOT G_OUTPUT_DIRECTORY OR NOT G_SOURCES)
        message(FATAL_ERROR "add_gauge_module_target(${target}) needs OUTPUT_DIRECTORY and SOURCES")
    endif()
    add_library(${target} SHARED ${G_SOURCES} ${G_RESOURCES})
    target_link_libraries(${target} PRIVATE GaugeKit::framework_sources gaugekit_module_options ${G_LIBRARIES})
    # A link map beside the module, so that a crash offset names a function
    # (tools/crash_address.py) although the module itself is stripped.
    target_link_options(${target} PRIVATE
        "-Wl,-Map,$<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.map")
    if(G_CHECKED)
        target_link_libraries(${target} PRIVATE gaugekit_module_checked_options)
    elseif(G_UNCOVERED)
        target_link_libraries(${target} PRIVATE gaugekit_module_trapping_options)
    endif()
    if(G_WITHOUT_DEBUG_INFO)
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX,C>:-g0>)
    elseif(GAUGE_KIT_PYTHON)
        # Every link also writes <file>.debug beside the module, whatever
        # output folder or name the target is given later.
        set_target_properties(${target} PROPERTIES CXX_LINKER_LAUNCHER
            "${GAUGE_KIT_PYTHON};${GAUGE_KIT_TOOLS_DIR}/link_module.py;${CMAKE_OBJCOPY}"
            LINK_DEPENDS ${GAUGE_KIT_TOOLS_DIR}/link_module.py)
    endif()
    if(NOT G_OUTPUT_NAME)
        set(G_OUTPUT_NAME ${target})
    endif()
    # No one links against a module, but the linker writes an import library
    # for it all the same: named after the target, so that a module and its
    # checked twin (one OUTPUT_NAME) do not both make libNAME.dll.a, which
    # Ninja refuses.
    set_target_properties(${target} PROPERTIES
        PREFIX "" SUFFIX ".gau" OUTPUT_NAME ${G_OUTPUT_NAME} ARCHIVE_OUTPUT_NAME ${target}
        RUNTIME_OUTPUT_DIRECTORY ${G_OUTPUT_DIRECTORY}
        LIBRARY_OUTPUT_DIRECTORY ${G_OUTPUT_DIRECTORY})
endfunction()

function(add_gauge_module name)
    _gauge_kit_arguments("add_gauge_module(${name})" G "" "RULES" "SOURCES;RESOURCES;LIBRARIES;BITMAPS" ${ARGN})
    if(NOT G_SOURCES)
        message(FATAL_ERROR "add_gauge_module(${name}) needs SOURCES: the gauge's .cpp files")
    endif()
    set(parts SOURCES ${G_SOURCES} RESOURCES ${G_RESOURCES} LIBRARIES ${G_LIBRARIES})
    add_gauge_module_target(${name} OUTPUT_DIRECTORY ${GAUGE_DIST_DIR} ${parts})
    set_property(GLOBAL APPEND PROPERTY GAUGE_MODULES ${name})
    set_property(DIRECTORY APPEND PROPERTY GAUGE_DIRECTORY_MODULES ${name})
    if(GAUGE_CHECKED_BUILD)
        add_gauge_module_target(${name}_checked OUTPUT_DIRECTORY ${GAUGE_DIST_DIR}/checked OUTPUT_NAME ${name}
            CHECKED ${parts})
    endif()
    if(GAUGE_UNCOVERED_DIR)
        add_gauge_module_target(${name}_uncovered OUTPUT_DIRECTORY ${GAUGE_UNCOVERED_DIR} OUTPUT_NAME ${name}
            UNCOVERED ${parts})
    endif()
    if(G_BITMAPS)
        add_gauge_bitmaps(${name} ${G_BITMAPS})
    endif()
    if(G_RULES)
        add_gauge_rules(${name} ${G_RULES})
    endif()
endfunction()

function(add_gauge_tests name)
    _gauge_kit_arguments("add_gauge_tests(${name})" T "" "REFERENCES;STRESS_FRAMES;STRESS_SEED" "SCENARIOS" ${ARGN})
    if(NOT TARGET ${name})
        message(FATAL_ERROR "add_gauge_tests(${name}): no module ${name}; call it after add_gauge_module(${name} ...)")
    endif()
    if(T_STRESS_SEED AND NOT T_STRESS_FRAMES)
        message(FATAL_ERROR "add_gauge_tests(${name}): STRESS_SEED needs STRESS_FRAMES, the number of frames to stress")
    endif()
    if(T_STRESS_FRAMES AND NOT T_STRESS_FRAMES MATCHES "^[1-9][0-9]*$")
        message(FATAL_ERROR "add_gauge_tests(${name}): STRESS_FRAMES takes a whole number of frames, not '${T_STRESS_FRAMES}'")
    endif()
    _gauge_require_testing("add_gauge_tests(${name})")
    add_test(NAME ${name}.check COMMAND ${GAUGEBENCH_LAUNCHER} check $<TARGET_FILE:${name}>)
    set(references "")
    if(T_REFERENCES)
        set(references REFERENCES ${T_REFERENCES})
    endif()
    foreach(scenario ${T_SCENARIOS})
        get_filename_component(stem ${scenario} NAME_WE)
        add_gauge_scenario_test(${name}.scenario.${stem} MODULE ${name} SCENARIO ${scenario} ${references})
    endforeach()
    if(T_STRESS_FRAMES)
        if(NOT T_STRESS_SEED)
            set(T_STRESS_SEED 1)
        endif()
        set(stressed ${name})
        if(TARGET ${name}_checked)
            set(stressed ${name}_checked)
        endif()
        add_test(NAME ${name}.stress
            COMMAND ${GAUGEBENCH_LAUNCHER} stress $<TARGET_FILE:${stressed}>
                    --frames ${T_STRESS_FRAMES} --seed ${T_STRESS_SEED})
    endif()
endfunction()

function(check_gauge_folders)
    get_property(added DIRECTORY PROPERTY SUBDIRECTORIES)
    file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    set(problems "")
    foreach(entry ${entries})
        if(NOT IS_DIRECTORY ${entry})
            continue()
        endif()
        get_filename_component(folder ${entry} NAME)
        if(NOT entry IN_LIST added)
            string(APPEND problems "\n  ${folder}/ is not built: add the line `add_subdirectory(${folder})` to "
                "${CMAKE_CURRENT_LIST_FILE}")
            if(NOT EXISTS ${entry}/CMakeLists.txt)
                string(APPEND problems ", and give ${folder}/ a CMakeLists.txt with add_gauge_module()")
            endif()
            continue()
        endif()
        get_property(modules DIRECTORY ${entry} PROPERTY GAUGE_DIRECTORY_MODULES)
        if(NOT modules)
            string(APPEND problems "\n  ${folder}/CMakeLists.txt builds no gauge: call add_gauge_module() in it")
        endif()
    endforeach()
    if(problems)
        message(FATAL_ERROR "every folder in ${CMAKE_CURRENT_SOURCE_DIR} is a gauge to build:${problems}")
    endif()
endfunction()

# add_gauge_rules(<Name> <file>)
#
# Puts the gauge's rules file (what its code may do, read by gaugebench
# stress) beside <Name>.gau and its checked twin as <Name>.rules.
function(add_gauge_rules name file)
    set(folders ${GAUGE_DIST_DIR})
    if(GAUGE_CHECKED_BUILD)
        list(APPEND folders ${GAUGE_DIST_DIR}/checked)
    endif()
    if(GAUGE_UNCOVERED_DIR)
        list(APPEND folders ${GAUGE_UNCOVERED_DIR})
    endif()
    foreach(folder ${folders})
        configure_file(${file} ${folder}/${name}.rules COPYONLY)
    endforeach()
endfunction()

# Every build ends by printing each deliverable's size without its resources
# (module_size.py reads the section table), once all modules are known.
function(_gauge_module_size_report)
    get_property(modules GLOBAL PROPERTY GAUGE_MODULES)
    if(NOT modules OR NOT GAUGE_KIT_PYTHON OR TARGET module_sizes)
        return()
    endif()
    set(files "")
    foreach(module ${modules})
        list(APPEND files $<TARGET_FILE:${module}>)
    endforeach()
    add_custom_target(module_sizes ALL
        COMMAND ${GAUGE_KIT_PYTHON} ${GAUGE_KIT_TOOLS_DIR}/module_size.py ${files}
        VERBATIM)
    add_dependencies(module_sizes ${modules})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _gauge_module_size_report)

# The functions add_gauge_module() and add_gauge_tests() call.
include(${CMAKE_CURRENT_LIST_DIR}/GaugeBitmaps.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/GaugeScenarioTest.cmake)
