# The cleanup takes its safety copies through the backup store.
target_link_libraries(orlix_repo_limpeza PUBLIC orlix_repo_backup)
