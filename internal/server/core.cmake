# Session signatures (HMAC-SHA-256, Base64, random key) and the built-in page
# templates.
find_package(OpenSSL REQUIRED)
target_link_libraries(orlix_server_core PUBLIC OpenSSL::SSL OpenSSL::Crypto orlix_template_files)
