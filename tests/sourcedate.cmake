# Reads cmake/ProductInfo.cmake as the configuration does, once with SOURCE_DATE_EPOCH unset and
# once with it set, and fails unless the variable comes back as it was: set but empty in place
# of unset makes clang 16 and later refuse every compile that follows, CMake's own checks too.
# Run it with SOURCE_DATE_EPOCH unset.
cmake_minimum_required(VERSION 3.21)
set(PROJECT_NAME Quibbet)
set(PROJECT_VERSION 1.1.0)
set(PROJECT_VERSION_MAJOR 1)
set(PROJECT_VERSION_MINOR 1)
set(PROJECT_VERSION_PATCH 0)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    message(FATAL_ERROR "run with SOURCE_DATE_EPOCH unset")
endif()
include(${SOURCE_DIR}/cmake/ProductInfo.cmake)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    message(FATAL_ERROR "SOURCE_DATE_EPOCH was unset, and is now \"$ENV{SOURCE_DATE_EPOCH}\"")
endif()
if(NOT QUIBBET_RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
    message(FATAL_ERROR "no release day: \"${QUIBBET_RELEASE_DATE}\"")
endif()

set(ENV{SOURCE_DATE_EPOCH} 1234567890)
include(${SOURCE_DIR}/cmake/ProductInfo.cmake)
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "1234567890")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH was 1234567890, and is now \"$ENV{SOURCE_DATE_EPOCH}\"")
endif()
