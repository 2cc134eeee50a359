# How release builds are made: hardened as Debian hardens every package, and reproducible, so
# that two builds of one commit give the same bytes wherever and whenever they run.
#
# QUIBBET_DISTRIBUTION_FLAGS (on by default in Release builds without the sanitizers or the
# fuzzers): compile and link with dpkg-buildflags' flags, asked for with hardening=+all, or the
# same flags where dpkg-buildflags is missing (-D_FORTIFY_SOURCE=2, -fstack-protector-strong,
# -Wformat -Werror=format-security, full RELRO with -z now). The optimisation and the debug
# information stay the build type's. A Windows build takes none of them: its linker already
# gives it ASLR, NX and high-entropy addresses. Either way, the source and build folders are
# mapped to "." and "build" in everything the compiler writes (file names in strings, debug
# information), so the folder a build runs in leaves no trace.
#
# Every build: the build's custom commands (the resource compiler among them) and its linker run
# with SOURCE_DATE_EPOCH set to QUIBBET_SOURCE_DATE_EPOCH: the environment's SOURCE_DATE_EPOCH
# when it is set at configure time, else the time of the last commit, or outside a git checkout
# the release day. rcc stores it as every resource's time in place of the file's, and the
# MinGW linker as the executable's time stamp.

if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(QUIBBET_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    set(QUIBBET_SOURCE_DATE_EPOCH "${QUIBBET_RELEASE_EPOCH}")
    find_program(GIT_PROGRAM git)
    if(GIT_PROGRAM AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
        execute_process(COMMAND "${GIT_PROGRAM}" -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
                        OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                        RESULT_VARIABLE git_status ERROR_QUIET)
        if(git_status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
            set(QUIBBET_SOURCE_DATE_EPOCH "${commit_time}")
        endif()
    endif()
endif()
if(NOT QUIBBET_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${QUIBBET_SOURCE_DATE_EPOCH}")
endif()
# For what lays out a release from the build (the Windows zip).
set(QUIBBET_SOURCE_DATE_EPOCH "${QUIBBET_SOURCE_DATE_EPOCH}" CACHE INTERNAL "")
set(epoch_launcher "\"${CMAKE_COMMAND}\" -E env SOURCE_DATE_EPOCH=${QUIBBET_SOURCE_DATE_EPOCH}")
set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM "${epoch_launcher}")
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${epoch_launcher}")
# An installation with --strip rewrites the executables, and strip too stamps a Windows one with
# the time SOURCE_DATE_EPOCH names, or else the time it runs. This runs before every other rule
# of the installation.
install(CODE "
    if(\"\$ENV{SOURCE_DATE_EPOCH}\" STREQUAL \"\")
        set(ENV{SOURCE_DATE_EPOCH} ${QUIBBET_SOURCE_DATE_EPOCH})
    endif()")

if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT QUIBBET_SANITIZE AND NOT QUIBBET_FUZZ)
    set(default_flags ON)
else()
    set(default_flags OFF)
endif()
option(QUIBBET_DISTRIBUTION_FLAGS "Build hardened and reproducible, as a distribution builds"
       ${default_flags})
if(NOT QUIBBET_DISTRIBUTION_FLAGS)
    return()
endif()

# The source folder first, the build folder after it: the compiler takes the last map that
# matches, so a build folder inside the sources still becomes "build".
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")

if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
endif()

find_program(DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
if(DPKG_BUILDFLAGS_PROGRAM)
    set(compile_flags)
    set(link_flags)
    string(STRIP "$ENV{DEB_BUILD_MAINT_OPTIONS} hardening=+all" maint_options)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND "${CMAKE_COMMAND}" -E env
                    "DEB_BUILD_MAINT_OPTIONS=${maint_options}"
                    "${DPKG_BUILDFLAGS_PROGRAM}" --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        # The build type chooses the optimisation and the debug information, and the folder
        # maps above replace dpkg-buildflags' own, which maps only the folder it ran in.
        list(FILTER flags EXCLUDE REGEX "^(-O.*|-g.*|-ffile-prefix-map=.*|-fdebug-prefix-map=.*)$")
        if(kind STREQUAL "LDFLAGS")
            list(APPEND link_flags ${flags})
        else()
            list(APPEND compile_flags ${flags})
        endif()
    endforeach()
else()
    set(compile_flags -Wdate-time -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
                      -Werror=format-security)
    set(link_flags -Wl,-z,relro -Wl,-z,now)
endif()
message(STATUS "Distribution flags: ${compile_flags} ${link_flags}")
add_compile_options(${compile_flags})
add_link_options(${link_flags})
