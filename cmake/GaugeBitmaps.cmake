# add_gauge_bitmaps(<module> [PALETTE <file.png>...] [TRUE_COLOUR <file.png>...])
#
# Makes a gauge's bitmaps from PNG pictures at build time, so that an author
# draws them in any editor: each <name>.png becomes <name>.bmp in the
# module's bitmap folder (<build folder>/<module>_bitmaps), 8 bits per pixel
# with a 256-entry palette (PALETTE) or 24 bits per pixel (TRUE_COLOUR).
# Pure black is the host's transparent colour, and so are the PNG's
# transparent pixels. The module's .rc file names them by file name alone
# (`100 BITMAP "lever.bmp"`): the folder is on its resource include path,
# and the resources are compiled again when a picture changes. The checked
# twin (<module>_checked) and the uncovered build (<module>_uncovered) get
# the same. Needs Pillow (Debian: python3-pil). add_gauge_module(<module>
# ... BITMAPS PALETTE ... TRUE_COLOUR ...) calls it.
include_guard(GLOBAL)

# find_gauge_kit_pillow_python(<variable>): a Python 3 that has Pillow, the
# kit's own (GAUGE_KIT_PYTHON), else Debian's, where python3-pil installs it.
function(find_gauge_kit_pillow_python out)
    if(GAUGE_KIT_PILLOW_PYTHON)
        set(${out} ${GAUGE_KIT_PILLOW_PYTHON} PARENT_SCOPE)
        return()
    endif()
    foreach(candidate ${GAUGE_KIT_PYTHON} /usr/bin/python3)
        execute_process(COMMAND ${candidate} -c "import PIL" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
        if(result EQUAL 0)
            set(GAUGE_KIT_PILLOW_PYTHON ${candidate} CACHE FILEPATH "Python 3 with Pillow, for PNG bitmaps")
            set(${out} ${candidate} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "add_gauge_bitmaps needs Python 3 with Pillow: install python3-pil (tools/setup.sh), "
        "or set -DGAUGE_KIT_PILLOW_PYTHON=/path/to/python3")
endfunction()

function(add_gauge_bitmaps module)
    cmake_parse_arguments(B "" "" "PALETTE;TRUE_COLOUR" ${ARGN})
    if(B_UNPARSED_ARGUMENTS OR NOT (B_PALETTE OR B_TRUE_COLOUR))
        message(FATAL_ERROR "add_gauge_bitmaps(${module}) takes PALETTE and TRUE_COLOUR lists of .png files; "
            "got: ${ARGN}")
    endif()
    if(NOT TARGET ${module})
        message(FATAL_ERROR "add_gauge_bitmaps(${module}): no module ${module}; call it after add_gauge_module(${module} ...)")
    endif()
    find_gauge_kit_pillow_python(python)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${module}_bitmaps)
    set(bitmaps "")
    foreach(kind PALETTE:8 TRUE_COLOUR:24)
        string(REPLACE ":" ";" fields ${kind})
        list(GET fields 0 list_name)
        list(GET fields 1 bits)
        foreach(picture ${B_${list_name}})
            get_filename_component(source ${picture} ABSOLUTE)
            get_filename_component(name ${picture} NAME_WE)
            set(bitmap ${folder}/${name}.bmp)
            if(bitmap IN_LIST bitmaps)
                message(FATAL_ERROR "add_gauge_bitmaps(${module}): two pictures would make ${name}.bmp")
            endif()
            add_custom_command(OUTPUT ${bitmap}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                COMMAND ${python} ${GAUGE_KIT_TOOLS_DIR}/png_to_bmp.py ${source} ${bitmap} --bits ${bits}
                DEPENDS ${source} ${GAUGE_KIT_TOOLS_DIR}/png_to_bmp.py
                COMMENT "Bitmap ${name}.bmp (${bits} bits per pixel) from ${picture}"
                VERBATIM)
            list(APPEND bitmaps ${bitmap})
        endforeach()
    endforeach()
    add_custom_target(${module}_bitmaps DEPENDS ${bitmaps})
    foreach(target ${module} ${module}_checked ${module}_uncovered)
        if(NOT TARGET ${target})
            continue()
        endif()
        add_dependencies(${target} ${module}_bitmaps)
        target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${folder}>)
        get_target_property(sources ${target} SOURCES)
        foreach(source ${sources})
            if(source MATCHES "\\.rc$")
                set_property(SOURCE ${source} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} APPEND PROPERTY OBJECT_DEPENDS ${bitmaps})
            endif()
        endforeach()
    endforeach()
endfunction()
