# add_gauge_module(<Name> SOURCES <files...> [RESOURCES <file.rc>] [LIBRARIES <libs...>])
#
# Builds <Name>.gau: a 32-bit Windows DLL exporting only the data records
# `Linkage` and `ImportTable`, size-optimised, with the framework linked in.
# With GAUGE_CHECKED_BUILD on, also builds checked/<Name>.gau with undefined-
# behaviour checks that trap.
option(GAUGE_CHECKED_BUILD "also build the modules with trapping undefined-behaviour checks" ON)

# Doubles are computed in SSE2 registers: plain double precision, as the
# gauges' comparisons are written for, rather than x87's extended precision
# (which turns e.g. Mach 0.9940000000000001 into ".00" instead of ".99").
set(GAUGE_MODULE_COMPILE_OPTIONS -msse2 -mfpmath=sse -Os -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -ffunction-sections -fdata-sections)
set(GAUGE_CHECKED_COMPILE_OPTIONS -fsanitize=undefined,float-cast-overflow
    -fsanitize-undefined-trap-on-error)

function(_gauge_module_target target output_dir)
    cmake_parse_arguments(G "" "" "SOURCES;RESOURCES;LIBRARIES;OPTIONS" ${ARGN})
    add_library(${target} SHARED ${G_SOURCES} ${G_RESOURCES})
    target_link_libraries(${target} PRIVATE gauge_framework_sources ${G_LIBRARIES})
    target_compile_options(${target} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:${GAUGE_MODULE_COMPILE_OPTIONS} ${G_OPTIONS}>)
    # The library entry is the module's own DllMain, without the C runtime's
    # DLL start-up around it: a module has no static initialisers, no atexit
    # and no thread-local storage, and the start-up code's TLS callbacks made
    # Wine processes crash at exit after unloading a module. A test checks
    # that no module grows a section that start-up code would have run.
    target_link_options(${target} PRIVATE -Wl,--gc-sections -s -nostartfiles -Wl,--entry,_DllMain@12 ${G_OPTIONS}
        "-Wl,-Map,$<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.map")
    set_target_properties(${target} PROPERTIES
        PREFIX "" SUFFIX ".gau"
        RUNTIME_OUTPUT_DIRECTORY ${output_dir}
        LIBRARY_OUTPUT_DIRECTORY ${output_dir})
endfunction()

function(add_gauge_module name)
    _gauge_module_target(${name} ${GAUGE_DIST_DIR} ${ARGN})
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name})
    set_property(GLOBAL APPEND PROPERTY GAUGE_MODULES ${name})
    if(GAUGE_CHECKED_BUILD)
        _gauge_module_target(${name}_checked ${GAUGE_DIST_DIR}/checked ${ARGN}
            OPTIONS ${GAUGE_CHECKED_COMPILE_OPTIONS})
        set_target_properties(${name}_checked PROPERTIES OUTPUT_NAME ${name})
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
    foreach(folder ${folders})
        configure_file(${file} ${folder}/${name}.rules COPYONLY)
    endforeach()
endfunction()

# Every build ends by printing each deliverable's size without its resources
# (tools/module_size.py reads the section table), once all modules are known.
find_package(Python3 COMPONENTS Interpreter)
function(_gauge_module_size_report)
    get_property(modules GLOBAL PROPERTY GAUGE_MODULES)
    if(NOT modules OR NOT Python3_Interpreter_FOUND OR TARGET module_sizes)
        return()
    endif()
    set(files "")
    foreach(module ${modules})
        list(APPEND files $<TARGET_FILE:${module}>)
    endforeach()
    add_custom_target(module_sizes ALL
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/module_size.py ${files}
        VERBATIM)
    add_dependencies(module_sizes ${modules})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _gauge_module_size_report)
