# Configures and builds a gauge project against the installed kit, as one
# command whose output and status a test can judge:
#   cmake -DSOURCE=<project> -DBUILD=<folder> -DTOOLCHAIN=<kit's toolchain file> -DPREFIX=<kit>
#         -P configure_and_build.cmake
# Exits with the first failing step's status.
foreach(required SOURCE BUILD TOOLCHAIN PREFIX)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "usage: cmake -DSOURCE=<project> -DBUILD=<folder> -DTOOLCHAIN=<file> -DPREFIX=<kit> "
                            "-P configure_and_build.cmake")
    endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} --fresh -S ${SOURCE} -B ${BUILD} --toolchain ${TOOLCHAIN}
                        -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_BUILD_TYPE=Release RESULT_VARIABLE result)
if(NOT result STREQUAL "0")
    message(FATAL_ERROR "configuring ${SOURCE} failed (${result})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} RESULT_VARIABLE result)
if(NOT result STREQUAL "0")
    message(FATAL_ERROR "building ${SOURCE} failed (${result})")
endif()
