# The kit as this tree builds and installs it:
#
#   build/dist/gaugebench           the bench's launcher (tools/gaugebench), beside gaugebench.exe
#                                   and its debugging session gaugebench_debug.py (with
#                                   gaugebench_hook.gdb, which an editor's gdb sources too);
#                                   GAUGEBENCH_LAUNCHER, which add_gauge_scenario_test() runs
#   target `deliverables`           the modules (not their checked twins), Audrel.dll, the bench
#                                   and its launcher: what the demo shows, without any test
#   cmake --install build --prefix DIR [--component kit]
#                                   the kit for a gauge project outside this tree:
#     DIR/bin/                      gaugebench.exe, its launcher `gaugebench`, gaugebench_debug.py and
#                                   gaugebench_hook.gdb,
#                                   Audrel.dll, page/ (serve)
#     DIR/include/gaugekit/         framework/ (headers, and the sources compiled into each module),
#                                   audrel/sound_library.h
#     DIR/lib/                      libaudrel_import.a, cmake/GaugeKit/ (find_package(GaugeKit))
#     DIR/share/gaugekit/           cmake/ (module functions, cross toolchain), tools/, docs/,
#                                   bench/SCENARIOS.md, examples/flaps/
include_guard(GLOBAL)
include(CMakePackageConfigHelpers)

get_filename_component(_kit_source_dir ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# Copied when configuring (and again whenever it changes): as a build step
# its path, gaugebench.exe's without the suffix, would be taken for the
# executable target's.
set(GAUGEBENCH_LAUNCHER ${GAUGE_DIST_DIR}/gaugebench)
configure_file(${_kit_source_dir}/tools/gaugebench ${GAUGEBENCH_LAUNCHER} COPYONLY)
# The launcher's debugging session (--debug), which it finds beside itself.
foreach(file gaugebench_debug.py gaugebench_hook.gdb)
    configure_file(${_kit_source_dir}/tools/${file} ${GAUGE_DIST_DIR}/${file} COPYONLY)
endforeach()

add_custom_target(deliverables)
function(_gauge_kit_deliverables)
    get_property(modules GLOBAL PROPERTY GAUGE_MODULES)
    add_dependencies(deliverables gaugebench Audrel ${modules})
    # The demo panels beside the modules, which the demo runs.
    if(TARGET demo_panels)
        add_dependencies(deliverables demo_panels)
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _gauge_kit_deliverables)

install(PROGRAMS ${_kit_source_dir}/tools/gaugebench ${_kit_source_dir}/tools/gaugebench_debug.py
    DESTINATION bin COMPONENT kit)
install(FILES ${_kit_source_dir}/tools/gaugebench_hook.gdb DESTINATION bin COMPONENT kit)
install(FILES
        ${CMAKE_CURRENT_LIST_DIR}/GaugeModule.cmake
        ${CMAKE_CURRENT_LIST_DIR}/GaugeBitmaps.cmake
        ${CMAKE_CURRENT_LIST_DIR}/GaugeScenarioTest.cmake
        ${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake
    DESTINATION share/gaugekit/cmake COMPONENT kit)
install(PROGRAMS
        ${_kit_source_dir}/tools/module_size.py
        ${_kit_source_dir}/tools/png_to_bmp.py
        ${_kit_source_dir}/tools/crash_address.py
        ${_kit_source_dir}/tools/link_module.py
    DESTINATION share/gaugekit/tools COMPONENT kit)
# The author's pages, laid out as in this tree (docs/, bench/SCENARIOS.md,
# examples/) so that their links hold; a test follows every link of the
# installed copy.
install(FILES
        ${_kit_source_dir}/docs/guide.md
        ${_kit_source_dir}/docs/kit.md
        ${_kit_source_dir}/docs/rules.md
        ${_kit_source_dir}/docs/stress.md
        ${_kit_source_dir}/docs/panels.md
        ${_kit_source_dir}/docs/crash-reports.md
        ${_kit_source_dir}/docs/debugging.md
        ${_kit_source_dir}/docs/commands.md
        ${_kit_source_dir}/docs/live-bench.md
    DESTINATION share/gaugekit/docs COMPONENT kit)
install(DIRECTORY ${_kit_source_dir}/docs/gauges DESTINATION share/gaugekit/docs COMPONENT kit)
install(DIRECTORY ${_kit_source_dir}/docs/reference DESTINATION share/gaugekit/docs COMPONENT kit)
install(FILES
        ${_kit_source_dir}/docs/pictures/flaps.png
        ${_kit_source_dir}/docs/pictures/cockpit.png
        ${_kit_source_dir}/docs/pictures/panel_filters.png
        ${_kit_source_dir}/docs/pictures/live-bench.png
        ${_kit_source_dir}/docs/pictures/quellan.png
        ${_kit_source_dir}/docs/pictures/debugging.png
        ${_kit_source_dir}/docs/pictures/stress-coverage.svg
    DESTINATION share/gaugekit/docs/pictures COMPONENT kit)
# The example project, a gauge to start from.
install(DIRECTORY ${_kit_source_dir}/examples/flaps DESTINATION share/gaugekit/examples COMPONENT kit)

install(EXPORT GaugeKitTargets NAMESPACE GaugeKit:: DESTINATION lib/cmake/GaugeKit COMPONENT kit)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/GaugeKitConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/GaugeKitConfig.cmake ${CMAKE_BINARY_DIR}/GaugeKitConfigVersion.cmake
    DESTINATION lib/cmake/GaugeKit COMPONENT kit)
