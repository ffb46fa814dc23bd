# Backup file listings and diagnostics write dates through the localised
# date formatter.
target_link_libraries(orlix_repo_backup PUBLIC orlix_i18n)
