# SPDX-FileCopyrightText: 2026 The Korvena developers
# SPDX-License-Identifier: GPL-3.0-or-later

# `make install` and the package: the binaries, the intro's models, the desktop entry with its
# icons, the bash completions, the AppStream metadata, the manual pages and the copyright and
# changelog. An installed
# binary finds its models in ../share/korvena/models and keeps its C: drive in
# $XDG_DATA_HOME/korvena/drive_c (platform/runtime/drives/install_location.h), so bin/ and share/ are fixed here.
set(KORVENA_RELEASE_DATE "2026-12-24")
set(KORVENA_RELEASE_DATE_RFC2822 "Thu, 24 Dec 2026 00:00:00 +0000")
set(KORVENA_APPSTREAM_ID "org.korvena.korvena" CACHE STRING "AppStream component id")
set(KORVENA_MAINTAINER "Korvena developers <developers@korvena.invalid>"
    CACHE STRING "Maintainer of the package: name <address>")
set(KORVENA_DOC_DIR share/doc/korvena)

install(TARGETS korvena korvena-figures RUNTIME DESTINATION bin)

file(GLOB KORVENA_INSTALLED_MODELS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/models/*.3d)
install(FILES ${KORVENA_INSTALLED_MODELS} DESTINATION share/korvena/models)

# The desktop entry and the icons take the AppStream id as their names, as software centres and
# desktops look for them. korvena-icon cuts the icons from the main screen the program draws: a
# PNG at each size of the icon theme, an SVG, and the window's own icon for the SDL back end.
set(KORVENA_DESKTOP ${CMAKE_BINARY_DIR}/packaging/${KORVENA_APPSTREAM_ID}.desktop)
configure_file(${CMAKE_SOURCE_DIR}/packaging/korvena.desktop.in ${KORVENA_DESKTOP} @ONLY)
install(FILES ${KORVENA_DESKTOP} DESTINATION share/applications)

add_executable(korvena-icon ${CMAKE_SOURCE_DIR}/packaging/make_icon.cpp)
target_link_libraries(korvena-icon PRIVATE korvena_shell korvena_platform)
set(KORVENA_ICON_DIR ${CMAKE_BINARY_DIR}/packaging/icons)
set(KORVENA_ICONS "")
foreach(size 16 32 48 64 128 256)
    set(icon ${KORVENA_ICON_DIR}/hicolor/${size}x${size}/apps/${KORVENA_APPSTREAM_ID}.png)
    list(APPEND KORVENA_ICONS ${icon})
    install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
set(KORVENA_SCALABLE_ICON ${KORVENA_ICON_DIR}/hicolor/scalable/apps/${KORVENA_APPSTREAM_ID}.svg)
install(FILES ${KORVENA_SCALABLE_ICON} DESTINATION share/icons/hicolor/scalable/apps)
set(KORVENA_WINDOW_ICON ${KORVENA_ICON_DIR}/window_icon.inc)
add_custom_command(OUTPUT ${KORVENA_ICONS} ${KORVENA_SCALABLE_ICON} ${KORVENA_WINDOW_ICON}
                   COMMAND korvena-icon ${KORVENA_ICON_DIR} ${KORVENA_APPSTREAM_ID}
                   DEPENDS korvena-icon
                   COMMENT "Drawing the icons"
                   VERBATIM)
add_custom_target(korvena_icons ALL
                  DEPENDS ${KORVENA_ICONS} ${KORVENA_SCALABLE_ICON} ${KORVENA_WINDOW_ICON})
# The window's icon is compiled into the SDL back end (platform/sdl/sdl_window.cpp).
if(TARGET korvena_sdl)
    add_dependencies(korvena_sdl korvena_icons)
    target_include_directories(korvena_sdl PRIVATE ${KORVENA_ICON_DIR})
endif()

# Bash completion, where bash-completion looks for a command's file when it is first completed.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/completion/korvena
              ${CMAKE_SOURCE_DIR}/packaging/completion/korvena-figures
        DESTINATION share/bash-completion/completions)

set(KORVENA_METAINFO ${CMAKE_BINARY_DIR}/packaging/${KORVENA_APPSTREAM_ID}.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/packaging/korvena.metainfo.xml.in ${KORVENA_METAINFO} @ONLY)
install(FILES ${KORVENA_METAINFO} DESTINATION share/metainfo)

# Manual pages and the changelog compressed as Debian wants them: gzip -9, no name or time
# stored, so the same sources give the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
function(korvena_gzip source output)
    add_custom_command(OUTPUT ${output}
                       COMMAND ${GZIP_PROGRAM} -9nc ${source} > ${output}
                       DEPENDS ${source}
                       COMMENT "Compressing ${output}")
endfunction()

set(KORVENA_MAN_PAGES ${CMAKE_SOURCE_DIR}/docs/korvena.1 ${CMAKE_SOURCE_DIR}/docs/korvena-figures.1)
set(KORVENA_COMPRESSED_DOCS "")
foreach(page ${KORVENA_MAN_PAGES})
    get_filename_component(name ${page} NAME)
    korvena_gzip(${page} ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
    list(APPEND KORVENA_COMPRESSED_DOCS ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/${name}.gz DESTINATION share/man/man1)
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
               @ONLY)
korvena_gzip(${CMAKE_BINARY_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
list(APPEND KORVENA_COMPRESSED_DOCS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_target(korvena_docs ALL DEPENDS ${KORVENA_COMPRESSED_DOCS})
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${KORVENA_DOC_DIR})

# The program that made the README's screens (tools/make-pictures.sh builds and runs it).
add_executable(korvena-pictures ${CMAKE_SOURCE_DIR}/tools/make_pictures.cpp)
target_link_libraries(korvena-pictures PRIVATE korvena_shell korvena_platform)
target_compile_definitions(korvena-pictures PRIVATE KORVENA_MODELS_DIR="${CMAKE_SOURCE_DIR}/models")
set_target_properties(korvena-pictures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
