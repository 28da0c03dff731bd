# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The rooms: each folder of the program is one room, built by its own targets, and may include only
# the rooms (or single headers of them) its README's "May include" line names. Each room's
# CMakeLists.txt states that rule once, with korvena_room, and the build holds every room to it:
# cmake/check_rooms.cmake runs before any room compiles and fails the build on an include of a
# room not allowed, on a header another room keeps to itself, on two units of a room that include
# each other, on a source file missing from its room's CMake list or README, and on a README
# whose "May include:" line says other than its room's rule.
#
#   korvena_room(TARGETS target... MAY_INCLUDE room-or-header... [PRIVATE_HEADERS file...])
#
# A room may name only rooms declared before it, so the arrows run down the floors and there is
# no circle between rooms. A folder that is no room but holds rooms (platform/runtime) is a floor:
# naming it names every room in it declared before. A room's targets link the targets of the
# rooms it may include (a header names its room), and get the repository root as their include
# path: no other way to a header.
# *_internal.h and PRIVATE_HEADERS are for the room's own files only, and are aside from the rule
# that no two units (a header with its source) of a room include each other.

set(KORVENA_ROOM_TABLE ${CMAKE_BINARY_DIR}/rooms/table.cmake)
set(KORVENA_ROOM_STAMP ${CMAKE_BINARY_DIR}/rooms/checked)
file(WRITE ${KORVENA_ROOM_TABLE} "# Written by cmake/rooms.cmake: the rooms and their rules.\n")
set_property(GLOBAL PROPERTY KORVENA_ROOMS "")
set_property(GLOBAL PROPERTY KORVENA_ROOM_FILES "")
add_custom_target(korvena_rooms_check ALL DEPENDS ${KORVENA_ROOM_STAMP})

# The room a folder or header belongs to: the longest declared room that holds it.
function(korvena_room_of path result)
    get_property(rooms GLOBAL PROPERTY KORVENA_ROOMS)
    set(found "")
    foreach(room ${rooms})
        string(LENGTH "${room}" length)
        string(LENGTH "${found}" foundLength)
        if((path STREQUAL room OR path MATCHES "^${room}/[^/]+$") AND length GREATER foundLength)
            set(found ${room})
        endif()
    endforeach()
    set(${result} "${found}" PARENT_SCOPE)
endfunction()

# The rooms declared so far inside a folder that is no room itself: a floor of rooms.
function(korvena_rooms_under folder result)
    get_property(rooms GLOBAL PROPERTY KORVENA_ROOMS)
    set(found "")
    foreach(room ${rooms})
        string(FIND "${room}" "${folder}/" at)
        if(at EQUAL 0)
            list(APPEND found ${room})
        endif()
    endforeach()
    set(${result} "${found}" PARENT_SCOPE)
endfunction()

