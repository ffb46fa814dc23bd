/*
 * Holds the embedded pt, en and es dictionaries to tables written out here. RawFile fetches the
 * text of one language, ParseText turns text into a Dictionary, and GroupsOf applies ParseText
 * line by line to recover the order and grouping of the keys. The first test compares that layout
 * with ExpectedGroups; the later ones look at the texts themselves: none blank, no backslashes,
 * matching placeholders and certain exact wordings. The tests change no shared state and can run
 * in any order. Moving a key or rewording a pinned text means changing the tables here as well as
 * the dictionaries.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "embedded/i18n_lang.h"
#include "internal/i18n/php_array.h"

// The shipped dictionary files: every page and report asks for these keys by
// name, in all three languages, and some texts carry values the callers fill.

namespace orlix::i18n {
namespace {

// One topic group of a dictionary. The same type serves both sides of the layout check:
// ExpectedGroups fills it by hand and GroupsOf fills it from a file, so the two can be compared
// directly.
struct Group {
    // The number in the group's heading comment; 0 is used by GroupsOf for keys found before the
    // first heading.
    int number;
    // The heading text after the number. It is compared exactly, so the pt and es files must carry
    // the same English headings as this table.
    std::string title;
    // Key names in the order of their lines. As this is a vector and not a set, two swapped keys
    // count as a difference.
    std::vector<std::string> keys;
    // The defaulted comparison goes member by member, and comparing two vectors of Group relies on
    // it. A member added later joins the check by itself, so GroupsOf would then have to fill it
    // too.
    bool operator==(const Group&) const = default;
};

// The key list, by topic group, in file order (laid out by hand).
// clang-format off
const std::vector<Group>& ExpectedGroups() {
    // Built once on the first call and handed out by reference, which stays valid until the
    // program ends. A new key has to be placed at the same position here and in the three language
    // files, and the group's count and the overall total in the layout test must rise with it. For
    // example, a key added to group 3 turns its count from 4 into 5 and the total from 840 into
    // 841.
    static const std::vector<Group> groups = {
        {1, "Header and navigation", {
            "app_title", "fullscreen", "fullscreen_exit", "user", "admin", "registrations",
            "chart_of_accounts", "cash_boxes", "users", "database_cleanup", "reports",
            "financial_list", "generic_report", "dashboard", "change_password", "about", "logout",
            "import_mdb_menu", "import_mdb_title", "import_mdb_desc", "import_source_type",
            "import_file_upload", "import_existing_file", "import_replace_all", "btn_start_import",
            "import_processing",
            "import_table_all", "import_table_fluxo", "import_table_contas", "import_table_planos",
            "import_success_title", "import_error_title", "import_close_form", "import_counts",
            "import_failed_generic", "import_connection_failure", "btn_try_again", "import_admin_only",
            "import_method_not_allowed", "import_not_multipart", "import_legacy_file_missing", "import_no_file",
            "import_unsupported_format", "import_temp_create_error", "import_temp_save_error", "import_unmatched_codes_list", "import_write_error",
            "import_done", "import_replaced_note", "import_note_ignored", "import_note_empty",
            "import_note_write_error", "import_note_counts", "import_partial", "import_partial_tables", "import_none",
            "import_safety_copy", "import_safety_copy_failed",
            "nav_contas",
        }},
        {2, "Filters", {
            "filters", "filter", "clean", "search", "document", "history", "not_contains", "situation",
            "all", "open", "cleared", "cash_box_label", "chart_accounts_label", "period_movement",
            "period_due", "period_creation", "period_update", "shortcut_today", "shortcut_week",
            "shortcut_month", "shortcut_created_today", "highlight_lines", "previous_balance",
            "show_deleted", "only_deleted", "to",
        }},
        {3, "Tooltips of deleted entries", {
            "tooltip_show_deleted_admin", "tooltip_show_deleted_user", "tooltip_only_deleted_admin",
            "tooltip_only_deleted_user",
        }},
        {4, "Grid", {
            "col_cash_box", "col_movement_date", "col_document", "col_history", "col_account",
            "col_entry", "col_exit", "col_due_date", "col_status", "col_balance", "col_code",
            "col_user", "col_created_at", "col_updated_at", "deleted_badge", "no_records_found",
            "no_deleted_found_user", "no_deleted_found_all",
        }},
        {5, "Totals bar and paging", {
            "total_records", "total_entries", "total_exits", "net_balance", "load_more", "loading",
            "all_records_loaded", "scroll_to_load",
        }},
        {6, "Side action bar", {
            "action_add", "action_edit", "action_copy", "action_export", "action_delete",
            "action_refresh", "action_restore",
        }},
        {7, "Entry window", {
            "modal_mov_title_new", "modal_mov_title_edit", "btn_new", "btn_save", "btn_save_copy",
            "btn_installments", "btn_return", "btn_cancel", "select_option", "field_movement_date",
            "field_due_date", "field_doc_number", "field_history", "field_entry_value",
            "field_exit_value", "field_cleared_check", "field_observation",
        }},
        {8, "Password change window", {
            "modal_password_title", "current_password", "new_password", "confirm_new_password",
            "btn_save_password",
        }},
        {9, "Deletion and confirmation windows", {
            "confirm_delete_title", "confirm_delete_msg", "btn_confirm_delete",
            "confirm_restore_title", "confirm_restore_msg", "already_deleted_edit",
            "already_deleted_del", "confirm_settle_title", "confirm_settle_msg", "btn_confirm_settle",
            "confirm_reverse_title", "confirm_reverse_msg", "btn_confirm_reverse",
            "click_to_settle", "click_to_reverse", "copy_suffix", "no_document", "value_label",
            "load_error_retry", "previous_balance_row", "previous_balance_code",
        }},
        {10, "About window", {
            "about_title", "about_slogan", "about_description", "badge_version", "badge_web",
            "badge_reconciliation", "badge_excel", "pillar_productivity", "pillar_productivity_d",
            "pillar_reconciliation", "pillar_reconciliation_d", "pillar_excel", "pillar_excel_d",
            "pillar_audit", "pillar_audit_d", "about_roi_title", "about_roi_1", "about_roi_2",
            "about_roi_3", "contact_support", "dev_services_title", "dev_services_badge",
            "dev_services_desc", "dev_services_cta", "developed_by", "btn_close",
        }},
        {11, "Other windows", {
            "modal_plans_title", "modal_boxes_title", "modal_users_title", "modal_report_title",
            "modal_dashboard_title",
        }},
        {12, "Common register fields", {
            "yes", "no", "actions", "active", "description", "field_description", "field_mnemonic",
            "field_type", "debit", "credit", "field_bgcolor", "field_color", "field_show",
            "field_name", "field_username", "field_password", "field_password_hint", "field_profile",
            "confirm_delete_account", "confirm_delete_user", "confirm_delete_plan",
        }},
        {13, "Authentication and login", {
            "auth_restricted_area", "auth_username", "auth_username_placeholder", "auth_password",
            "auth_password_placeholder", "auth_btn_login", "auth_invalid_credentials", "auth_too_many_attempts",
            "auth_register_first_admin", "auth_register_admin", "auth_register_title",
            "auth_new_admin_access", "auth_first_system_access", "auth_fullname",
            "auth_fullname_placeholder", "auth_create_password", "auth_confirm_password",
            "auth_repeat_password", "auth_btn_save_admin", "auth_back_to_login",
            "auth_passwords_dont_match", "auth_admin_registered_success", "auth_session_expired",
        }},
        {14, "Reports and dashboard", {
            "report_synthetic", "report_analytic", "report_listing", "report_future_flow",
            "report_dre", "report_abc", "cash_boxes_optional", "generate_dashboard",
            "open_fullscreen_new_tab", "dashboard_financial", "all_cash_boxes", "cash_boxes_selected",
            "plans_optional", "all_plans", "plans_selected", "top_expenses_by_account",
            "top_incomes_by_account", "daily_evolution", "no_expenses_recorded", "no_income_recorded",
            "back_to_flow", "print", "btn_print", "period", "period_balance", "btn_help",
            "report_help_title",
            "help_purpose", "help_how", "help_how_pareto", "help_columns", "help_example", "help_abc_classes",
            "help_ex_account", "help_ex_entries", "help_ex_exits", "help_ex_result", "help_ex_sales",
            "help_ex_rent", "help_ex_revenues", "help_ex_expenses", "help_ex_jan", "help_ex_feb",
            "help_ex_amount", "help_ex_accumulated", "help_ex_class", "help_ex_payroll", "help_ex_energy",
            "help_ex_supplies", "help_sintetico_purpose", "help_sintetico_how", "help_sintetico_col1",
            "help_sintetico_col2", "help_sintetico_col3", "help_analitico_purpose", "help_analitico_how",
            "help_analitico_col1", "help_analitico_col2", "help_analitico_col3", "help_analitico_example",
            "help_listagem_purpose", "help_listagem_how", "help_listagem_col1", "help_listagem_col2",
            "help_listagem_example", "help_futuro_purpose", "help_futuro_how", "help_futuro_col1",
            "help_futuro_col2", "help_futuro_col3", "help_futuro_example", "help_dre_purpose", "help_dre_how",
            "help_dre_col1", "help_dre_col2", "help_dre_col3", "help_abc_purpose", "help_abc_how",
            "help_abc_class_a", "help_abc_class_b", "help_abc_class_c",
        }},
        {15, "Stand-alone registers (cash boxes, users, password)", {
            "manage_accounts_title", "manage_accounts_subtitle", "registered_accounts",
            "no_accounts_registered", "account_desc_required", "account_updated_success",
            "account_created_success", "account_cannot_delete_has_flow", "plan_cannot_delete_has_flow",
            "account_deleted_success",
            "clean_or_new", "back_to_system", "manage_users_title", "manage_users_subtitle",
            "registered_users", "user_created_success", "inactive", "btn_save_user",
            "password_updated_success", "password_too_short", "password_current_incorrect",
            "password_change_failed", "initial_password_banner", "save_new_password",
            "btn_logout_everywhere", "logout_everywhere_hint", "logout_everywhere_failed",
        }},
        {16, "Titles and texts of the financial reports and their Excel export", {
            "report_synthetic_title", "report_analytic_title", "report_listing_title", "report_interrupted",
            "report_future_title", "report_dre_title", "report_abc_title", "filter_label",
            "selected_count", "date_between", "due_between", "only_uncleared_filter",
            "only_expenses_filter", "result_total", "subtotal_plan", "subtotal_account",
            "subtotal_day", "grand_total_projected", "classification", "incomes", "expenses",
            "total_of", "pnl_result", "amount_spent", "pct_of_total", "pct_accumulated", "abc_class",
            "total_expenses", "to_receive", "to_pay",
            "no_cash_box", "no_chart_line",
        }},
        {17, "Spreadsheet-template reports", {
            "print_program", "select_program_to_print", "new_program", "edit_program", "new_item",
            "program", "program_registration", "program_edit", "program_name", "program_description",
            "template_filename_xls", "placeholder_template_xls", "save_program", "number",
            "initial_date", "final_date", "query_result", "generated_spreadsheet", "open_spreadsheet",
            "items_processed", "no_item_found_sql", "btn_generate", "btn_back", "item_add_title",
            "item_edit_title", "col_item", "criterion_description", "table_field", "value_entry",
            "value_exit", "entry_minus_exit", "exit_minus_entry", "cond_dt_mov_ini", "cond_dt_mov_fim",
            "cond_dt_ocor_ini", "cond_dt_ocor_fim", "pos_date_initial", "pos_date_final", "pos_result",
            "sheet_tab", "confirmation", "open_status", "closed", "doc_number", "accounts",
            "search_history_placeholder", "save_inclusion", "save_change", "child_record_grid",
            "no_items_registered_for_program", "confirm_delete_item", "col_field", "col_dt_mov_ini",
            "col_dt_mov_fim", "col_dt_ocor_ini", "col_dt_ocor_fim", "col_date_ini", "col_date_fin",
            "col_result", "col_sheet_tab", "fill_dates_required", "program_no_template_configured",
            "template_file_not_found", "sheet_tab_not_found", "could_not_generate_spreadsheet",
            "template_too_large", "query_item_execution_error",
            "items_calculated_ok", "items_calculated_opened", "invalid_cell_reference",
        }},
        {18, "Backup", {
            "database_backup", "backup_title", "backup_subtitle", "backup_dest_folder",
            "backup_dest_folder_help", "backup_btn_save_folder", "backup_btn_execute",
            "backup_success", "backup_folder_saved", "backup_folder_writable",
            "backup_folder_will_create", "backup_folder_not_writable", "backup_error_source_not_found",
            "backup_error_execution", "backup_history_title", "backup_no_files", "backup_col_filename",
            "backup_col_datetime", "backup_col_size", "backup_download", "backup_delete_confirm",
            "backup_deleted_success", "backup_delete_error", "backup_live_file_refused", "db_busy_try_again", "backup_auto_last", "backup_auto_none", "backup_auto_off",
            "backup_auto_title", "backup_auto_enabled", "backup_auto_daily", "backup_auto_weekly", "backup_auto_help",
            "backup_auto_btn_save", "backup_auto_saved", "backup_auto_invalid_count", "backup_auto_keep_one",
            "backup_use_default_folder",
            "backup_current_db_size", "backup_btn_browse_folder", "backup_modal_picker_title",
            "backup_picker_select_this", "backup_picker_parent_dir", "backup_picker_create_folder",
            "backup_picker_folder_name_placeholder", "backup_picker_btn_create", "backup_picker_empty",
            "backup_picker_writable", "backup_picker_readonly", "backup_picker_quick_shortcuts",
            "backup_picker_current_path",
            "backup_file_made", "current_db_size", "auto_protection_active", "backups_found",
            "folder_load_error", "repair_confirm", "repair_confirm_locks", "restore_file_prompt", "restore_first_backup_link", "folder_create_error",
            "folder_create_connection_error",
        }},
        {19, "Restore", {
            "database_restore", "restore_title", "restore_subtitle", "restore_folder_configured",
            "restore_select_backup_file", "restore_no_backups_found", "restore_btn_execute",
            "restore_btn_confirm", "restore_confirm_warning", "restore_safety_backup_created",
            "restore_success", "repair_safety_backup", "restore_safety_copy", "repair_optimize_error", "repair_optimize_done", "repair_space_saved", "repair_locks_error", "repair_locks_done", "repair_locks_files", "repair_rebuild_error", "repair_rebuild_done", "repair_rebuild_lost_rows", "cleanup_demo_confirm_word", "cleanup_demo_error", "cleanup_clean_confirm_word", "cleanup_clean_error", "folder_name_invalid", "folder_parent_invalid", "folder_already_exists", "folder_create_failed", "restore_error_no_file_selected", "restore_error_file_not_found",
            "restore_error_safety_backup_failed", "restore_error_execution", "restore_badge_safety",
            "restore_badge_manual", "restore_tab_backup", "restore_tab_restore",
            "restore_current_db_status", "restore_current_db_last_modified", "restore_integrity_ok",
            "restore_integrity_failed",
        }},
        {20, "Diagnostics and repair", {
            "database_repair", "repair_title", "repair_subtitle", "repair_tab_repair",
            "repair_card_diag_title", "repair_btn_run_diag", "repair_diag_passed",
            "repair_diag_issues_found", "repair_card_opt_title", "repair_opt_desc", "repair_btn_opt",
            "repair_opt_success", "repair_card_locks_title", "repair_locks_desc", "repair_btn_locks",
            "repair_locks_success", "repair_card_rebuild_title", "repair_rebuild_desc",
            "repair_btn_rebuild", "repair_rebuild_success", "repair_safety_backup_msg",
            "repair_check_integrity", "repair_check_quick", "repair_check_fk",
            "repair_check_permissions", "repair_check_summaries", "repair_summaries_ok", "repair_summaries_differ",
            "repair_summaries_missing", "repair_summaries_fix", "repair_check_tables", "repair_confirm_rebuild",
        }},
        {21, "Cleanup and demonstration data", {
            "cleanup_page_title", "cleanup_page_subtitle", "cleanup_safety_warning",
            "cleanup_demo_badge", "cleanup_demo_title", "cleanup_demo_desc",
            "cleanup_demo_feat_accounts", "cleanup_demo_feat_chart", "cleanup_demo_feat_subaccounts",
            "cleanup_demo_feat_flow", "cleanup_demo_feat_audit", "cleanup_demo_feat_users",
            "cleanup_demo_feat_reports", "cleanup_demo_lang_label", "cleanup_demo_confirm_label",
            "cleanup_demo_btn", "cleanup_clean_badge", "cleanup_clean_title", "cleanup_clean_desc",
            "cleanup_clean_feat_wipe", "cleanup_clean_feat_accounts", "cleanup_clean_feat_chart",
            "cleanup_clean_feat_reset", "cleanup_clean_feat_admin", "cleanup_clean_feat_vacuum",
            "cleanup_clean_lang_label", "cleanup_clean_confirm_label", "cleanup_clean_btn",
            "cleanup_back_system", "cleanup_summary_title", "cleanup_summary_lang",
            "cleanup_summary_backup",
            "cleanup_count_entries", "cleanup_count_boxes", "cleanup_count_lines", "cleanup_count_entries_removed",
            "cleanup_count_boxes_basic", "cleanup_count_lines_essential",
            "cleanup_btn_goto_flow", "cleanup_btn_goto_dashboard",
            "cleanup_btn_back", "cleanup_demo_success", "cleanup_clean_success",
        }},
        {22, "Everyday use: typed amounts and dates, outcomes of saves, export, import and ledger states", {
            "money_invalid", "money_too_large", "entry_one_value", "entry_history_required",
            "entry_date_invalid", "entry_box_required", "entry_saved", "entry_not_found", "entry_save_failed",
            "date_placeholder", "date_pick", "user_saved", "user_fields_required", "user_password_required",
            "user_password_too_short", "user_login_taken", "user_save_failed", "user_delete_last_admin", "user_delete_failed", "program_save_failed", "program_item_save_failed", "program_delete_failed", "user_new_password_hint",
            "user_demote_self_confirm", "excel_report_choice", "excel_downloading", "excel_downloaded",
            "excel_saved_copy", "excel_failed", "quit_confirm", "import_replace_warning",
            "import_replace_type", "import_replace_word", "import_replace_type_first", "csv_col_code",
            "csv_col_box_code", "csv_col_box", "csv_col_movement_date", "csv_col_document", "csv_col_history",
            "csv_col_line_code", "csv_col_line", "csv_col_entry", "csv_col_exit", "csv_col_due_date",
            "csv_col_cleared", "csv_col_deleted", "csv_col_user", "csv_col_created", "csv_col_updated",
            "clear_filters", "empty_hidden_by", "empty_ledger_invite", "date_range_inverted",
            "editor_discard_confirm", "net_balance_hint", "balance_with_previous", "totals_without_deleted",
            "no_data_period", "import_unmatched_codes", "import_anyway",
            "entry_confirm_failed", "entry_reverse_failed", "entry_status_failed", "entry_delete_failed", "entry_restore_failed",
            "account_save_failed", "account_delete_failed",
            "plan_description_required", "plan_save_failed", "plan_delete_failed",
            "error_not_found", "error_invalid_input", "error_refused", "error_conflict", "error_storage",
            "error_internal", "body_too_large", "body_too_many_fields", "body_broken", "upload_save_failed",
            "upload_temp_failed", "report_search_too_long",
        }},
        {23, "Installments, recurring entries and cash-flow forecast", {
            "installments_title", "installments_count", "installments_interval", "interval_monthly",
            "interval_biweekly", "interval_weekly", "interval_days", "interval_yearly", "interval_every_days",
            "installments_amount_is_total", "installments_preview", "installments_save",
            "installments_col_number", "installments_col_amount", "installments_col_total",
            "installments_count_invalid", "installments_interval_invalid", "installments_too_small",
            "recurrences", "recurrence_start", "recurrence_end", "recurrence_end_none", "recurrence_end_date",
            "recurrence_end_count", "recurrence_hint", "recurrence_next", "recurrence_none",
            "recurrence_ended_label", "recurrence_end_action", "recurrence_end_confirm", "recurrence_saved",
            "recurrence_ended", "recurrence_not_found", "recurrence_save_failed", "recurrence_end_invalid",
            "forecast_title", "forecast_days", "forecast_lowest", "forecast_balance", "forecast_zero",
            "forecast_negative", "forecast_no_negative", "report_forecast_title", "forecast_horizon",
            "forecast_horizon_days", "forecast_opening", "forecast_overdue", "forecast_minimum_title",
            "forecast_minimum_hint", "forecast_minimum_save", "forecast_minimum_saved", "forecast_minimum_cleared",
            "forecast_minimum_no_box", "forecast_below_minimum", "help_previsao_purpose", "help_previsao_how",
            "help_previsao_col1", "help_previsao_col2", "help_previsao_col3", "help_previsao_example",
        }},
        {24, "Bank reconciliation", {
            "bank_menu", "bank_subtitle", "bank_box", "bank_file", "bank_read",
            "bank_reading", "bank_csv_choose_columns", "bank_csv_separator", "bank_csv_decimal", "bank_csv_header",
            "bank_col_date", "bank_col_description", "bank_col_amount", "bank_col_credit", "bank_col_debit",
            "bank_col_document", "bank_col_none", "bank_column_n", "bank_statement_line", "bank_entry",
            "bank_action", "bank_act_ignore", "bank_act_settle", "bank_act_create", "bank_already",
            "bank_tie", "bank_no_match", "bank_pending", "bank_settled", "bank_choose_plan",
            "bank_confirm", "bank_confirm_done", "bank_nothing_chosen", "bank_plan_missing", "bank_summary",
            "bank_closing_balance", "bank_batches", "bank_no_batches", "bank_batch_line", "bank_undo",
            "bank_undone", "bank_undo_confirm", "bank_undo_done", "bank_rules", "bank_rules_hint",
            "bank_rule_text", "bank_rule_plan", "bank_rule_add", "bank_rule_delete", "bank_err_unreadable",
            "bank_err_encoding", "bank_err_not_ofx", "bank_err_truncated", "bank_err_incomplete_line", "bank_err_no_lines",
            "bank_err_csv_columns", "bank_err_csv_malformed", "bank_err_csv_value", "bank_err_too_big", "bank_err_upload",
            "bank_err_method", "bank_err_choose_box", "bank_err_no_file", "bank_err_gone", "bank_err_conflict",
            "bank_err_invalid_choice", "bank_err_reserved", "bank_err_rule_invalid",
        }},
    };
    return groups;
}
// clang-format on

constexpr const char* kLangs[] = {"pt", "en", "es"};

// Returns a copy of the embedded file for a language code, so "pt" looks up "pt.php". A name that
// is not found gives an empty string and not a crash on the null pointer; the layout test asserts
// that the text is not empty, which is where a missing language shows up plainly.
std::string RawFile(const std::string& lang) {
    const EmbeddedFile* file = embedded::i18n_lang().Find(lang + ".php");
    return file == nullptr ? std::string() : std::string(file->data);
}

// Wraps the text in a stream because the parser reads from one. It is used for whole files and, in
// GroupsOf, for single lines, so the parser must cope with a line cut out of its array.
Dictionary ParseText(const std::string& text) {
    std::istringstream in(text);
    return parsePHPArray(in);
}

// Groups as the file lays them out: a "// N. Title" comment opens a group and
// every line the parser takes as an entry belongs to the group above it.
std::vector<Group> GroupsOf(const std::string& text) {
    // A heading needs exactly one space after the slashes, digits, a full stop, one space and a
    // title. "// 4. Grid" gives number 4 and title "Grid", while a comment without a number does
    // not match and opens no group. The pattern is static so that it is compiled once and not on
    // each call.
    static const std::regex header(R"(^\s*// (\d+)\. (.+)$)");
    std::vector<Group> groups;
    std::istringstream in(text);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        // The whole line has to match, so a heading placed after an entry on the same line would
        // not count. The match results point into the line buffer, which the next getline
        // overwrites; the number and title are therefore copied into the group at once.
        if (std::regex_match(line, m, header)) {
            groups.push_back({std::stoi(m[1]), m[2], {}});
            continue;
        }
        // Asking the real parser whether a line is an entry avoids a second, slightly different
        // notion of the syntax here. Blank lines, plain comments and the lines that open and close
        // the array give no entry and are passed over.
        const Dictionary entry = ParseText(line);
        if (entry.empty()) continue;
        if (groups.empty()) groups.push_back({0, "(before any group)", {}});
        // One key is taken per line. The layout check thus also expects one entry per line: a
        // second entry beside the first would not be listed, and the group would come out one key
        // short.
        groups.back().keys.push_back(entry.begin()->first);
    }
    return groups;
}

