# Header-only libraries from the build machine for the bench, which is
# cross-compiled: the system's include folder must never be on the cross
# compiler's path (its C library headers break MinGW's), so each library is
# reached through a folder in the build tree that holds only a link to it.
#
#   bench_third_party_headers   Boost (<boost/...>) and nlohmann-json (<nlohmann/json.hpp>)
#   bench_stb_headers           stb (<stb_image_write.h>, <stb_image.h>, <stb_easy_font.h>)
#
# Both are INTERFACE targets with SYSTEM include folders: link them PRIVATE
# where the headers are used.

# find_path searches the build machine's folders here, not the cross root.
find_path(BOOST_HEADERS_PARENT NAMES boost/version.hpp CMAKE_FIND_ROOT_PATH_BOTH
    DOC "folder holding boost/ (Debian: libboost-dev)")
find_path(NLOHMANN_JSON_HEADERS_PARENT NAMES nlohmann/json.hpp CMAKE_FIND_ROOT_PATH_BOTH
    DOC "folder holding nlohmann/ (Debian: nlohmann-json3-dev)")
find_path(STB_INCLUDE_DIR NAMES stb_image_write.h stb_image.h stb_easy_font.h PATH_SUFFIXES stb
    CMAKE_FIND_ROOT_PATH_BOTH DOC "folder holding the stb headers (Debian: libstb-dev)")

foreach(found BOOST_HEADERS_PARENT NLOHMANN_JSON_HEADERS_PARENT STB_INCLUDE_DIR)
    if(NOT ${found})
        message(FATAL_ERROR "the bench needs libboost-dev, nlohmann-json3-dev and libstb-dev; "
            "${found} was not found: run tools/setup.sh (or set -D${found}=FOLDER)")
    endif()
endforeach()

set(BENCH_THIRD_PARTY_INCLUDE_DIR ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${BENCH_THIRD_PARTY_INCLUDE_DIR})
foreach(link boost:${BOOST_HEADERS_PARENT}/boost nlohmann:${NLOHMANN_JSON_HEADERS_PARENT}/nlohmann)
    string(REPLACE ":" ";" fields ${link})
    list(GET fields 0 name)
    list(GET fields 1 target)
    file(CREATE_LINK ${target} ${BENCH_THIRD_PARTY_INCLUDE_DIR}/${name} SYMBOLIC)
endforeach()

add_library(bench_third_party_headers INTERFACE)
target_include_directories(bench_third_party_headers SYSTEM INTERFACE ${BENCH_THIRD_PARTY_INCLUDE_DIR})

if(NOT STB_INCLUDE_DIR MATCHES "/stb$")
    message(FATAL_ERROR "the stb headers must lie in a folder of their own, not in ${STB_INCLUDE_DIR}")
endif()
add_library(bench_stb_headers INTERFACE)
target_include_directories(bench_stb_headers SYSTEM INTERFACE ${STB_INCLUDE_DIR})
