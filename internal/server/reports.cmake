# The spreadsheet report runner fills workbook templates (the workbook module)
# that may come from the binary (the built-in templates), and opens produced
# files through the shared process starter.
target_link_libraries(orlix_server_reports PUBLIC orlix_workbook orlix_assets)
target_link_libraries(orlix_server_reports PUBLIC orlix_process_starter)
# The Excel export of the financial reports writes workbooks with libxlsxwriter.
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
target_link_libraries(orlix_server_reports PUBLIC PkgConfig::XLSXWRITER)