TEST(DictionaryFiles, SameKeysInTheSameOrderUnderTheTopicGroups) {
    // These counts repeat what the table already implies, on purpose. If a key were dropped from
    // the table and from the language files together, the layout comparison would still agree, but
    // the count of its group would not. The order is that of the groups: 59 belongs to group 1 and
    // 68 to group 24.
    const std::size_t expectedCounts[] = {59, 26, 4,  18, 8,  7,  17, 5,  21, 26, 5,  21,
                                          23, 81, 27, 32, 70, 62, 42, 32, 43, 83, 60, 68};
    const auto& expected = ExpectedGroups();
    // This must stop the test and not merely report, since the loop below uses the table's size to
    // index the array of counts; a longer table would read past its end.
    ASSERT_EQ(expected.size(), std::size(expectedCounts));
    std::size_t total = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].keys.size(), expectedCounts[i]) << expected[i].title;
        total += expected[i].keys.size();
    }
    // The total is written out as a third figure. Groups 1 to 12 add up to 217 and groups 13 to 24
    // to 623, which makes 840. Moving a key between groups changes two counts and leaves this
    // number as it is; adding or removing one changes it.
    EXPECT_EQ(total, 840u);

    for (const char* lang : kLangs) {
        SCOPED_TRACE(lang);
        const std::string text = RawFile(lang);
        // An absent file would otherwise show up as a very long difference between no groups and
        // all the expected ones.
        ASSERT_FALSE(text.empty());
        // Compares numbers, headings, key names and their order in one go. The texts are not part
        // of it, which is why the same expected list can serve the three languages.
        EXPECT_EQ(GroupsOf(text), expected);
        // No key appears twice, so no later line silently replaces an earlier one.
        EXPECT_EQ(ParseText(text).size(), total);
    }
}

