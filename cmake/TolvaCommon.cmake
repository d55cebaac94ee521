# tolva_common: what every target of ours is compiled with. Warnings become
# errors only in the developer build (TOLVA_DEVELOPER), so that a packager's
# newer compiler with new warnings still builds a release.
add_library(tolva_common INTERFACE)
target_compile_features(tolva_common INTERFACE cxx_std_20)
target_compile_options(tolva_common INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
# GCC 12 gives false -Wrestrict reports on std::string appends (GCC bug
# 105651) and false -Wmaybe-uninitialized ones on std::optional when
# optimizing, so those two checks stay off there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(tolva_common INTERFACE -Wno-restrict -Wno-maybe-uninitialized)
endif()
if(TOLVA_DEVELOPER)
  target_compile_options(tolva_common INTERFACE -Werror)
endif()
# Qt's strict switches: no silent conversions between 8-bit strings and
# QString, no narrowing in signal connections, no API deprecated by 6.4.
target_compile_definitions(tolva_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_DISABLE_DEPRECATED_UP_TO=0x060400
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)
