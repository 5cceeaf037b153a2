# How Windows knows the program's exes: each carries a manifest, version information and the
# icon, made here from project(VERSION) and the owner notice in resources/Texts.h, so the
# window, the exes and the installer cannot drift apart.
#
#   quorvel_windows_identity(<target> DESCRIPTION <name of a text in Texts.h>
#                            EXECUTION_LEVEL asInvoker|requireAdministrator)
#
# DESCRIPTION names the text of resources/Texts.h that is the exe's FileDescription, which
# Task Manager, Explorer and the administrator's confirmation show.

set(quorvel_texts_header ${PROJECT_SOURCE_DIR}/resources/Texts.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${quorvel_texts_header})
file(STRINGS ${quorvel_texts_header} quorvel_notice_line ENCODING UTF-8
    REGEX "kOwnerNotice\\[\\] = \"")
# "Copyright (C) <year> <owner>": the owner is the company the exes and the installer name.
if(NOT quorvel_notice_line MATCHES "= \"(Copyright \\(C\\) [0-9]+ ([^\"]+))\"")
    message(FATAL_ERROR "no \"Copyright (C) <year> <owner>\" kOwnerNotice in ${quorvel_texts_header}")
endif()
set(QUORVEL_OWNER_NOTICE "${CMAKE_MATCH_1}")
set(QUORVEL_COMPANY "${CMAKE_MATCH_2}")

# The named object the program holds while it runs; the installer and uninstaller look for it.
# Global: they may run in another session than the program (another user, elevated).
set(QUORVEL_RUNNING_MARK "Global\\${QUORVEL_APP_ID}.Running")

# The installer's share: makensis -DIDENTITY=<this file>.
configure_file(${PROJECT_SOURCE_DIR}/resources/windows/Identity.nsh.in
    ${PROJECT_BINARY_DIR}/Identity.nsh @ONLY)

function(quorvel_windows_identity target)
    cmake_parse_arguments(ARG "" "DESCRIPTION;EXECUTION_LEVEL" "" ${ARGN})
    if(NOT ARG_DESCRIPTION OR NOT ARG_EXECUTION_LEVEL MATCHES "^(asInvoker|requireAdministrator)$")
        message(FATAL_ERROR "quorvel_windows_identity(${target}): DESCRIPTION and "
                            "EXECUTION_LEVEL asInvoker|requireAdministrator are needed")
    endif()
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    set(QUORVEL_EXE_NAME ${name})
    file(STRINGS ${quorvel_texts_header} description_line ENCODING UTF-8
        REGEX "${ARG_DESCRIPTION}\\[\\] = \"")
    if(NOT description_line MATCHES "= \"([^\"]+)\"")
        message(FATAL_ERROR "no text ${ARG_DESCRIPTION} in ${quorvel_texts_header}")
    endif()
    set(QUORVEL_EXE_DESCRIPTION "${CMAKE_MATCH_1}")
    set(QUORVEL_EXECUTION_LEVEL ${ARG_EXECUTION_LEVEL})
    # Four numbers, as VERSIONINFO and the manifest's assemblyIdentity take them.
    set(QUORVEL_VERSION_NUMBERS)
    foreach(part MAJOR MINOR PATCH TWEAK)
        if(PROJECT_VERSION_${part} STREQUAL "")
            list(APPEND QUORVEL_VERSION_NUMBERS 0)
        else()
            list(APPEND QUORVEL_VERSION_NUMBERS ${PROJECT_VERSION_${part}})
        endif()
    endforeach()
    list(JOIN QUORVEL_VERSION_NUMBERS "," QUORVEL_VERSION_COMMAS)
    list(JOIN QUORVEL_VERSION_NUMBERS "." QUORVEL_VERSION_DOTS)
    set(QUORVEL_ICON ${PROJECT_SOURCE_DIR}/resources/Quorvel.ico)

    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_identity)
    set(QUORVEL_MANIFEST ${out}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/resources/windows/Identity.manifest.in
        ${QUORVEL_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/resources/windows/Identity.rc.in ${out}.rc @ONLY)
    target_sources(${target} PRIVATE ${out}.rc)
    # windres reports no dependencies: a new icon or manifest would otherwise not relink.
    set_source_files_properties(${out}.rc PROPERTIES
        OBJECT_DEPENDS "${QUORVEL_MANIFEST};${QUORVEL_ICON}")
endfunction()
