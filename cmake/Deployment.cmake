# Values a deployment sets; the defaults suit the demo site.
set(VELORA_DEFAULT_SERVER_HOST "localhost:8765" CACHE STRING
    "Host (with optional :port) of the update and room-search servers when Velora.ini names none")
set(VELORA_PAYMENT_PREFIX "https://pay.localhost/" CACHE STRING
    "https address prefix of the site's payment service")
set(VELORA_PASSWORD_KEY "0x5A3C" CACHE STRING "Starting key of the password scrambler (16 bits)")
set(VELORA_PASSWORD_MULTIPLIER "0x6F1B" CACHE STRING "Multiplier of the password scrambler (16 bits)")
set(VELORA_PASSWORD_ADDEND "0x2D45" CACHE STRING "Addend of the password scrambler (16 bits)")
set(VELORA_UPDATE_PUBLIC_KEY "" CACHE STRING
    "Base64 Ed25519 public key that signs update replies; empty accepts unsigned replies")
set(VELORA_DEPLOY_DIR "${CMAKE_SOURCE_DIR}/deploy/demo" CACHE PATH
    "Folder holding the deployment's Velora.ini, UrlRule.xml and Html/")