// Goes through what was parsed and not through an expected list, so a newly added key is covered
// without touching this test. It does not notice a missing key or an empty file; the layout test
// does that.
TEST(DictionaryFiles, EveryTextIsFilledIn) {
    for (const char* lang : kLangs) {
        for (const auto& [key, text] : ParseText(RawFile(lang))) {
            // The trace names both language and key, because the checks below would otherwise
            // report just an empty text or a position.
            SCOPED_TRACE(std::string(lang) + " " + key);
            EXPECT_FALSE(text.empty());
            // A raw backslash would reach the page as written: the files use none.
            EXPECT_EQ(text.find('\\'), std::string::npos);
        }
    }
}

// Collects the names of the values a caller fills in: a colon followed by lowercase letters or
// underscores. "Daily Subtotal (:date):" gives just ":date", as no letter follows the last colon,
// and in "Error while performing backup: :msg" the first colon is skipped for the same reason. The
// result is a set, so a translation may put the placeholders in another order or repeat one
// without being reported.
std::set<std::string> PlaceholdersOf(const std::string& text) {
    // The iterators keep a pointer to this pattern and not a copy, so it has to outlive the loop;
    // being static, it does.
    static const std::regex name(R"(:[a-z_]+)");
    std::set<std::string> names;
    // A default-constructed iterator stands for the end of the matches. Text without placeholders
    // reaches it at once and gives an empty set.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator();
         ++it)
        names.insert(it->str());
    return names;
}

