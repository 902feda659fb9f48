# Project-wide compile settings, applied to every target through velloria_settings().
add_library(velloria_settings INTERFACE)
target_compile_options(velloria_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
target_compile_definitions(velloria_settings INTERFACE
  QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_USE_QSTRINGBUILDER)
if(VELLORIA_WERROR)
  target_compile_options(velloria_settings INTERFACE -Werror)
endif()
if(VELLORIA_SANITIZE)
  target_compile_options(velloria_settings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(velloria_settings INTERFACE -fsanitize=address,undefined)
endif()
# Every test executable links the libraries statically with their debug
# information; compressed debug sections keep a whole build to a fraction of
# the disk (the compile steps, and so the compiler cache, stay as they are).
target_link_options(velloria_settings INTERFACE
  $<$<CONFIG:Debug>:LINKER:--compress-debug-sections=zlib>)
