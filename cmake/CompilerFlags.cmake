# Every target links velora_flags: one place for warnings, Qt strictness and sanitizers.
add_library(velora_flags INTERFACE)
target_compile_options(velora_flags INTERFACE
  -Wall -Wextra -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
if(VELORA_WERROR)
  target_compile_options(velora_flags INTERFACE -Werror)
endif()
target_compile_definitions(velora_flags INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_USE_QSTRINGBUILDER
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)
if(VELORA_SANITIZE)
  target_compile_options(velora_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(velora_flags INTERFACE -fsanitize=address,undefined)
endif()
