# Values a deployment sets; the defaults suit the demo site.
set(VELORA_DEFAULT_SERVER_HOST "localhost:8765" CACHE STRING
    "Host (with optional :port) of the update and room-search servers when Velora.ini names none")
set(VELORA_PAYMENT_PREFIX "https://pay.localhost/" CACHE STRING
    "https address prefix of the site's payment service")
set(VELORA_PASSWORD_KEY "0x5A3C" CACHE STRING "Starting key of the password scrambler (16 bits)")
set(VELORA_PASSWORD_MULTIPLIER "0x6F1B" CACHE STRING "Multiplier of the password scrambler (16 bits)")
set(VELORA_PASSWORD_ADDEND "0x2D45" CACHE STRING "Addend of the password scrambler (16 bits)")
set(VELORA_UPDATE_PUBLIC_KEY "" CACHE STRING
    "Base64 Ed25519 public key that signs update replies; empty takes the deployment folder's update_public_key.txt, and a build without either installs no update")
set(VELORA_DEPLOY_DIR "${CMAKE_SOURCE_DIR}/deploy/demo" CACHE PATH
    "Folder holding the deployment's Velora.ini, UrlRule.xml, Html/ and update_public_key.txt")

# The key the program checks update replies against.
set(VELORA_UPDATE_KEY "${VELORA_UPDATE_PUBLIC_KEY}")
set(velora_update_key_file "${VELORA_DEPLOY_DIR}/update_public_key.txt")
if(VELORA_UPDATE_KEY STREQUAL "" AND EXISTS "${velora_update_key_file}")
  file(READ "${velora_update_key_file}" VELORA_UPDATE_KEY)
  string(STRIP "${VELORA_UPDATE_KEY}" VELORA_UPDATE_KEY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${velora_update_key_file}")
endif()
if(NOT VELORA_UPDATE_KEY MATCHES "^([A-Za-z0-9+/]+=*)?$")
  message(FATAL_ERROR "The update public key is not base64: ${VELORA_UPDATE_KEY}")
endif()
if(VELORA_UPDATE_KEY STREQUAL "")
  message(STATUS "No update public key: this build installs no update")
endif()
