# What each library may link, checked when the build is configured: a library that reaches, directly
# or through another, a target it may not use stops the configuration and names the chain.

# Every target that target links, with the chain that leads to it in quenvar_chain_<name>.
function(quenvar_reached_targets target out)
    set(seen "")
    set(queue ${target})
    set(quenvar_chain_${target} ${target} PARENT_SCOPE)
    set(quenvar_chain_${target} ${target})
    while(queue)
        list(POP_FRONT queue current)
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        set(links "")
        get_target_property(aliased ${current} ALIASED_TARGET)
        if(aliased)
            list(APPEND links ${aliased})
        endif()
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            get_target_property(items ${current} ${property})
            if(items)
                list(APPEND links ${items})
            endif()
        endforeach()
        foreach(item IN LISTS links)
            # Links made from another folder carry a marker of that folder; generator
            # expressions are searched for the target names in them, whatever their condition.
            if(item MATCHES "^::@")
                continue()
            endif()
            string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)?" names "${item}")
            foreach(name IN LISTS names)
                if(TARGET ${name} AND NOT name IN_LIST seen)
                    list(APPEND queue ${name})
                    if(NOT DEFINED quenvar_chain_${name})
                        set(quenvar_chain_${name} "${quenvar_chain_${current}} -> ${name}")
                        set(quenvar_chain_${name} "${quenvar_chain_${name}}" PARENT_SCOPE)
                    endif()
                endif()
            endforeach()
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Stops the configuration when target reaches a target whose name matches one of the patterns.
function(quenvar_forbid_links target)
    cmake_parse_arguments(ARG "" "BECAUSE" "PATTERNS" ${ARGN})
    if(NOT TARGET ${target})
        return()
    endif()
    quenvar_reached_targets(${target} reached)
    foreach(name IN LISTS reached)
        foreach(pattern IN LISTS ARG_PATTERNS)
            if(name MATCHES "^(${pattern})$")
                message(FATAL_ERROR "${target} may not link ${name}: ${ARG_BECAUSE} "
                    "(see \"How it is built\" in README.md).\n"
                    "It reaches it through ${quenvar_chain_${name}}")
            endif()
        endforeach()
    endforeach()
endfunction()

function(quenvar_check_layers)
    set(gui "Qt6?::(Gui|Widgets|OpenGL.*|Quick.*|Qml.*|WebEngine.*|WebChannel)")
    set(webengine "Qt6?::(WebEngine.*|Quick.*|Qml.*|WebChannel)")
    quenvar_forbid_links(quenvar_core BECAUSE "the core uses Qt Core only"
        PATTERNS "${gui}" "quenvar_(files|dialogs|ui|app|cli_lib)")
    quenvar_forbid_links(quenvar_files BECAUSE "file work uses Qt Core only"
        PATTERNS "${gui}" "quenvar_(dialogs|ui|app|cli_lib)")
    quenvar_forbid_links(quenvar_dialogs BECAUSE "dialogs use Qt Widgets, not the web view"
        PATTERNS "${webengine}" "quenvar_(ui|app|cli_lib)")
    quenvar_forbid_links(quenvar_ui BECAUSE "the windows know no program-wide state"
        PATTERNS "quenvar_(app|cli_lib)")
endfunction()
