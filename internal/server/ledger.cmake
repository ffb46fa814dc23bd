# The main page offers the legacy import in its menu only when the import
# switch is on.
target_link_libraries(orlix_server_ledger PUBLIC orlix_server_import)