// Texts whose exact English wording other code and the login and registration
// pages rely on; the other languages must carry the same placeholders.
TEST(DictionaryFiles, FixedEnglishTextsAndTheirPlaceholdersEverywhere) {
    // Each row pins the English text to the letter, punctuation included, while the other two
    // languages are held just to its placeholders. A row without placeholders still says something
    // about them: the sets must be equal, so a pt or es text that contained something like ":nome"
    // would fail. Changing an English text listed here means changing its row too.
    const std::pair<const char*, const char*> rows[] = {
        {"app_title", "Orlix - Cash Flow Management"},
        {"auth_invalid_credentials", "Invalid username or password."},
        {"auth_passwords_dont_match", "Passwords do not match."},
        {"auth_admin_registered_success", "Administrator registered successfully. Please log in."},
        {"auth_restricted_area", "Restricted Area"},
        {"auth_username", "Username"},
        {"auth_username_placeholder", "Enter username"},
        {"auth_password", "Password"},
        {"auth_password_placeholder", "Enter password"},
        {"auth_btn_login", "Sign In"},
        {"auth_register_first_admin", "Register first administrator"},
        {"auth_register_admin", "Create administrator account"},
        {"auth_register_title", "Administrator Registration"},
        {"auth_new_admin_access", "New administrative access"},
        {"auth_first_system_access", "First system access"},
        {"auth_fullname", "Name"},
        {"auth_fullname_placeholder", "Full name"},
        {"auth_create_password", "Create a password"},
        {"auth_confirm_password", "Confirm password"},
        {"auth_repeat_password", "Repeat password"},
        {"auth_btn_save_admin", "Save administrator"},
        {"auth_back_to_login", "Back to login"},
        {"logout", "Logout"},
        {"value_entry", "Entry Amount"},
        {"value_exit", "Exit Amount"},
        {"entry_minus_exit", "Entry Amount - Exit Amount"},
        {"exit_minus_entry", "Exit Amount - Entry Amount"},
        {"open_status", "Open"},
        {"closed", "Closed"},
        {"all", "All"},
        {"cash_boxes_selected", ":count Account(s) Selected"},
        {"plans_selected", ":count Category(ies) Selected"},
        {"selected_count", ":count selected"},
        {"date_between", "Movement between :ini and :fim"},
        {"due_between", "Due dates between :ini and :fim"},
        {"subtotal_day", "Daily Subtotal (:date):"},
        {"total_of", "Total of :title"},
        {"items_processed", ":count item(s) processed."},
        {"template_file_not_found", "Could not find template file: \":file\" on server."},
        {"sheet_tab_not_found", "The sheet tab \":sheet\" does not exist in the spreadsheet."},
        {"could_not_generate_spreadsheet", "Could not generate spreadsheet: :msg"},
        {"query_item_execution_error", "Could not execute query for item :item (Prog :prog): :msg"},
        {"backup_error_execution", "Error while performing backup: :msg"},
        {"backup_current_db_size", "Current database size: :size"},
        {"restore_safety_backup_created",
         "Pre-restore safety backup successfully saved as :file (:size)."},
        {"restore_success", "Database restored successfully from :file!"},
        {"restore_error_execution", "Error while restoring database: :msg"},
        {"repair_opt_success",
         "Database successfully reindexed and compacted! Size before: :before, current size: "
         ":after (:saved freed)."},
        {"repair_safety_backup_msg", "Pre-repair safety backup generated and saved at :file"},
        {"cleanup_demo_success", "Demo Database generated successfully in [:lang]!"},
        {"cleanup_clean_success", "Database wiped and initialized successfully in [:lang]!"},
    };
    // The three dictionaries are parsed once before the loop because every row looks into all of
    // them.
    const Dictionary en = ParseText(RawFile("en"));
    const Dictionary pt = ParseText(RawFile("pt"));
    const Dictionary es = ParseText(RawFile("es"));
    for (const auto& [key, english] : rows) {
        SCOPED_TRACE(key);
        // The lookups below need the key to be present, so a missing one ends the test here with
        // the key's name in the trace. The other checks are of the kind that carries on, so
        // several wrong texts can be reported in one run.
        ASSERT_TRUE(en.contains(key) && pt.contains(key) && es.contains(key));
        EXPECT_EQ(en.at(key), english);
        // The reference is the wording in the row and not the text read from the en file. A wrong
        // placeholder in the English file is therefore reported once, against English, and does
        // not make correct translations look wrong. For date_between the set to match is :ini and
        // :fim.
        EXPECT_EQ(PlaceholdersOf(pt.at(key)), PlaceholdersOf(english));
        EXPECT_EQ(PlaceholdersOf(es.at(key)), PlaceholdersOf(english));
    }
    // The cleanup messages replace the whole token, brackets included.
    for (const Dictionary* dict : {&pt, &es}) {
        // PlaceholdersOf gives ":lang" for both "[:lang]" and a bare ":lang", so the comparison
        // above cannot tell whether the brackets are there. English needs no such search, since
        // its two rows already fix the text with the brackets in it.
        EXPECT_NE(dict->at("cleanup_demo_success").find("[:lang]"), std::string::npos);
        EXPECT_NE(dict->at("cleanup_clean_success").find("[:lang]"), std::string::npos);
    }
}