function(korvena_room)
    cmake_parse_arguments(ROOM "" "" "TARGETS;MAY_INCLUDE;PRIVATE_HEADERS" ${ARGN})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    list(GET ROOM_TARGETS 0 mainTarget)

    set(links "")
    set(below "")
    set(allowedAll "") # the rule with each floor spelled out as its rooms
    foreach(allowed ${ROOM_MAY_INCLUDE})
        korvena_room_of(${allowed} rooms)
        set(named ${allowed})
        if(rooms STREQUAL "")
            korvena_rooms_under(${allowed} rooms)
            set(named ${rooms})
        endif()
        if(rooms STREQUAL "")
            message(FATAL_ERROR "Room ${folder} may include ${allowed}, which is in no room declared "
                                "before it: a room names only the floors below it")
        endif()
        foreach(room ${rooms})
            get_property(target GLOBAL PROPERTY KORVENA_ROOM_TARGET_${room})
            list(APPEND links ${target})
        endforeach()
        list(APPEND below ${rooms})
        list(APPEND allowedAll ${named})
    endforeach()
    list(REMOVE_DUPLICATES links)
    list(REMOVE_DUPLICATES below)

    set(files "")
    foreach(target ${ROOM_TARGETS})
        get_target_property(type ${target} TYPE)
        get_target_property(sources ${target} SOURCES)
        foreach(source ${sources})
            if(NOT IS_ABSOLUTE ${source})
                set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
            endif()
            list(APPEND files ${source})
        endforeach()
        if(type STREQUAL "INTERFACE_LIBRARY")
            target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
            target_link_libraries(${target} INTERFACE ${links})
        else()
            target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
            target_link_libraries(${target} PUBLIC ${links})
            add_dependencies(${target} korvena_rooms_check)
        endif()
    endforeach()

    set_property(GLOBAL APPEND PROPERTY KORVENA_ROOMS ${folder})
    set_property(GLOBAL PROPERTY KORVENA_ROOM_TARGET_${folder} ${mainTarget})
    set_property(GLOBAL PROPERTY KORVENA_ROOM_BELOW_${folder} ${below})
    set_property(GLOBAL APPEND PROPERTY KORVENA_ROOM_FILES ${files})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/README.md) # the check says when it is missing
        set_property(GLOBAL APPEND PROPERTY KORVENA_ROOM_FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
    endif()
    file(APPEND ${KORVENA_ROOM_TABLE}
         "list(APPEND ROOMS \"${folder}\")\n"
         "set(\"ROOM_${folder}_FILES\" \"${files}\")\n"
         "set(\"ROOM_${folder}_MAY_INCLUDE\" \"${ROOM_MAY_INCLUDE}\")\n"
         "set(\"ROOM_${folder}_ALLOWED\" \"${allowedAll}\")\n"
         "set(\"ROOM_${folder}_PRIVATE\" \"${ROOM_PRIVATE_HEADERS}\")\n")
endfunction()

# After the last room: the check that the build runs before compiling any room (again whenever a
# room's file, README or rule changes), and the same check as a test of `make test`, which also
# finds a file added to a folder but to no list.
function(korvena_rooms_done)
    get_property(files GLOBAL PROPERTY KORVENA_ROOM_FILES)
    list(FILTER files EXCLUDE REGEX "^${CMAKE_BINARY_DIR}/")
    set(check ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
              -DBINARY_DIR=${CMAKE_BINARY_DIR} -DTABLE=${KORVENA_ROOM_TABLE}
              -P ${PROJECT_SOURCE_DIR}/cmake/check_rooms.cmake)
    add_custom_command(OUTPUT ${KORVENA_ROOM_STAMP}
                       COMMAND ${check}
                       COMMAND ${CMAKE_COMMAND} -E touch ${KORVENA_ROOM_STAMP}
                       DEPENDS ${files} ${KORVENA_ROOM_TABLE}
                               ${PROJECT_SOURCE_DIR}/cmake/check_rooms.cmake
                       COMMENT "Checking what each room includes"
                       VERBATIM)
    if(BUILD_TESTING)
        add_test(NAME rooms COMMAND ${check})
        # What each room's compiled code uses is defined in the room itself or in a room it may
        # include: a declaration whose definition lives in another room shows up here.
        get_property(rooms GLOBAL PROPERTY KORVENA_ROOMS)
        set(arguments "")
        foreach(room ${rooms})
            get_property(target GLOBAL PROPERTY KORVENA_ROOM_TARGET_${room})
            get_property(below GLOBAL PROPERTY KORVENA_ROOM_BELOW_${room})
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "STATIC_LIBRARY")
                set(code $<TARGET_FILE:${target}>)
            elseif(type STREQUAL "OBJECT_LIBRARY")
                set(code "$<JOIN:$<TARGET_OBJECTS:${target}>,:>")
            else()
                continue() # a header-only room or a program: nothing another room links
            endif()
            string(REPLACE ";" "," below "${below}")
            list(APPEND arguments "${room}=${code}=${below}")
        endforeach()
        add_test(NAME rooms_definitions
                 COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/rooms_definitions.py ${arguments})
    endif()
endfunction()
