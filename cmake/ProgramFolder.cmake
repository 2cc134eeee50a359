# The program folder: the executable and the files it reads from beside itself. The build
# keeps it in QUIBBET_PROGRAM_DIR; an installation keeps it, whole, in
# <prefix>/QUIBBET_INSTALL_PROGRAMDIR and links <prefix>/bin/quibbet to the executable there
# (the program finds its folder from the real executable, so the link works). On Windows the
# installation is the program folder itself.

set(QUIBBET_PROGRAM_DIR "${CMAKE_BINARY_DIR}/program")
if(WIN32)
    set(default_programdir ".")
else()
    set(default_programdir "lib/quibbet")
endif()
set(QUIBBET_INSTALL_PROGRAMDIR "${default_programdir}" CACHE STRING
    "Program folder of an installation, relative to the prefix")

# quibbet_program_file(<source>): puts <source> (relative to the calling CMakeLists.txt) into
# the program folder, both beside the built executable and in the installation. The copy is
# refreshed whenever the source changes.
function(quibbet_program_file source)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(name "${path}" NAME)
    configure_file("${path}" "${QUIBBET_PROGRAM_DIR}/${name}" COPYONLY)
    install(FILES "${path}" DESTINATION "${QUIBBET_INSTALL_PROGRAMDIR}")
endfunction()
