# find_package(GaugeKit CONFIG): the installed gauge kit, for a gauge project
# configured with the kit's cross toolchain:
#
#   cmake -S . -B build --toolchain <kit>/share/gaugekit/cmake/mingw-i686.cmake -DCMAKE_PREFIX_PATH=<kit>
#
# Gives add_gauge_module(), add_gauge_module_target(), add_gauge_rules(),
# check_gauge_folders(), add_gauge_bitmaps() and add_gauge_scenario_test();
# the targets
# GaugeKit::framework (headers), GaugeKit::framework_sources (compiled into
# each module), GaugeKit::framework_checked_sources (the coverage table, in
# checked builds only), GaugeKit::audrel_import (for a sound gauge) and
# GaugeKit::gaugebench; and GAUGEBENCH_LAUNCHER, GAUGEKIT_AUDREL_DLL,
# GAUGEKIT_TOOLCHAIN_FILE.
get_filename_component(_gaugekit_prefix ${CMAKE_CURRENT_LIST_DIR}/../../.. ABSOLUTE)
set(GAUGEKIT_TOOLCHAIN_FILE ${_gaugekit_prefix}/share/gaugekit/cmake/mingw-i686.cmake)

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows" OR NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(${CMAKE_FIND_PACKAGE_NAME}_FOUND FALSE)
    string(CONCAT ${CMAKE_FIND_PACKAGE_NAME}_NOT_FOUND_MESSAGE
        "gauge modules are 32-bit Windows DLLs: configure this project with "
        "--toolchain ${GAUGEKIT_TOOLCHAIN_FILE} (in a fresh build folder)")
    return()
endif()

# A module's bitmaps are Windows resources: the project need not name RC in
# its project() line.
get_property(_gaugekit_languages GLOBAL PROPERTY ENABLED_LANGUAGES)
if(NOT "RC" IN_LIST _gaugekit_languages)
    enable_language(RC)
endif()
unset(_gaugekit_languages)

include(${CMAKE_CURRENT_LIST_DIR}/GaugeKitTargets.cmake)
set(GAUGEBENCH_LAUNCHER ${_gaugekit_prefix}/bin/gaugebench)
set(GAUGEKIT_AUDREL_DLL ${_gaugekit_prefix}/bin/Audrel.dll)
include(${_gaugekit_prefix}/share/gaugekit/cmake/GaugeModule.cmake)
include(${_gaugekit_prefix}/share/gaugekit/cmake/GaugeBitmaps.cmake)
include(${_gaugekit_prefix}/share/gaugekit/cmake/GaugeScenarioTest.cmake)
unset(_gaugekit_prefix)