// The cleanup page fills the configured passwords into these two texts.
TEST(DictionaryFiles, CleanupTextsShowThePasswords) {
    for (const char* lang : kLangs) {
        SCOPED_TRACE(lang);
        const Dictionary dict = ParseText(RawFile(lang));
        // The sets must be equal, so a missing password name fails and so does an extra or
        // misspelt one. The underscore in the pattern matters here: without it ":admin_password"
        // would be cut to ":admin".
        EXPECT_EQ(PlaceholdersOf(dict.at("cleanup_demo_feat_users")),
                  (std::set<std::string>{":admin_password", ":demo_password"}));
        // This text names the administrator's password alone; a ":demo_password" left in it would
        // fail the comparison.
        EXPECT_EQ(PlaceholdersOf(dict.at("cleanup_clean_feat_admin")),
                  (std::set<std::string>{":admin_password"}));
    }
}

// Texts that reports print as parts of longer lines, as the report pages and
// workbooks show them (for example "Período Movimentação: [01/01/2026 a
// 31/01/2026] | Caixas: (1 selecionados) | Situação: Abertos").
TEST(DictionaryFiles, TextsComposedIntoReportLines) {
    // The language is part of the row because a wording may be pinned in one language and left
    // free in the others. A row for one language says nothing about the rest.
    struct Row {
        const char* lang;
        const char* key;
        const char* text;
    };
    // Spacing and punctuation are part of what is pinned. "Caixas:" brings its own colon, while
    // "RESULTADO->" has no blank before the arrow and "TOTAL DE DESPESAS ->" has one. In the
    // sample line above, "(1 selecionados)" is selected_count with :count replaced by 1, and its
    // brackets are not in the dictionary text, so they have to come from whatever composes the
    // line.
    const Row rows[] = {
        {"pt", "all", "Todos"},
        {"es", "all", "Todos"},
        {"pt", "period_movement", "Período Movimentação:"},
        {"pt", "to", "a"},
        {"pt", "cash_box_label", "Caixas:"},
        {"pt", "selected_count", ":count selecionados"},
        {"pt", "situation", "Situação:"},
        {"pt", "open", "Abertos"},
        {"pt", "subtotal_account", "Subtotal Caixa:"},
        {"pt", "result_total", "RESULTADO->"},
        {"pt", "period_balance", "Saldo no Período"},
        {"pt", "subtotal_day", "Subtotal do Dia (:date):"},
        {"pt", "total_of", "Total de :title"},
        {"pt", "incomes", "Receitas"},
        {"pt", "abc_class", "Classe ABC"},
        {"pt", "total_expenses", "TOTAL DE DESPESAS ->"},
        {"pt", "report_listing_title", "Relatório de Listagem Simples de Movimentações"},
        {"en", "report_future_title", "Future Cash Flow Forecast Report (Payables / Receivables)"},
        {"pt", "generic_report", "Relatório Genérico"},
        {"pt", "backup_error_execution", "Erro ao realizar o backup: :msg"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.lang) + " " + row.key);
        // The file is parsed again for each row, which keeps the rows independent of each other at
        // little cost for so short a table. A key that is missing makes at() throw, which ends the
        // test as failed, and the rows after it are not checked.
        EXPECT_EQ(ParseText(RawFile(row.lang)).at(row.key), row.text);
    }
}

}  // namespace
}  // namespace orlix::i18n
