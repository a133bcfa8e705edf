# Fails when a source file of a library folder includes a header of the application folder:
# the libraries under src/ depend one way, from src/app/ down, never up.
#
#   cmake -DSRC=<folder holding app/ and the library folders> -P CheckLayering.cmake
#
# A header is the application's when a file of that name lives in <SRC>/app; the check looks at
# every #include of every C++ file in the other folders, whatever the spelling of its path.
cmake_minimum_required(VERSION 3.18)

if(NOT SRC OR NOT IS_DIRECTORY "${SRC}/app")
    message(FATAL_ERROR "CheckLayering: SRC must name a folder holding app/ (SRC='${SRC}')")
endif()

file(GLOB app_headers RELATIVE "${SRC}/app" "${SRC}/app/*.h" "${SRC}/app/*.hpp")
file(GLOB_RECURSE sources RELATIVE "${SRC}"
    "${SRC}/*.h" "${SRC}/*.hpp" "${SRC}/*.cpp" "${SRC}/*.cc" "${SRC}/*.inl")

set(violations "")
foreach(source IN LISTS sources)
    if(source MATCHES "^app/")
        continue()
    endif()
    file(STRINGS "${SRC}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
        get_filename_component(name "${header}" NAME)
        if(name IN_LIST app_headers)
            string(APPEND violations "\n  src/${source} includes ${header} of src/app/")
        endif()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "Libraries must not include the application's headers:${violations}")
endif()
