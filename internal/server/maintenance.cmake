# The cleanup page's header offers the legacy import only when the import
# switch is on.
target_link_libraries(orlix_server_maintenance PUBLIC orlix_server_import)
