# The Access reader of the legacy import (mdbtools' library) outside Windows.
if(NOT WIN32)
  pkg_check_modules(MDB REQUIRED IMPORTED_TARGET libmdb)
  target_link_libraries(orlix_server_import PUBLIC PkgConfig::MDB)
endif()
