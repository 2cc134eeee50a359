# The names and version strings the program shows: its windows (through common/product.h), the
# help page, the Windows version block, the desktop entry, the AppStream metainfo, the Debian
# package and the Windows zip all take them from here. The name and the version themselves are
# the ones given to project().

set(QUIBBET_PRODUCT_NAME "${PROJECT_NAME}")
set(QUIBBET_INTERNAL_NAME "${PROJECT_NAME}")
set(QUIBBET_ORIGINAL_FILENAME "${PROJECT_NAME}.exe")
set(QUIBBET_COMPANY "Ulmaro")
set(QUIBBET_COMMENT
    "爆弾ゲーム。決めた数字を言った人が負け。結構頭を使います。  楽しんで下さい。")

# Reverse-DNS name of the desktop entry and the metainfo; the installed command and icon are
# plainly "quibbet".
set(QUIBBET_APP_ID "io.github.ulmaro.quibbet")
set(QUIBBET_COMMAND "quibbet")
# The developer as AppStream 1.0 names one (its reverse-DNS name; AppStream 0.16 reads only the
# plain developer_name beside it), and the project's home page, which AppStream 1.0 requires.
set(QUIBBET_DEVELOPER_ID "io.github.ulmaro")
set(QUIBBET_HOMEPAGE "https://github.com/ulmaro/quibbet")

# English summary for the menus and the package description.
set(QUIBBET_SUMMARY "Pass-and-play counting game: whoever reaches the bomb number loses")
set(QUIBBET_SUMMARY_JA "決めた数字を言った人が負けの爆弾ゲーム")

# The version as the program's windows show it ("1.1"), and the application title that the
# windows and message boxes bear ("Quibbet 1.1").
set(QUIBBET_SHORT_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
set(QUIBBET_TITLE "${QUIBBET_PRODUCT_NAME} ${QUIBBET_SHORT_VERSION}")

# The version as the version block gives it ("1.01"): the major number, then the minor in two
# digits.
if(PROJECT_VERSION_MINOR LESS 10)
    set(QUIBBET_DISPLAY_VERSION "${PROJECT_VERSION_MAJOR}.0${PROJECT_VERSION_MINOR}")
else()
    set(QUIBBET_DISPLAY_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
endif()
# The four numbers of the binary version (1.1.0.0), comma-separated as resource scripts want.
set(QUIBBET_FIXED_VERSION
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")

# Day of this release (seconds since 1970, UTC), shown in the metainfo and the package's
# changelog in the forms each of them wants.
set(QUIBBET_RELEASE_EPOCH 1797552000)
# string(TIMESTAMP) reads the day from SOURCE_DATE_EPOCH; the caller's value comes back
# afterwards exactly as it was, unset when it was unset, since clang 16 and later refuse every
# compile (CMake's own checks too) where the variable is set but empty.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${QUIBBET_RELEASE_EPOCH})
string(TIMESTAMP QUIBBET_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP QUIBBET_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(DEFINED saved_epoch)
    set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
    unset(saved_epoch)
else()
    unset(ENV{SOURCE_DATE_EPOCH})
endif()

set(QUIBBET_MAINTAINER "Ulmaro <ulmaro@users.noreply.github.com>" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")
