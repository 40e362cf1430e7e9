# add_live_test(<name> <script> <unittest test id>): one test of a Python
# unittest file (tests/server, tests/browser), run with the system Python
# against the built bench and modules. The test sees GAUGEBENCH,
# GAUGE_DIST_DIR, GAUGE_TEST_MODULE_DIR and a work folder of its own.
set(LIVE_TEST_PYTHON /usr/bin/python3)
set(LIVE_TEST_WORK_DIR ${CMAKE_BINARY_DIR}/tests/live_work)

function(add_live_test name script test_id)
    get_filename_component(folder ${script} DIRECTORY)
    add_test(NAME ${name} COMMAND ${LIVE_TEST_PYTHON} -m unittest -v ${test_id} WORKING_DIRECTORY ${folder})
    set_tests_properties(${name} PROPERTIES TIMEOUT 180
        ENVIRONMENT "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/server;GAUGEBENCH=$<TARGET_FILE:gaugebench>;GAUGE_DIST_DIR=${GAUGE_DIST_DIR};GAUGE_TEST_MODULE_DIR=${GAUGE_TEST_MODULE_DIR};LIVE_TEST_WORK_DIR=${LIVE_TEST_WORK_DIR}/${name};PYTHONDONTWRITEBYTECODE=1")
endfunction()

# add_live_tests(<prefix> <script> <Class.test_what>...): one test each,
# named <prefix>_<what> and run as <script's module>.<Class.test_what>; the
# names made are left in LIVE_TESTS_ADDED for properties the caller sets.
function(add_live_tests prefix script)
    get_filename_component(module ${script} NAME_WE)
    set(added)
    foreach(test ${ARGN})
        string(REGEX REPLACE "^[A-Za-z]+\\.test_" "" short ${test})
        add_live_test(${prefix}_${short} ${script} ${module}.${test})
        list(APPEND added ${prefix}_${short})
    endforeach()
    set(LIVE_TESTS_ADDED ${added} PARENT_SCOPE)
endfunction()
