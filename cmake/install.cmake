# `make install`: the binary, the intro's models, the desktop entry and the icon in a Linux
# prefix. An installed binary finds its models in ../share/korvena/models and keeps its C: drive
# in $XDG_DATA_HOME/korvena/drive_c (platform/runtime/install_location.h), so the layout is fixed here.
install(TARGETS korvena RUNTIME DESTINATION bin)

file(GLOB KORVENA_INSTALLED_MODELS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/models/*.3d)
install(FILES ${KORVENA_INSTALLED_MODELS} DESTINATION share/korvena/models)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/korvena.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/korvena.png
        DESTINATION share/icons/hicolor/128x128/apps)

# The programs that made the committed pictures: the icon from the floppy icon, and the README's
# screens (tools/make-pictures.sh runs both).
add_executable(korvena-icon ${CMAKE_SOURCE_DIR}/packaging/make_icon.cpp)
target_link_libraries(korvena-icon PRIVATE korvena_platform)
set_target_properties(korvena-icon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

if(EXISTS ${CMAKE_SOURCE_DIR}/tools/make_pictures.cpp)
    add_executable(korvena-pictures ${CMAKE_SOURCE_DIR}/tools/make_pictures.cpp)
    target_link_libraries(korvena-pictures PRIVATE korvena_shell)
    target_compile_definitions(korvena-pictures PRIVATE
                               KORVENA_MODELS_DIR="${CMAKE_SOURCE_DIR}/models")
    set_target_properties(korvena-pictures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
