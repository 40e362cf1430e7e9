# gauge_include_root(<target> <folder>...)
#
# Gives <target> an include root of its own: a folder in the build tree that
# holds only links to the named source folders (paths from the project root,
# e.g. bench/host), published as the target's include folder. Headers are
# still included by their path from the project root ("bench/host/gauge_host.h"),
# but a library reaches only its own folders and those of the libraries it
# links, so an include of a layer above it does not build: the direction of
# the layers is kept by the compiler, not by review.
include_guard(GLOBAL)

function(gauge_include_root target)
    set(root ${CMAKE_BINARY_DIR}/include_roots/${target})
    foreach(folder ${ARGN})
        get_filename_component(parent ${root}/${folder} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
    else()
        target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
    endif()
endfunction()
