# Warnings for everything built from this project's sources. Included from the top level before
# any of our folders, so every target in them gets the flags; Qt's own targets are imported and
# its headers are system headers, so neither gets them.
# -DCMAKE_COMPILE_WARNING_AS_ERROR=ON makes them errors (CI sets it).

# The older name of CMAKE_COMPILE_WARNING_AS_ERROR, for existing build folders and scripts.
if(QUENVAR_WARNINGS_AS_ERRORS)
    set(CMAKE_COMPILE_WARNING_AS_ERROR ON)
endif()

if(MSVC)
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:/W4>)
else()
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra;-Wpedantic;-Wshadow>")
endif()
